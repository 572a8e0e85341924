#pragma once

#include "dataaccess/HardwareRecord.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Accepting the hardware changes that client machines reported: the reported
// parts become the machine's current hardware in tPcHdInfo and the machine's
// rows of tPcHdInfoChange are removed.
namespace hardwarechanges {

// The record with every non-empty reported part taken over and the report's
// time as its update time.
HardwareRecord applied(const HardwareRecord &record);

struct Outcome
{
    int accepted = 0;    // machines written and their reports removed
    QStringList failures; // one text per machine that failed, naming it and the cause
    bool ok() const { return failures.isEmpty(); }
};

// Looks a machine's current record up; false when it has left the list.
using RecordLookup = std::function<bool(const QString &machine, HardwareRecord &out)>;

// For each machine with a pending change, in order: writes it, and only when
// that succeeded removes its reports. Machines without a record or without a
// pending change are skipped. Synchronous, bounded by the requests' time-outs.
Outcome accept(const QVector<QString> &machines, const RecordLookup &lookup);

} // namespace hardwarechanges
