/*
 * Turns reported hardware changes into current hardware, one machine at a time. accept() looks up
 * each record, merges it with applied(), writes the result and then deletes the report; a failure
 * is noted and the loop goes on with the next machine.
 */
#include "HardwareChanges.h"

#include "dataaccess/HardwareQueries.h"

namespace hardwarechanges {

namespace {

// An empty report means the part did not change: with a new disk and an empty cpu reported, only
// the disk is replaced.
void takeOver(QString &current, const QString &reported)
{
    if (!reported.isEmpty())
        current = reported;
}

} // namespace

HardwareRecord applied(const HardwareRecord &record)
{
    HardwareRecord r = record;
    r.updatetime = r.modifytime;
    takeOver(r.cpu, r.changecpu);
    takeOver(r.mainboard, r.changemainboard);
    takeOver(r.memory, r.changememory);
    takeOver(r.disk, r.changedisk);
    takeOver(r.video, r.changevideo);
    takeOver(r.netcard, r.changenetcard);
    takeOver(r.camera, r.changecamera);
    return r;
}

Outcome accept(const QVector<QString> &machines, const RecordLookup &lookup)
{
    Outcome outcome;
    for (const QString &machine : machines) {
        HardwareRecord record;
        if (!lookup(machine, record) || !record.changed)
            continue;
        const HardwareRecord changed = applied(record);
        QString error;
        if (UpdatePcHdInfo(changed, error) != 0) {
            outcome.failures.append(QStringLiteral("%1: hardware not written: %2")
                                        .arg(machine, error.isEmpty() ? QStringLiteral("no reply") : error));
            continue;
        }
        // The new hardware is already written at this point and stays so; the machine still counts
        // as failed because its report remains.
        if (!DeletePcHdInfoChange(machine)) {
            outcome.failures.append(QStringLiteral("%1: hardware written, change report not removed").arg(machine));
            continue;
        }
        ++outcome.accepted;
    }
    return outcome;
}

} // namespace hardwarechanges
