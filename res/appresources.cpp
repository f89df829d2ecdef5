/*
 * Registers the compiled-in resources at most once, however often asked, and builds the program's
 * icon from them.
 */
#include "res/appresources.h"

#include <QIcon>
#include <QtGlobal>

// Outside any namespace: the macro declares the generated registration function.
static void RegisterResources()
{
    Q_INIT_RESOURCE(resources);
}

void InitAppResources()
{
    // The static's initializer runs only once, even when callers on several threads arrive
    // together.
    static const bool registered = [] {
        RegisterResources();
        return true;
    }();
    (void)registered;
}

QIcon GetAppIcon()
{
    InitAppResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/orvella-%1.png").arg(size), QSize(size, size));
    return icon;
}
