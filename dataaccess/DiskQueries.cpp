/*
 * Combines a server's live disk figures with its configured disk rows and cache settings.
 * QueryDiskMgr drives this: it asks for the live disks first, then the tDiskMgr rows, then the
 * cache for each row, and merges them into the live entries by disk driver number. The list is
 * handed over after the last step, so a failure on the way yields a result code and no partial
 * list. QueryServerDisks then filters and orders that list by disk type.
 */
#include "DiskQueries.h"

#include "MessageReply.h"
#include "ServiceSenders.h"
#include "SqlQueryFrame.h"

#include "connection/MessagePacket.h"
#include "vservice/vservice.pb.h"

using namespace sqlframe;

namespace diskqueries {

SqlStatement DiskMgrStatement(const QString &server)
{
    SqlStatement s("select SERVER,diskdriver,diskname,disktype,disksize,diskleftsize,vdiskletter,cacheid "
                   "from tDiskMgr where SERVER=");
    // The name is upper-cased here, while CacheStatement takes it as given; QueryDiskMgr passes it
    // the SERVER text read back from the row.
    s.quoted(server.toUpper(), "server name");
    return s;
}

SqlStatement CacheStatement(const QString &server, quint32 id)
{
    SqlStatement s("select ID,cachesize,dcachesize,ssddriver,ssdsize,dssdsize,blocksize,disktype "
                   "from tCache where SERVER=");
    s.quoted(server, "server name").text(" and ID=").number(id).text(" limit 1");
    return s;
}

int ReadDiskInfo(const QByteArray &reply, DiskMap &disks, QString &errorText)
{
    vn_msg::vservice::com::querydiskinfo_ack ack;
    // constData() of a null QByteArray is not a null pointer in Qt, so the null is passed
    // explicitly to keep "no reply" apart from an empty reply.
    const auto outcome = messagereply::Read(reply.isNull() ? nullptr : reply.constData(),
                                            std::size_t(reply.size()), ack, &errorText);
    if (outcome != messagereply::Outcome::Parsed)
        return messagereply::ResultCode(outcome);
    for (const auto &info : ack.tdiskinfo()) {
        DiskRecord disk;
        disk.diskname = QString::fromStdString(info.diskname());
        disk.diskdriver = info.disk();
        // The shift divides by 1048576 and rounds down: 1073741824 becomes 1024, and 1048575
        // becomes 0.
        disk.disksize = info.disksize() >> 20;
        disk.diskfreesize = info.diskfreesize() >> 20;
        disk.diskRate = info.diskrate();
        disk.diskRead = info.diskread();
        disk.diskWrite = info.diskwrite();
        disks.insert(disk.diskdriver, disk);
    }
    return kOk;
}

int ReadCache(const QByteArray &reply, CacheRecord &cache, QString &errorText)
{
    return ReadRows(reply, &errorText, [&](SqlReply &row) {
        cache.ID = row.readU32();
        cache.cachesize = row.readU32();
        // Reads past dcachesize to blocksize, the five columns between cachesize and disktype.
        // Cells can be skipped just by reading them, so the count must follow the select in
        // CacheStatement.
        for (int skipped = 0; skipped < 5; ++skipped)
            row.readU32();
        cache.disktype = row.readU32();
    });
}

int ReadDiskMgr(const QByteArray &reply, QVector<DiskMgrRow> &rows, QString &errorText)
{
    return ReadRows(reply, &errorText, [&](SqlReply &row) {
        DiskMgrRow r;
        r.SERVER = row.readText();
        r.diskdriver = row.readU32();
        row.readText(); // diskname, disksize and diskleftsize: the live figures count
        // disktype sits between the skipped columns, which is why the skipping is split in two:
        // one text before it and two numbers after it.
        r.disktype = row.readU32();
        row.readU32();
        row.readU32();
        r.vdiskletter = row.readU32();
        r.cacheid = row.readU32();
        rows.append(r);
    });
}

QVector<DiskRecord> DownloadThenGameDisks(const QVector<DiskRecord> &disks)
{
    QVector<DiskRecord> ordered;
    // One pass over the list per type keeps the given order within a type and drops disks of other
    // types. For example, game A, download B, game C becomes B, A, C.
    for (quint32 type : {DiskRecord::kDownloadDisk, DiskRecord::kGameDisk}) {
        for (const DiskRecord &disk : disks) {
            if (disk.disktype == type)
                ordered.append(disk);
        }
    }
    return ordered;
}

} // namespace diskqueries

