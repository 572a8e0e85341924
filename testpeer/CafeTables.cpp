/*
 * Fills a test peer with a cafe's data in two ways: SQL scripts run through TestPeer::exec() for
 * the stored tables, and hand-encoded protobuf messages returned by command handlers for the live
 * data. createTables() has to run before rows are added; the add functions pair a fixed column
 * list with the caller's rows and go through insertRows(). The message encoders build nested
 * messages from varint(), field() and bytesField(), and the serve functions encode once and answer
 * each request with the same bytes.
 */
#include "CafeTables.h"

#include "TestPeer.h"

#include <QStringList>

namespace testpeer::cafe {

namespace {

// clientRow() and hardwareRow() give their values in the order tClient and tPcHdInfo have here,
// and addClients() and addHardware() repeat the names, so a changed column has to be changed in
// all of these places.
const char *const kManagementTables[] = {
    "create table tClient (MACHINE text, AID text, clientver text, onlineat integer, menuclick integer, "
    "offlinetime integer)",
    "create table tPcHdInfo (MACHINE text, os text, osbit integer, cpu text, mainboard text, memory text, "
    "disk text, video text, netcard text, netspeed integer, camera text, updatetime integer)",
    "create table tPcHdInfoChange (MACHINE text, cpu text, mainboard text, memory text, disk text, video text, "
    "netcard text, camera text, modifytime integer)",
    "create table tServer (SERVER text, loadbalance integer, cpu text, mainboard text, netcard text, "
    "netspeed integer, memory integer, osver text, osbit integer, softversion text, laststarttime integer)",
    "create table tIpMgr (server text, ip integer, mac text, mask integer, enabled integer)",
    "create table tDiskMgr (SERVER text, diskdriver integer, diskname text, disktype integer, disksize integer, "
    "diskleftsize integer, vdiskletter integer, cacheid integer)",
    "create table tCache (SERVER text, ID integer, cachesize integer, dcachesize integer, ssddriver integer, "
    "ssdsize integer, dssdsize integer, blocksize integer, disktype integer)",
    "create table tPcArea (AID text, name text)",
    "create table tOption (name text, value text)",
};

const char *const kDisklessNumberColumns[] = {
    "ip", "mark", "gate", "dns", "dns2", "boottype", "bootmethod", "dhcp", "admin", "imageid0", "configid0",
    "imageid1", "configid1", "imageid2", "configid2", "imageid3", "configid3", "ssdimageid", "ssdconfigid",
    "ssdrestoreid", "ssddeploy", "ssdinit", "cachesize", "deletewritebackfile", "resolutionx", "resolutiony",
    "refreshrate", "dpiscaling", "superimageid", "superconfigid", "gameserverip", "bootserverip", "pnpoption",
    "gpuscaling", "verticalsync", "dynamicrange", "digitvb", "physx", "set3ddisplay",
};

// Quotes are doubled, so O'Brien becomes 'O''Brien'. Only a QString is written as text; any other
// type goes through toLongLong(), and what does not convert becomes 0, so texts must be passed as
// QString.
QString literal(const QVariant &value)
{
    if (value.userType() == QMetaType::QString) {
        QString t = value.toString();
        t.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + t + QLatin1Char('\'');
    }
    return QString::number(value.toLongLong());
}

// Protobuf wire format, only what the two messages need.
void varint(QByteArray &out, std::uint64_t value)
{
    // Seven bits go into each byte, lowest first, and the top bit says that more follow. 300 gives
    // 0x2c with the top bit set, 0xac, and then 0x02.
    while (value >= 0x80) {
        out.append(char((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

void field(QByteArray &out, int number, std::uint64_t value)
{
    if (value == 0)
        return; // proto3 leaves defaults out
    // The key is the field number above three bits of wire type, here 0 for a varint: field 13
    // gives 0x68.
    varint(out, std::uint64_t(number) << 3);
    varint(out, value);
}

void bytesField(QByteArray &out, int number, const QByteArray &bytes)
{
    // Wire type 2 means that a length and that many bytes follow: field 2 gives 0x12. Unlike
    // field(), this writes an empty value too, so a connection with all fields 0 still counts as
    // one entry.
    varint(out, (std::uint64_t(number) << 3) | 2);
    varint(out, std::uint64_t(bytes.size()));
    out.append(bytes);
}

} // namespace

// Runs one script per service and stops at the first that fails, with nothing undone for the
// services before it. The statements are plain "create table", so a second call on the same
// databases fails.
bool createTables(TestPeer &peer, QString *error)
{
    QString management;
    for (const char *statement : kManagementTables)
        management += QLatin1String(statement) + QLatin1Char(';');
    if (!peer.exec(Service::Management, management, error))
        return false;
    // The bracket stays open here: the loop appends ", ip integer" and so on, and the line after
    // it closes the statement.
    QString diskless = QStringLiteral("create table tClient (MACHINE text, mac text");
    for (const char *column : kDisklessNumberColumns)
        diskless += QStringLiteral(", %1 integer").arg(QLatin1String(column));
    diskless += QStringLiteral("); create table tOption (name text, value text);");
    if (!peer.exec(Service::Diskless, diskless, error))
        return false;
    return peer.exec(Service::SecurityCentre,
                     QStringLiteral("create table tAdRadarLog (type integer, pcname text, title text, "
                                    "processpath text, happentime integer, inserttime integer)"),
                     error);
}

// Builds one script with an insert per row. Table and column names go in as they are, so they must
// be plain identifiers, and each row needs its values in the number and order of columns. Columns
// A and B with the row "x", 5 give: insert into t (A,B) values ('x',5);
bool insertRows(TestPeer &peer, int service, const QString &table, const QStringList &columns,
                const QVector<QVariantList> &rows, QString *error)
{
    QString sql = QStringLiteral("begin;");
    const QString head = QStringLiteral("insert into %1 (%2) values (").arg(table, columns.join(QLatin1Char(',')));
    for (const QVariantList &row : rows) {
        QStringList values;
        for (const QVariant &v : row)
            values.append(literal(v));
        sql += head + values.join(QLatin1Char(',')) + QStringLiteral(");");
    }
    sql += QStringLiteral("commit;");
    // The header takes the service as an int because it does not include the enum; the number must
    // be that of a Service.
    return peer.exec(Service(service), sql, error);
}

QVariantList clientRow(const QString &machine, std::uint32_t offlinetime)
{
    // The order is that of the column list in addClients(). The cast to qlonglong holds the whole
    // unsigned range, so 4294967295 is written as that number.
    return {machine, QStringLiteral("{A1}"), QStringLiteral("3.1.0.7"), 1, 0, qlonglong(offlinetime)};
}

bool addClients(TestPeer &peer, const QVector<QVariantList> &rows, QString *error)
{
    const QStringList columns = {"MACHINE", "AID", "clientver", "onlineat", "menuclick", "offlinetime"};
    return insertRows(peer, int(Service::Management), QStringLiteral("tClient"), columns, rows, error);
}

QVariantList hardwareRow(const QString &machine, const QString &cpu)
{
    // The order is that of the column list in addHardware(). Memory is a string although it is a
    // number, since its column is text; osbit, netspeed and updatetime are integers.
    return {machine, QStringLiteral("Windows 10"), 64, cpu, QStringLiteral("B660M"), QStringLiteral("16384"),
            QStringLiteral("Samsung 980 500G"), QStringLiteral("RTX 3060"), QStringLiteral("Realtek PCIe GbE"),
            1000, QString(), 1700000000};
}

bool addHardware(TestPeer &peer, const QVector<QVariantList> &rows, QString *error)
{
    const QStringList columns = {"MACHINE", "os",    "osbit",   "cpu",      "mainboard", "memory",
                                 "disk",    "video", "netcard", "netspeed", "camera",    "updatetime"};
    return insertRows(peer, int(Service::Management), QStringLiteral("tPcHdInfo"), columns, rows, error);
}

bool addDisklessClient(TestPeer &peer, const QString &machine, std::uint32_t ip, QString *error)
{
    // Each client gets the same mac, so only machine and ip tell the rows apart.
    return insertRows(peer, int(Service::Diskless), QStringLiteral("tClient"), {"MACHINE", "mac", "ip"},
                      {{machine, QStringLiteral("00-11-22-33-44-55"), qlonglong(ip)}}, error);
}

QByteArray statisticsMessage(std::uint32_t svrtime, const QVector<LiveConnection> &connections)
{
    QByteArray out;
    field(out, 1, svrtime);
    for (const LiveConnection &c : connections) {
        // A connection is encoded into its own buffer first, because its length precedes it in the
        // outer message. With svrtime 5 and one connection that has only svrip 1, the result is 08
        // 05 12 02 08 01.
        QByteArray s;
        field(s, 1, c.svrip);
        field(s, 2, c.clientip);
        field(s, 3, c.acceptime);
        field(s, 4, c.sendspeed);
        field(s, 5, c.recvspeed);
        field(s, 6, c.maxsendspeed);
        field(s, 7, c.maxrecvspeed);
        field(s, 8, c.totalsendbytes);
        field(s, 9, c.totalrecvbytes);
        field(s, 10, c.mirrorid);
        field(s, 11, c.configid);
        field(s, 12, c.restoreid);
        field(s, 13, c.writedriver);
        bytesField(out, 2, s);
    }
    return out;
}

QByteArray onlineMachinesMessage(const QVector<OnlineMachine> &machines)
{
    QByteArray out;
    for (const OnlineMachine &m : machines) {
        QByteArray c;
        // The name is written even when empty, the two numbers only when not 0. "PC1" with zeros
        // gives 0a 03 50 43 31, and the outer field puts 0a 05 before it.
        bytesField(c, 1, m.machine.toUtf8());
        field(c, 2, m.modeflag);
        field(c, 3, m.onlinetime);
        bytesField(out, 1, c);
    }
    return out;
}

void serveStatistics(TestPeer &peer, std::uint32_t svrtime, const QVector<LiveConnection> &connections)
{
    const QByteArray message = statisticsMessage(svrtime, connections);
    // The handler owns a copy of the bytes, so the caller's vector may go away; svrtime stays the
    // one given here, however late a request comes.
    peer.setHandler(Service::Diskless, PortKind::Extern, 14, [message](const Request &) {
        return Reply::message(message);
    });
}

void serveOnlineMachines(TestPeer &peer, const QVector<OnlineMachine> &machines)
{
    // An empty list encodes to an empty message, which a proto3 reader takes as no machines.
    const QByteArray message = onlineMachinesMessage(machines);
    peer.setHandler(Service::Management, PortKind::Extern, 16, [message](const Request &) {
        return Reply::message(message);
    });
}

} // namespace testpeer::cafe
