#pragma once

// The security centre's log of suspected advertising, tAdRadarLog.
// None of these hands back the service's error text.

#include "AdRadarLogRecord.h"
#include "SqlStatement.h"

#include <QByteArray>
#include <QVector>

// 0 done, 1 the service answered with a non-zero status, -1 no reply.
int DeleteAllAdRadarLogs();
// Deletes every row equal to the record in all six columns; 0, 1, -1.
int DeleteAdRadarLog(const AdRadarLogRecord &record);
// Appends the whole log; 0 when read through (also empty), -1 when the count
// got no reply or was answered with a non-zero status, or a page failed.
int QueryAdRadarLogs(QVector<AdRadarLogRecord> &records);
// Appends one page of 100; 0 read, -1 no reply or a non-zero status.
int QueryAdRadarLogPage(QVector<AdRadarLogRecord> &records, int page);

// The parts of QueryAdRadarLogs, for a reader that pages on its own.
// The number of rows: 0, 1 when the count was answered with a non-zero status
// (count 0), -1 no reply.
int QueryAdRadarLogCount(int &count);
// Appends the rows first .. first + rows - 1 ("limit first,rows"), their
// indexes counted from first; 0 read, -1 no reply or a non-zero status.
// *oversize (when given): the reply was larger than the reply buffer.
int QueryAdRadarLogRange(QVector<AdRadarLogRecord> &records, int first, int rows, bool *oversize = nullptr);

namespace adradarlog {

extern const char kDeleteAll[];
extern const char kCount[];
SqlStatement DeleteStatement(const AdRadarLogRecord &record);
SqlStatement PageStatement(int page);
SqlStatement RangeStatement(int first, int rows);

int ReadPage(const QByteArray &reply, QVector<AdRadarLogRecord> &records, int page);
int ReadRange(const QByteArray &reply, QVector<AdRadarLogRecord> &records, int first);

} // namespace adradarlog
