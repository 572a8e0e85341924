/*
 * Reads and deletes rows of tAdRadarLog by sending SQL to the security centre. The functions in
 * the namespace build statements and decode replies without sending anything; the global ones join
 * them to SendSafeCenterSql and run the exchange inside Guarded. A full read asks for the row
 * count first and then appends page by page to the caller's vector.
 */
#include "AdRadarLog.h"

#include "ServiceSenders.h"
#include "SqlQueryFrame.h"

using namespace sqlframe;

namespace adradarlog {

const char kDeleteAll[] = "delete from tAdRadarLog";
const char kCount[] = "select count(*) from tAdRadarLog";
// ReadRange reads the cells in this column order, so change both together. The trailing space lets
// a limit clause follow directly.
const char kSelect[] = "select pcname,title,type,processpath,happentime,inserttime from tAdRadarLog ";

SqlStatement DeleteStatement(const AdRadarLogRecord &record)
{
    SqlStatement s("delete from tAdRadarLog where pcname=");
    s.quoted(record.pcname, "pcname").text(" and title=").quoted(record.title, "title");
    s.text(" and type=").number(record.type).text(" and processpath=").quoted(record.processpath, "processpath");
    s.text(" and happentime=").number(record.happentime).text(" and inserttime=").number(record.inserttime);
    return s;
}

SqlStatement PageStatement(int page)
{
    // The qualification is needed: inside this namespace the plain name finds this very function.
    return sqlframe::PageStatement(kSelect, quint32(page));
}

SqlStatement RangeStatement(int first, int rows)
{
    SqlStatement statement(kSelect);
    statement.text("limit ").number(first).text(",").number(rows);
    return statement;
}

// Indexes continue from first, so the third row of a range starting at 200 gets 202. Rows are
// appended as they are decoded, and those already added stay in the vector if a later cell cannot
// be read. An error status is folded into kNoReply.
int ReadRange(const QByteArray &reply, QVector<AdRadarLogRecord> &records, int first)
{
    int place = 0;
    const int result = ReadRows(reply, nullptr, [&](SqlReply &row) {
        AdRadarLogRecord r;
        r.index = first + place++;
        r.pcname = row.readText();
        r.title = row.readText();
        r.type = row.readU32();
        r.processpath = row.readText();
        r.happentime = row.readU32();
        r.inserttime = row.readU32();
        records.append(r);
    });
    return result == kOk ? kOk : kNoReply;
}

int ReadPage(const QByteArray &reply, QVector<AdRadarLogRecord> &records, int page)
{
    return ReadRange(reply, records, page * int(kPageRows));
}

} // namespace adradarlog

using namespace adradarlog;

int DeleteAllAdRadarLogs()
{
    return Guarded("DeleteAllAdRadarLogs", [] { return ReadStatus(SendSafeCenterSql(kDeleteAll), nullptr); });
}

int DeleteAdRadarLog(const AdRadarLogRecord &record)
{
    const SqlStatement statement = DeleteStatement(record);
    // A statement that could not be built is reported as no reply, and nothing is sent.
    if (!statement.ok())
        return kNoReply;
    return Guarded("DeleteAdRadarLog", [&] { return ReadStatus(SendSafeCenterSql(statement), nullptr); });
}

int QueryAdRadarLogCount(int &count)
{
    count = 0;
    return Guarded("QueryAdRadarLogCount", [&] {
        // A count answered with an error status is a failed read, not an empty log.
        const int counted = ReadCount(SendSafeCenterSql(kCount), count, nullptr);
        if (counted != kOk)
            count = 0;
        return counted;
    });
}

int QueryAdRadarLogs(QVector<AdRadarLogRecord> &records)
{
    int count = 0;
    if (QueryAdRadarLogCount(count) != kOk)
        return kNoReply;
    // Pages append straight to records, so when a later page fails the caller gets -1 but still
    // holds the rows of the earlier ones.
    return PagedRead(
        count, [&](quint32 page) { return QueryAdRadarLogPage(records, int(page)); }, "QueryAdRadarLogs");
}

int QueryAdRadarLogPage(QVector<AdRadarLogRecord> &records, int page)
{
    return Guarded("QueryAdRadarLogPage",
                   [&] { return ReadPage(SendSafeCenterSql(PageStatement(page)), records, page); });
}

int QueryAdRadarLogRange(QVector<AdRadarLogRecord> &records, int first, int rows, bool *oversize)
{
    bool tooLarge = false;
    const int result = Guarded("QueryAdRadarLogRange", [&] {
        return ReadRange(SendSafeCenterSql(RangeStatement(first, rows), &tooLarge), records, first);
    });
    // Copied after Guarded has returned, so the caller learns of an oversized reply even when the
    // read failed.
    if (oversize)
        *oversize = tooLarge;
    return result;
}
