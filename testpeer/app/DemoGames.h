#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>

namespace testpeer {
class TestPeer;
}

// One game of the demo cafe's central list.
struct DemoGame
{
    std::uint32_t gid = 0;
    std::uint32_t cid = 0;
    QString name;
    std::uint64_t size = 0; // bytes
    std::uint32_t clicks = 0;
    std::uint32_t version = 0;
    std::uint32_t updated = 0; // Unix seconds; 0 none
    bool withdrawn = false;
};

// One category of the demo cafe's central list.
struct DemoCategory
{
    std::uint32_t id = 0;
    QString name;
    bool shown = true;
};

// The demo cafe's central list: about 1200 games in 8 categories (77 and 78
// among them), some withdrawn, several above 4 GiB, with made-up Chinese names;
// the same every time for the same `now`.
QVector<DemoCategory> demoCategories();
QVector<DemoGame> demoGames(qint64 now);
// The list as the game manager hands it out (a serialized pl_msg).
QByteArray demoGameListBlob(const QVector<DemoCategory> &categories, const QVector<DemoGame> &games);

// Milliseconds; the demo's download queues move on by it.
using DemoQueueClock = std::function<std::int64_t()>;

// Seeds the resource centre of the demo cafe; peers[0] is the console server:
// the central list for the game-list transfer, the game manager's tables on
// every server (the console's downloaded and custom games, the other servers'
// copies), a P2P queue in several stages, update queues, download and game
// disks, and the download settings. Games the assistant queues then wait 15 s,
// download for 75 s and are present (testpeer::gamemgr::Progression), by
// clockMs or, when empty, the steady clock. Call before the peers start.
bool seedDemoGames(const QVector<testpeer::TestPeer *> &peers, QString *error,
                   const DemoQueueClock &clockMs = DemoQueueClock());
