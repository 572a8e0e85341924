/*
 * Reads the hardware table and the table of reported changes page by page over the SQL service and
 * merges both into one map keyed by machine name. Each read first asks for the row count, then
 * fetches pages whose rows are decoded column by column. The hardware rows must be read first,
 * because a change row is merged only into a machine already in the map. The public functions wrap
 * the unguarded readers in Guarded, and the two write functions check their statement before
 * anything is sent.
 */
#include "HardwareQueries.h"

#include "ServiceSenders.h"
#include "SqlQueryFrame.h"
#include "TextPool.h"

using namespace sqlframe;

namespace hardwarequeries {

const char kInfoCount[] = "select count(*) from tPcHdInfo";
const char kChangeCount[] = "select count(*) from tPcHdInfoChange";

SqlStatement InfoPageStatement(quint32 page)
{
    // ReadInfoPage reads the columns by position, so this list and its reads must change together.
    // Note that netspeed comes before camera.
    return PageStatement("SELECT MACHINE, os, osbit, cpu, mainboard, memory, disk, video, netcard, netspeed, "
                         "camera, updatetime FROM tPcHdInfo ",
                         page);
}

SqlStatement ChangePageStatement(quint32 page)
{
    // ReadChangePage depends on this order: the machine name, seven texts, then modifytime.
    return PageStatement("SELECT MACHINE, cpu, mainboard, memory, disk, video, netcard, camera, modifytime "
                         "FROM tPcHdInfoChange ",
                         page);
}

// Writes the current texts, not the change texts, so an accepted change must already have been
// copied into cpu, mainboard and so on. The os, osbit and netspeed columns are left alone.
SqlStatement UpdateStatement(const HardwareRecord &record)
{
    SqlStatement s("UPDATE tPcHdInfo SET cpu=");
    s.quoted(record.cpu, "cpu").text(",mainboard=").quoted(record.mainboard, "mainboard");
    s.text(",memory=").quoted(record.memory, "memory").text(",disk=").quoted(record.disk, "disk");
    s.text(",video=").quoted(record.video, "video").text(",netcard=").quoted(record.netcard, "netcard");
    s.text(",camera=").quoted(record.camera, "camera").text(",updatetime=").number(record.updatetime);
    s.text(" WHERE MACHINE=").quoted(record.MACHINE, "machine name");
    return s;
}

SqlStatement DeleteChangeStatement(const QString &machine)
{
    SqlStatement s("delete from tPcHdInfoChange  where MACHINE=");
    s.quoted(machine, "machine name");
    return s;
}

int ReadInfoPage(const QByteArray &reply, HardwareMap &records, QString &errorText)
{
    return ReadRows(reply, &errorText, [&](SqlReply &row) {
        HardwareRecord r;
        r.MACHINE = row.readText();
        r.os = textpool::shared(row.readText());
        r.osbit = row.readU32();
        r.cpu = textpool::shared(row.readText());
        r.mainboard = textpool::shared(row.readText());
        r.memory = textpool::shared(row.readText());
        r.disk = textpool::shared(row.readText());
        r.video = textpool::shared(row.readText());
        r.netcard = textpool::shared(row.readText());
        r.netspeed = row.readU32();
        r.camera = textpool::shared(row.readText());
        r.updatetime = row.readU32();
        // A machine read again replaces its whole record, which also resets its change texts,
        // changed and online.
        records.insert(r.MACHINE, r);
    });
}

namespace {

// A reported text that is not empty and differs from the current one.
bool differs(const QString &reported, const QString &current)
{
    // An empty report means nothing was reported for that part: with a current cpu text of "A", a
    // report of "" is no difference, while "B" is one.
    return !reported.isEmpty() && reported != current;
}

} // namespace

int ReadChangePage(const QByteArray &reply, HardwareMap &records, QString &errorText)
{
    return ReadRows(reply, &errorText, [&](SqlReply &row) {
        const QString machine = row.readText();
        QString texts[7];
        // The whole row is read before the look-up, so that a row for an unknown machine is still
        // consumed to its last column before it is dropped.
        for (QString &t : texts)
            t = textpool::shared(row.readText());
        const quint32 modifytime = row.readU32();
        const auto found = records.find(machine);
        if (found == records.end())
            return;
        HardwareRecord r = *found;
        // The indexes follow the column order of ChangePageStatement.
        r.changecpu = texts[0];
        r.changemainboard = texts[1];
        r.changememory = texts[2];
        r.changedisk = texts[3];
        r.changevideo = texts[4];
        r.changenetcard = texts[5];
        r.changecamera = texts[6];
        r.modifytime = modifytime;
        // One differing text is enough. The flag is set here but not cleared; it starts out false
        // in the fresh record from ReadInfoPage.
        if (differs(r.changecpu, r.cpu) || differs(r.changemainboard, r.mainboard) ||
            differs(r.changememory, r.memory) || differs(r.changedisk, r.disk) ||
            differs(r.changevideo, r.video) || differs(r.changenetcard, r.netcard) ||
            differs(r.changecamera, r.camera))
            r.changed = true;
        *found = r;
    });
}

} // namespace hardwarequeries

