#pragma once

// A cafe of test peers for the resource centre: the CafeFixture's tables and
// server list, the game manager's tables on every peer, its task queues on
// every peer and the game-list transfer on the console server. The socket
// table is loaded; the pooled links start on demand.

#include "common/CafeFixture.h"
#include "common/PooledLinks.h"

#include "GameListServer.h"
#include "GameManagerTables.h"
#include "GameTaskQueues.h"

#include "connection/LNetWork.h"

#include <memory>
#include <vector>

class GameCafe
{
public:
    ~GameCafe() { tearDown(); }

    bool setUp(const QStringList &addresses, QString *error)
    {
        if (!m_cafe.setUp(addresses, error))
            return false;
        for (int i = 0; i < m_cafe.size(); ++i) {
            if (!testpeer::gamemgr::createTables(m_cafe.peer(i), error))
                return false;
            m_queues.push_back(std::make_unique<testpeer::gamemgr::GameTaskQueues>(m_cafe.peer(i)));
        }
        m_list = std::make_unique<testpeer::gamemgr::GameListServer>(m_cafe.console());
        if (!LNetWork::instance()->reload()) {
            if (error)
                *error = QStringLiteral("socket table not loaded");
            return false;
        }
        return true;
    }

    bool startLinks()
    {
        PooledLinks::configure();
        return m_links.start();
    }

    void tearDown()
    {
        m_links.stop();
        // Reconnect workers read the settings folder: they end before it goes.
        LNetWork::instance()->closeDbLinks();
        LNetWork::instance()->closeExtLinks();
        m_list.reset();
        m_queues.clear();
        m_cafe.tearDown();
    }

    CafeFixture &cafe() { return m_cafe; }
    testpeer::TestPeer &console() { return m_cafe.console(); }
    testpeer::TestPeer &peer(int i) { return m_cafe.peer(i); }
    testpeer::gamemgr::GameTaskQueues &queues(int i) { return *m_queues.at(std::size_t(i)); }
    testpeer::gamemgr::GameListServer &list() { return *m_list; }

    // The SQL texts the game manager of the peer received, in order.
    QStringList statements(int i)
    {
        return CafeFixture::statements(m_cafe.peer(i), testpeer::Service::GameManager);
    }

private:
    CafeFixture m_cafe;
    PooledLinks m_links;
    std::vector<std::unique_ptr<testpeer::gamemgr::GameTaskQueues>> m_queues;
    std::unique_ptr<testpeer::gamemgr::GameListServer> m_list;
};
