#include "BlResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function generated from resources.qrc; it has to be
// used outside any namespace.
void initBlResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(registered)
}
