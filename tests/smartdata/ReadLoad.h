#pragma once

// What the load tests of the smart-data page share: the web peer they ask, a
// gate that holds a reply's reading, and the process's resident memory.

#include "WebPeer.h"

#include "common/Loopback.h"
#include "common/Waits.h"

#include "connection/ConfigFile.h"
#include "platform/ExecutablePath.h"

#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QTemporaryDir>

#include <memory>

#include <chrono>
#include <condition_variable>
#include <mutex>

// Holds a reply's reading on its thread (a page's read hook calls pass()) until
// the test opens it. Only the first reader is held; later ones go on at once.
// The hold is bounded: a reader held past the limit goes on, and holding()
// then says so, so that a read wrongly made on the GUI thread fails the test
// instead of hanging it.
class ReadGate
{
public:
    static constexpr int kHoldLimitMs = 3 * kLoadedWaitMs;

    void pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_entered)
            return;
        m_entered = true;
        m_holding = true;
        m_cv.wait_for(lock, std::chrono::milliseconds(kHoldLimitMs), [this] { return m_open; });
        m_holding = false;
    }
    bool entered()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entered;
    }
    // The first reader is still held.
    bool holding()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding;
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_entered = false;
    bool m_holding = false;
    bool m_open = false;
};

// Resident memory of this process in KiB.
inline qint64 rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The web peer on the test's own host 2, named under `key` in the config.ini of a
// folder that stands for the executable's.
class LoadWebSite
{
public:
    ~LoadWebSite()
    {
        m_peer.reset();
        platform::setExecutableDirOverride(QString());
    }
    bool start(ConfigKey key, QString *error)
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("config"))) {
            *error = QStringLiteral("no folder for config.ini");
            return false;
        }
        platform::setExecutableDirOverride(m_dir.path());
        m_peer = std::make_unique<testpeer::WebPeer>(loopback::address(2));
        if (!m_peer->start(error))
            return false;
        if (!WriteConfigString(key, m_peer->host())) {
            *error = QStringLiteral("config.ini not written");
            return false;
        }
        return true;
    }
    testpeer::WebPeer &peer() { return *m_peer; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<testpeer::WebPeer> m_peer;
};
