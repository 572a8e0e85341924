#pragma once

#include <QString>
#include <QtGlobal>

// The records the download dialog reads, with only the fields it uses. The
// caller fills them from the server disk queries and from the resource
// centre's game maps; this is where those subsystems plug into the dialog,
// which does not depend on them.

// One disk of a server.
struct DormantDiskInfo
{
    quint32 diskdriver = 0;   // the disk's number; its lowest byte is the drive letter
    QString diskname;
    quint32 disktype = 0;     // 4 download disk, 1 game disk
    quint64 diskleftsize = 0; // free space in MiB
};

// One game of the resource centre.
struct DormantGameInfo
{
    quint32 cid = 0; // key of the game's category
    QString gname;
};

// One game category.
struct DormantGameTypeInfo
{
    QString tname;
};
