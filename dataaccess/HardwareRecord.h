#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

// One machine of the hardware list: its current hardware (tPcHdInfo) and the
// texts of its last reported change (tPcHdInfoChange).
struct HardwareRecord
{
    QString MACHINE;
    QString os;
    quint32 osbit = 0;
    quint32 netspeed = 0;
    QString cpu;
    QString mainboard;
    QString memory;
    QString disk;
    QString video;
    QString netcard;
    QString camera;
    quint32 updatetime = 0;
    bool changed = false; // a reported text differs from the current one
    bool online = false;  // set by the hardware-list worker
    QString changecpu;
    QString changemainboard;
    QString changememory;
    QString changedisk;
    QString changevideo;
    QString changenetcard;
    QString changecamera;
    quint32 modifytime = 0;
};

using HardwareMap = QMap<QString, HardwareRecord>;
