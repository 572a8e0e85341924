#pragma once

#include <QString>
#include <QVector>

namespace testpeer {
class TestPeer;
}

// The password the demo console accepts at login.
QString demoPassword();

// Seeds the peers of the demo cafe; peers[0] is the console server. Every peer
// gets the cafe's tables; the console gets the server list, 150 client
// machines with their hardware (some online, some offline, some offline for
// days), areas, options with the cafe's user id and the ad-radar log (DemoAdRadar.h);
// every server reports its share of the machines online; the resource centre
// is seeded by seedDemoGames (DemoGames.h). Handlers are set too,
// so call it before the peers start. False (and *error) when a statement failed.
bool seedDemoData(const QVector<testpeer::TestPeer *> &peers, QString *error);
