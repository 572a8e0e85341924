/*
 * Computes an image's port from the configured base.
 */
#include "MirrorRecord.h"

#include "connection/ConfigFile.h"

quint16 GetImageStartPort(quint32 mirrorid)
{
    // With base 6060, id 60000 gives 66060, cut to 524.
    return quint16(quint32(ReadConfigInt(ConfigKey::ImageStartPort)) + mirrorid);
}
