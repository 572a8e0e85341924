#pragma once

#include "DemoCafe.h"

#include <QString>
#include <QVector>

namespace testpeer {
class TestPeer;
}

// The password the demo console accepts at login.
QString demoPassword();

// Seeds the peers of the demo cafe; peers[0] is the console server. Every peer
// gets the cafe's tables; the console gets the server list, the client
// machines with their hardware (some online, some offline, some offline for
// days), areas, options with the cafe's user id and the ad-radar log
// (DemoAdRadar.h); the resource centre with the servers' disks is seeded by
// seedDemoGames (DemoGames.h); every server answers the message requests of
// the program (login on the console, its share of the machines online, its
// disks, the image list). Handlers are set too, so call it before the peers
// start. False (and *error) when a statement failed or the number of machines
// is out of range.
// queueClockMs: the clock the games queued in the demo move on by (tests turn
// it by hand; the steady clock when empty).
bool seedDemoData(const QVector<testpeer::TestPeer *> &peers, int machines, QString *error,
                  const std::function<std::int64_t()> &queueClockMs = {});
bool seedDemoData(const QVector<testpeer::TestPeer *> &peers, QString *error);

// The steps of the seeding, one per area, in the order seedDemoData runs them
// (the table steps here, the message answers in DemoMessages.h). A page's demo
// data comes as one more function of either kind, in a file of its own, named
// in seedDemoData's list of steps.
namespace demodata {
bool seedServers(const DemoCafe &cafe, QString *error);   // tIpMgr, tServer
bool seedAreas(const DemoCafe &cafe, QString *error);     // tPcArea
bool seedClients(const DemoCafe &cafe, QString *error);   // tClient, tPcHdInfo, tPcHdInfoChange
bool seedOptions(const DemoCafe &cafe, QString *error);   // tOption (management service)
bool seedDiskless(const DemoCafe &cafe, QString *error);  // the diskless service's tClient
} // namespace demodata
