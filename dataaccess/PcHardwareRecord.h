#pragma once

#include <QMap>
#include <QString>
#include <QVector>
#include <QtGlobal>

// One network card of a machine.
struct NetcardRecord
{
    QString netcard; // the card's description
    quint64 netspeed = 0;
};

// The hardware of one client machine, from its tPcHdInfo row.
struct PcHardwareRecord
{
    QString MACHINE;
    QString mainboard;
    QString disk;
    QString video;
    QString camera;
    quint32 updatetime = 0;
    QString os;
    quint32 osbit = 0;
    QString cpu;
    float memory = 0; // the row's memory text as a whole number; 0 when it is none
    QVector<NetcardRecord> netcards;

    void clear() { *this = PcHardwareRecord(); }
};

// Machine name -> hardware.
using PcHardwareMap = QMap<QString, PcHardwareRecord>;
