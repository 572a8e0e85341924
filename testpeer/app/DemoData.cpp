#include "DemoData.h"

#include "TestPeer.h"

using testpeer::IpMgrRow;
using testpeer::TestPeer;

bool seedDemoData(const QVector<TestPeer *> &peers, QString *error)
{
    if (peers.isEmpty())
        return true;

    // Every peer is a listed server of the cafe, named after its position.
    QVector<IpMgrRow> rows;
    for (int i = 0; i < peers.size(); ++i) {
        IpMgrRow row;
        row.server = QStringLiteral("SERVER%1").arg(i + 1);
        row.ip = peers[i]->address();
        row.mac = QStringLiteral("00-16-3E-00-00-%1").arg(i + 1, 2, 16, QLatin1Char('0')).toUpper();
        rows.append(row);
    }
    if (!peers[0]->seedIpMgr(rows, error))
        return false;

    // The rest of the demo cafe (clients, hardware, disks, games, options, ...) goes here.
    return true;
}
