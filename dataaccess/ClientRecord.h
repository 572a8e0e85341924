#pragma once

#include "PcHardwareRecord.h"

#include <QMap>
#include <QString>
#include <QtGlobal>

// One client machine of the management service's tClient, with its hardware.
struct ClientRecord
{
    QString MACHINE;
    QString AID;
    QString clientver;
    quint32 onlineat = 0;
    quint32 menuclick = 0;
    quint32 offlinetime = 0; // seconds since 1970 (UTC)
    PcHardwareRecord hardware; // cleared when the machine has no tPcHdInfo row

    void clear() { *this = ClientRecord(); }
};

// Machine name -> client, ordered by name (exact, case-sensitive).
using ClientMap = QMap<QString, ClientRecord>;
