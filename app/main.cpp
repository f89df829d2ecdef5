#include <QApplication>

#include "app/mainframe.h"
#include "imilib/imiinit.h"

int main(int argc, char* argv[])
{
    IMILib::ImiLibInitialize();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvella"));
    QApplication::setOrganizationName(QStringLiteral("Vantorne"));
    CMainFrame frame;
    frame.show();
    return app.exec();
}
