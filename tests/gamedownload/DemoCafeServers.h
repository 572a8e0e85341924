/*
 * Brings up three test peers and the process-wide state their clients use, and takes it down
 * again. start() works in a fixed order: settings folder, saved server address, seeded and running
 * peers, server table, pooled links, then one wait for the game list. The first step to fail ends
 * it with a cause. There is no destructor to undo this, so the owner has to call stop(), after a
 * failed start() too.
 */
#pragma once

// The demo cafe on three loopback addresses, with the pooled links up and the
// game list fetched once: the start the demo's own tests share.

#include "DemoData.h"

#include "common/Loopback.h"
#include "common/PooledLinks.h"
#include "connection/ConfigFile.h"
#include "connection/LNetWork.h"
#include "gamedownload/data/GameListBuffer.h"
#include "gamedownload/data/SyncGameList.h"
#include "platform/ExecutablePath.h"

#include "TestPeer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

class DemoCafeServers
{
public:
    using Seed = std::function<bool(const QVector<testpeer::TestPeer *> &, QString *)>;

    static QStringList addresses()
    {
        // The first address is the one saved as the server's.
        return {loopback::address(1), loopback::address(2), loopback::address(3)};
    }

    // Seeds the peers, starts them and the links, and waits up to waitMs for
    // the game list. Returns false with the cause in *error.
    bool start(const Seed &seed, int waitMs, QString *error)
    {
        if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("config")))
            return fail(error, QStringLiteral("no settings folder"));
        // Set before the address is written, so the settings go with the temporary folder.
        platform::setExecutableDirOverride(m_dir.path());
        if (!WriteConfigString(ConfigKey::ServerIp, addresses().front()))
            return fail(error, QStringLiteral("server address not saved"));
        QVector<testpeer::TestPeer *> list;
        for (const QString &address : addresses()) {
            m_peers.push_back(std::make_unique<testpeer::TestPeer>(address));
            list << m_peers.back().get();
        }
        // Seeding comes before the peers start, so their data is in place by the time they answer.
        if (!seed(list, error))
            return false;
        for (auto &peer : m_peers) {
            if (!peer->start(error))
                return false;
        }
        if (!LNetWork::instance()->reload())
            return fail(error, QStringLiteral("server table not loaded"));
        PooledLinks::configure();
        if (!m_links.start())
            return fail(error, QStringLiteral("pooled links not started"));
        SyncGameList sync;
        sync.startSync(3600000);
        // Turns the event loop while polling the shared buffer. A list left there by an earlier
        // run would end the wait at once, so clear it first.
        const bool listed = QTest::qWaitFor([] { return !CopyGameListBuffer().bytes.isEmpty(); }, waitMs);
        // Stopped even when no list came; if both go wrong, this cause is the one reported.
        if (!sync.stopSync())
            return fail(error, QStringLiteral("game-list sync did not stop"));
        return listed || fail(error, QStringLiteral("no game list within %1 ms").arg(waitMs));
    }

    void stop()
    {
        // Links close before the peers they lead to are destroyed, and the folder override is
        // dropped last.
        m_links.stop();
        LNetWork::instance()->closeDbLinks();
        LNetWork::instance()->closeExtLinks();
        m_peers.clear();
        platform::setExecutableDirOverride(QString());
    }

    // In the order of addresses(), so front() is the server. The pointers are valid until stop().
    const std::vector<std::unique_ptr<testpeer::TestPeer>> &peers() const { return m_peers; }

private:
    // Needs a non-null error; returning false lets callers fail in one statement.
    static bool fail(QString *error, const QString &cause)
    {
        *error = cause;
        return false;
    }

    // Declared first and therefore destroyed last, after the links and peers.
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<testpeer::TestPeer>> m_peers;
    PooledLinks m_links;
};
