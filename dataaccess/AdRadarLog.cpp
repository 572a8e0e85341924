#include "AdRadarLog.h"

#include "ServiceSenders.h"
#include "SqlQueryFrame.h"

using namespace sqlframe;

namespace adradarlog {

const char kDeleteAll[] = "delete from tAdRadarLog";
const char kCount[] = "select count(*) from tAdRadarLog";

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
    return sqlframe::PageStatement("select pcname,title,type,processpath,happentime,inserttime from tAdRadarLog ",
                                   quint32(page));
}

int ReadPage(const QByteArray &reply, QVector<AdRadarLogRecord> &records, int page)
{
    int place = 0;
    const int result = ReadRows(reply, nullptr, [&](SqlReply &row) {
        AdRadarLogRecord r;
        r.index = page * int(kPageRows) + place++;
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

} // namespace adradarlog

using namespace adradarlog;

int DeleteAllAdRadarLogs()
{
    return Guarded("DeleteAllAdRadarLogs", [] { return ReadStatus(SendSafeCenterSql(kDeleteAll), nullptr); });
}

int DeleteAdRadarLog(const AdRadarLogRecord &record)
{
    const SqlStatement statement = DeleteStatement(record);
    if (!statement.ok())
        return kNoReply;
    return Guarded("DeleteAdRadarLog", [&] { return ReadStatus(SendSafeCenterSql(statement), nullptr); });
}

int QueryAdRadarLogs(QVector<AdRadarLogRecord> &records)
{
    return Guarded("QueryAdRadarLogs", [&] {
        int count = 0;
        const int counted = ReadCount(SendSafeCenterSql(kCount), count, nullptr);
        if (counted == kNoReply)
            return kNoReply;
        if (counted != kOk)
            count = 0;
        return PagedRead(
            count, [&](quint32 page) { return QueryAdRadarLogPage(records, int(page)); }, "QueryAdRadarLogs");
    });
}

int QueryAdRadarLogPage(QVector<AdRadarLogRecord> &records, int page)
{
    return Guarded("QueryAdRadarLogPage",
                   [&] { return ReadPage(SendSafeCenterSql(PageStatement(page)), records, page); });
}