using namespace diskqueries;

namespace {

// QueryCache without its guard: a broken reply throws on, so that the disk list
// ends at it instead of listing a disk with a half-read cache.
int ReadCacheOf(const QString &server, quint32 id, CacheRecord &cache, QString &errorText)
{
    // Set before the query because ReadCache writes nothing when there is no row: the record then
    // shows the requested id with size 0.
    cache.ID = id;
    cache.cachesize = 0;
    const SqlStatement statement = CacheStatement(server, id);
    if (!statement.ok()) {
        errorText = QStringLiteral("cache %1 not read: %2").arg(id).arg(statement.error());
        return kNoReply;
    }
    return ReadCache(SendServiceSql(statement), cache, errorText);
}

} // namespace

int QueryDiskInfo(const QString &server, DiskMap &disks, QString &errorText)
{
    disks.clear();
    return Guarded("QueryDiskInfo", [&] {
        const QByteArray request = BuildBareRequest(kDiskInfoCommand);
        // An empty name selects the sender that takes no server; otherwise the request goes to the
        // named one.
        const QByteArray reply =
            server.isEmpty() ? SendServiceMessage(request) : SendServiceMessageTo(server, request);
        return ReadDiskInfo(reply, disks, errorText);
    });
}

int QueryCache(const QString &server, quint32 id, CacheRecord &cache, QString &errorText)
{
    return Guarded("QueryCache", [&] { return ReadCacheOf(server, id, cache, errorText); });
}

int QueryDiskMgr(const QString &server, QVector<DiskRecord> &disks, QString &errorText)
{
    DiskMap live;
    // Runs outside the guard below because QueryDiskInfo has its own. If it fails, the caller's
    // disks are still untouched; later failures leave them empty.
    const int liveResult = QueryDiskInfo(server, live, errorText);
    if (liveResult != kOk)
        return liveResult;
    disks.clear();
    const SqlStatement statement = DiskMgrStatement(server);
    if (!statement.ok()) {
        errorText = QStringLiteral("disks of a server not read: %1").arg(statement.error());
        return kNoReply;
    }
    return Guarded("QueryDiskMgr", [&] {
        QVector<DiskMgrRow> rows;
        const int result = ReadDiskMgr(SendServiceSql(statement), rows, errorText);
        if (result != kOk)
            return result;
        for (const DiskMgrRow &row : qAsConst(rows)) {
            CacheRecord cache;
            // A default for a disk without a cache row; a row that is found overwrites it.
            cache.disktype = row.disktype;
            // A cache not read would show as none: the list fails and the caller keeps its last one.
            const int cached = ReadCacheOf(row.SERVER, row.diskdriver, cache, errorText);
            if (cached != kOk)
                return cached;
            const auto disk = live.find(row.diskdriver);
            // A configured disk that the server does not report live is left out. The reverse case
            // stays in the list: a live disk without a row keeps its default type and cache.
            if (disk == live.end())
                continue;
            disk->disktype = row.disktype;
            disk->vdiskletter = row.vdiskletter;
            disk->cacheid = row.cacheid;
            disk->cache = cache;
        }
        // The live reply carries no server name, so it is taken from the rows, which were all
        // selected for this one server. Without rows it stays empty.
        const QString lastServer = rows.isEmpty() ? QString() : rows.last().SERVER;
        for (DiskRecord &disk : live) {
            disk.SERVER = lastServer;
            disks.append(disk);
        }
        return kOk;
    });
}

int QueryServerDisks(const ServerRecord &server, QVector<DiskRecord> &disks, QString &errorText)
{
    disks.clear();
    QVector<DiskRecord> all;
    const int result = QueryDiskMgr(server.SERVER, all, errorText);
    // Also correct after a failure: QueryDiskMgr appends to the list just before it succeeds, so
    // all is still empty then and disks ends up empty.
    disks = DownloadThenGameDisks(all);
    return result;
}
