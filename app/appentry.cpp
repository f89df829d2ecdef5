#include "app/appentry.h"

#include <QApplication>

#include "app/appmessages.h"
#include "app/mainframe.h"

int RunMainFrame()
{
    // The loop ends when the frame says so, with the frame's code, not when
    // the last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    CMainFrame frame;
    if (!frame.CreateFrameWindow())
        return kExitNoWindow;
    QObject::connect(
        &frame, &CMainFrame::QuitRequested, qApp,
        [](int code) {
            TraceMessage(WM_QUIT, "event loop quits");
            QCoreApplication::exit(code);
        },
        Qt::QueuedConnection);
    return QApplication::exec();
}
