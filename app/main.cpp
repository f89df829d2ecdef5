// Entry point: the application object, the frame's life.
// Command-line arguments other than Qt's own have no effect.
#include <QApplication>

#include "app/appentry.h"
#include "app/crashreport.h"
#include "imilib/imiinit.h"
#include "res/appresources.h"

int main(int argc, char* argv[])
{
    // A crash writes its report and ends the process by its signal, so the
    // exit status still tells the shell what happened.
    InitCrashDump(argc > 0 ? argv[0] : "orvella");
    IMILib::ImiLibInitialize();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvella"));
    QApplication::setOrganizationName(QStringLiteral("Vantorne"));
    // The desktop ties the windows to the launcher entry and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.vantorne.Orvella"));
    QApplication::setWindowIcon(GetAppIcon());
    const int result = RunMainFrame();
    FreeCrashDump();
    return result;
}