using namespace hardwarequeries;

namespace {

// Count, then the pages; no reply -1, a non-zero status for the count 1 with
// its error text: a table that cannot be counted is not an empty one.
int countedRead(const char *operation, const char *countStatement, const PageReader &readPage,
                QString &errorText)
{
    int count = 0;
    const int counted = ReadCount(SendServiceSql(countStatement), count, &errorText);
    if (counted != kOk)
        return counted;
    return PagedRead(count, readPage, operation);
}

// The two reads without their guards: a broken reply throws on, so that the
// hardware list ends at it instead of merging changes into a cut-short table.
int ReadPcHdInfo(HardwareMap &records, QString &errorText)
{
    // Cleared before the count is asked, so a failed count leaves the caller with an empty map,
    // not the former list.
    records.clear();
    return countedRead("QueryPcHdInfo", kInfoCount, [&](quint32 page) {
        return ReadInfoPage(SendServiceSql(InfoPageStatement(page)), records, errorText);
    }, errorText);
}

// Does not clear records: it adds to the machines already there, and an empty map stays empty.
int ReadPcHdInfoChange(HardwareMap &records, QString &errorText)
{
    return countedRead("QueryPcHdInfoChange", kChangeCount, [&](quint32 page) {
        return ReadChangePage(SendServiceSql(ChangePageStatement(page)), records, errorText);
    }, errorText);
}

} // namespace

int QueryHardwareList(HardwareMap &records, QString &errorText)
{
    // One guard spans both reads, so an exception in the first also skips the second.
    return Guarded("QueryHardwareList", [&] {
        // Changes merged into a list that was not read would stand for machines without hardware.
        const int info = ReadPcHdInfo(records, errorText);
        if (info != kOk)
            return info;
        return ReadPcHdInfoChange(records, errorText);
    });
}

int QueryPcHdInfo(HardwareMap &records, QString &errorText)
{
    return Guarded("QueryPcHdInfo", [&] { return ReadPcHdInfo(records, errorText); });
}

// Reads one page without a count and without clearing records, so pages can be gathered in one
// map.
int QueryPcHdInfoPage(HardwareMap &records, quint32 page, QString &errorText)
{
    return Guarded("QueryPcHdInfoPage",
                   [&] { return ReadInfoPage(SendServiceSql(InfoPageStatement(page)), records, errorText); });
}

// Needs records filled by QueryPcHdInfo or its page variant beforehand.
int QueryPcHdInfoChange(HardwareMap &records, QString &errorText)
{
    return Guarded("QueryPcHdInfoChange", [&] { return ReadPcHdInfoChange(records, errorText); });
}

int QueryPcHdInfoChangePage(HardwareMap &records, quint32 page, QString &errorText)
{
    return Guarded("QueryPcHdInfoChangePage",
                   [&] { return ReadChangePage(SendServiceSql(ChangePageStatement(page)), records, errorText); });
}

int UpdatePcHdInfo(const HardwareRecord &record, QString &errorText)
{
    const SqlStatement statement = UpdateStatement(record);
    // A statement that could not be built is not sent; the caller gets the same code as for a
    // missing reply, with the reason in errorText.
    if (!statement.ok()) {
        errorText = QStringLiteral("hardware of %1 not written: %2").arg(record.MACHINE, statement.error());
        return kNoReply;
    }
    return Guarded("UpdatePcHdInfo", [&] { return ReadStatus(SendServiceSql(statement), &errorText); });
}

bool DeletePcHdInfoChange(const QString &machine)
{
    const SqlStatement statement = DeleteChangeStatement(machine);
    if (!statement.ok())
        return false;
    // The service's error text is discarded; any result other than kOk, including a failure caught
    // by the guard, becomes false.
    return Guarded("DeletePcHdInfoChange", [&] { return ReadStatus(SendServiceSql(statement), nullptr); }) == kOk;
}
