/*
 * Builds the set-up that benchmarks share in two steps that must run in order. The first writes
 * the server rows to the console's database, and the second starts the links and loads the socket
 * table from that list. Both stop at the first failing step and return false with the error text
 * filled in.
 */
#include "BenchLinks.h"

#include "ClientInfoStore.h"
#include "DbServiceManager.h"
#include "IpMgrRow.h"
#include "TestPeer.h"
#include "connection/LNetWork.h"
#include "connection/LockHolder.h"
#include "connection/NetWork.h"

namespace benchlinks {

bool seedServerList(testpeer::TestPeer &console, const QStringList &addresses, QString *error)
{
    QVector<testpeer::IpMgrRow> rows;
    QString servers;
    for (int i = 0; i < addresses.size(); ++i) {
        testpeer::IpMgrRow row;
        row.server = QStringLiteral("srv%1").arg(i + 1);
        row.ip = addresses[i];
        // The literal 0 before the number keeps the octet at two digits for up to nine servers:
        // server 3 gets 00-16-3E-00-00-03.
        row.mac = QStringLiteral("00-16-3E-00-00-0%1").arg(i + 1);
        rows.append(row);
        servers += QStringLiteral("insert into tServer values ('srv%1', 0, 'Xeon', 'X99', 'I350', 1000, 32768, "
                                  "'Windows Server 2016', 64, '2.1.0', 1700000000);")
                       .arg(i + 1);
    }
    // The tServer inserts run as one batch, and only once the tIpMgr rows are in.
    return console.seedIpMgr(rows, error) && console.exec(testpeer::Service::Management, servers, error);
}

bool start(QString *error, bool loginCaches)
{
    ResolveSRWLockApi();
    if (NetWorkInit() != 0 || NetWorkWaitReady(10000) != 0) {
        *error = QStringLiteral("the pooled links did not start");
        return false;
    }
    if (!LNetWork::instance()->reload()) {
        *error = QStringLiteral("the socket table did not load the server list");
        return false;
    }
    if (loginCaches) {
        DbServiceManager::instance()->load();
        ClientInfoStore::instance()->load();
    }
    return true;
}

} // namespace benchlinks
