/*
 * Gives a log row a text key for matching it across refreshes, and an equality that also notices a
 * changed index.
 */
#include "AdLogRow.h"

#include <QStringBuilder>

QString AdLogRow::key() const
{
    // The separator keeps neighbouring fields apart: "ab" with "c" and "a" with "bc" give
    // different keys.
    const QChar separator(0x1F);
    return QString::number(record.type) % separator % record.pcname % separator % record.title % separator
           % record.processpath % separator % QString::number(record.happentime) % separator
           % QString::number(record.inserttime) % separator % QString::number(occurrence);
}

bool operator==(const AdLogRow &a, const AdLogRow &b)
{
    const AdRadarLogRecord &x = a.record;
    const AdRadarLogRecord &y = b.record;
    return a.occurrence == b.occurrence && x.index == y.index && x.type == y.type && x.happentime == y.happentime
           && x.inserttime == y.inserttime && x.pcname == y.pcname && x.title == y.title
           && x.processpath == y.processpath;
}
