#include "app/mainframe.h"

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Orvella"));
    resize(1024, 700);
}
