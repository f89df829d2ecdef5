// Entry point: the version record, the application object, the frame's life.
// Command-line arguments other than Qt's own have no effect.
#include <QApplication>

#include "app/appentry.h"
#include "imilib/imiinit.h"

int main(int argc, char* argv[])
{
    if (!FillOsVersion())
        return kExitNoWindow;
    // Loading the crash-dump writer and handing crashes to the reporter
    // (exit code -1) arrive with the crash report.
    IMILib::ImiLibInitialize();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvella"));
    QApplication::setOrganizationName(QStringLiteral("Vantorne"));
    return RunMainFrame();
}
