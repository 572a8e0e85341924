#include "ServerQueries.h"

#include "ServiceSenders.h"
#include "SqlQueryFrame.h"

#include "connection/CommonUtil.h"
#include "connection/LNetWork.h" // the tServer statement it also reads

using namespace sqlframe;

namespace serverqueries {

SqlStatement IpMgrStatement(const QString &server)
{
    SqlStatement s(kServerIpsSelect);
    s.quoted(server, "server name");
    return s;
}

void DeriveAddresses(ServerRecord &server, quint32 consoleAddress)
{
    QStringList enabled;
    server.isconsole = false;
    for (const ServerIpRecord &address : qAsConst(server.iplist)) {
        if (!address.enabled)
            continue;
        enabled.append(CommonUtil::ipToString(address.ip));
        if (address.ip == consoleAddress)
            server.isconsole = true;
    }
    server.enabledips = enabled.join(QLatin1Char(','));
}

int ReadServers(const QByteArray &reply, QVector<ServerRecord> &servers, QString &errorText)
{
    return ReadRows(reply, &errorText, [&](SqlReply &row) {
        ServerRecord s;
        s.SERVER = row.readText();
        s.loadbalance = row.readU32() != 0;
        s.cpu = row.readText();
        s.mainboard = row.readText();
        s.netcard = row.readText();
        s.netspeed = row.readU32();
        s.memory = row.readU32();
        s.osver = row.readText();
        s.osbit = row.readU32();
        s.softversion = row.readText();
        s.laststarttime = row.readU32();
        servers.append(s);
    });
}

int ReadIpMgr(const QByteArray &reply, QVector<ServerIpRecord> &addresses, QString &errorText)
{
    return ReadRows(reply, &errorText, [&](SqlReply &row) { addresses.append(ReadServerIpRecord(row)); });
}

} // namespace serverqueries

using namespace serverqueries;

namespace {

// QueryIpMgr without its guard: a broken reply throws on, so that the server
// list ends at it instead of replacing the caller's list by a cut-short one.
int ReadServerIps(const ServerRecord &server, QVector<ServerIpRecord> &addresses, QString &errorText)
{
    addresses.clear();
    const SqlStatement statement = IpMgrStatement(server.SERVER);
    if (!statement.ok()) {
        errorText = QStringLiteral("addresses of a server not read: %1").arg(statement.error());
        return kNoReply;
    }
    return ReadIpMgr(SendServiceSql(statement), addresses, errorText);
}

} // namespace

int QueryServers(QVector<ServerRecord> &servers, QString &errorText)
{
    return Guarded("QueryServers", [&] {
        const quint32 console = CommonUtil::stringToIp(CommonUtil::serverIp());
        QVector<ServerRecord> read;
        const int result = ReadServers(SendServiceSql(SqlStatement(LNetWork::kServerListSql)), read, errorText);
        if (result != kOk)
            return result;
        // A server whose addresses were not read would lose its console flag
        // and its addresses: the list fails, and the caller keeps its last one.
        for (ServerRecord &server : read) {
            const int addresses = ReadServerIps(server, server.iplist, errorText);
            if (addresses != kOk)
                return addresses;
            DeriveAddresses(server, console);
        }
        servers = read;
        return kOk;
    });
}

int QueryIpMgr(const ServerRecord &server, QVector<ServerIpRecord> &addresses, QString &errorText)
{
    return Guarded("QueryIpMgr", [&] { return ReadServerIps(server, addresses, errorText); });
}
