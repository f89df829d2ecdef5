// One QApplication for the whole suite, offscreen, so that UI tests can create
// widgets; library tests simply never touch it.
#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <gtest/gtest.h>

#include "imilib/imiinit.h"
#include "tests/support/app_testutil.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    IMILib::ImiLibInitialize();
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    // Frames save their settings when they close: never into the user's own.
    IsolatedUserDirs userDirs;
    return RUN_ALL_TESTS();
}
