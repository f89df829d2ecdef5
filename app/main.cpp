#include <QApplication>

#include "app/mainframe.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvella"));
    QApplication::setOrganizationName(QStringLiteral("Vantorne"));
    CMainFrame frame;
    frame.show();
    return app.exec();
}
