#pragma once

// Helpers of the pooled links' tests: fake cafe servers on this process's
// loopback block with their tIpMgr rows, bare requests, request matchers, and
// the cafe of the link manager's tests. Header-only: a test that uses it links
// blconnection and bltestpeer.

#include "common/Loopback.h"
#include "common/PooledLinks.h"
#include "common/TempSettings.h"
#include "common/Waits.h"

#include "connection/PacketHeader.h"

#include "TestPeer.h"
#include "WireFormat.h"

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <thread>

namespace linktest {

// The manager ticks and every link keeps alive every 50 ms, and each tick reads
// the server list: what the link tests watch happens at once.
inline void useFastTiming()
{
    ResolveSRWLockApi();
    NetWorkMgr::SetTimingForTest(50, 0);
    NetWorkImp::SetKeepaliveIntervalForTest(50);
}

// One fake cafe server on its own loopback address with the default ports.
inline std::unique_ptr<testpeer::TestPeer> startPeer(const QString &address)
{
    auto peer = std::make_unique<testpeer::TestPeer>(address);
    QString error;
    if (!peer->start(&error))
        qWarning("peer %s did not start: %s", qPrintable(address), qPrintable(error));
    return peer;
}

inline std::unique_ptr<testpeer::TestPeer> startPeer(int host)
{
    return startPeer(loopback::address(host));
}

inline testpeer::IpMgrRow row(const QString &server, const QString &ip)
{
    testpeer::IpMgrRow r;
    r.server = server;
    r.ip = ip;
    r.mac = QStringLiteral("00-11-22-33-44-55");
    return r;
}

inline testpeer::IpMgrRow row(const QString &server, int host)
{
    return row(server, loopback::address(host));
}

inline QByteArray bareRequest(quint32 command)
{
    return BuildKeepalive(command);
}

inline testpeer::RequestMatch onPort(testpeer::Service service, testpeer::PortKind kind)
{
    return [=](const testpeer::Request &r) { return r.portId == testpeer::PortId{service, kind}; };
}

inline testpeer::RequestMatch command(quint32 value)
{
    return [=](const testpeer::Request &r) { return r.command == value; };
}

inline testpeer::RequestMatch isListRead()
{
    return [](const testpeer::Request &r) {
        return r.command == testpeer::wire::SqlCommand && r.portId == testpeer::PortId{testpeer::Service::Management,
                                                                                       testpeer::PortKind::Db};
    };
}

// Runs work on a thread of its own; true when it ended within timeoutMs. When it did
// not, the thread is left to end by itself (the test has failed by then).
inline bool finishesWithin(int timeoutMs, std::function<void()> work)
{
    auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
    std::future<void> done = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    return done.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
}

// The cafe of a link manager test: a settings folder naming the console, the
// console and further peers on hosts of this process's loopback block, and the
// manager's run, which tearDown() (or the destructor) ends before the peers go.
class ManagerCafe
{
public:
    ManagerCafe() = default;
    ManagerCafe(const ManagerCafe &) = delete;
    ManagerCafe &operator=(const ManagerCafe &) = delete;
    ~ManagerCafe() { tearDown(); }

    // The console peer on consoleHost listing rows (none: tIpMgr is left alone),
    // and a peer on each of otherHosts. False, with a warning, when one failed.
    bool setUp(int consoleHost, const QVector<testpeer::IpMgrRow> &rows, const QVector<int> &otherHosts = {})
    {
        tearDown();
        m_settings = std::make_unique<TempSettings>();
        if (!m_settings->isValid() || !m_settings->setServerIp(loopback::address(consoleHost))) {
            qWarning("no settings folder");
            return false;
        }
        m_consoleHost = consoleHost;
        bool started = true;
        for (int host : QVector<int>{consoleHost} + otherHosts) {
            m_peers[host] = startPeer(host);
            started = started && m_peers[host]->isRunning();
        }
        QString error;
        if (started && !rows.isEmpty() && !console().seedIpMgr(rows, &error)) {
            qWarning("tIpMgr not seeded: %s", qPrintable(error));
            return false;
        }
        m_session = std::make_unique<ManagerSession>();
        return started;
    }

    // The manager started and ready, as the program does after a login.
    bool startManager() { return NetWorkInit() == 0 && NetWorkWaitReady(kLoadedWaitMs) == 0; }

    void tearDown()
    {
        m_session.reset();
        m_peers.clear();
        m_settings.reset();
    }

    TempSettings &settings() { return *m_settings; }
    testpeer::TestPeer &console() { return peer(m_consoleHost); }
    testpeer::TestPeer &peer(int host) { return *m_peers.at(host); }

private:
    std::unique_ptr<TempSettings> m_settings;
    std::map<int, std::unique_ptr<testpeer::TestPeer>> m_peers;
    std::unique_ptr<ManagerSession> m_session;
    int m_consoleHost = 0;
};

} // namespace linktest
