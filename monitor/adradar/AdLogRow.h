#pragma once

#include "dataaccess/AdRadarLogRecord.h"

#include <QString>

// One row of an ad log table: a log entry and its place among the entries
// equal to it in all six columns (the log may hold such twins; each stays a
// row). The key names the row across refreshes, where the entry's index,
// its place in one read, does not.
struct AdLogRow
{
    AdRadarLogRecord record;
    int occurrence = 0;

    QString key() const;
};

bool operator==(const AdLogRow &a, const AdLogRow &b);
