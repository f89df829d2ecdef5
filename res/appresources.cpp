#include "res/appresources.h"

#include <QtGlobal>

// Outside any namespace: the macro declares the generated registration function.
static void RegisterResources()
{
    Q_INIT_RESOURCE(resources);
}

void InitAppResources()
{
    static const bool registered = [] {
        RegisterResources();
        return true;
    }();
    (void)registered;
}
