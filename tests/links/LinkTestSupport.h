#pragma once

// Helpers shared by the tests of the pooled links: a settings folder per test,
// fake cafe servers with their tIpMgr rows, bare requests and the log file.

#include "ConfigFile.h"
#include "PacketHeader.h"
#include "platform/ExecutablePath.h"

#include "TestPeer.h"
#include "WireFormat.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace linktest {

// A folder that stands in for the executable's, with config/ made.
class SettingsDir
{
public:
    SettingsDir()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        platform::setExecutableDirOverride(m_dir.path());
    }
    ~SettingsDir() { platform::setExecutableDirOverride(QString()); }

    bool set(const QString &section, const QString &key, const QString &value)
    {
        return WriteConfigString(section, key, value);
    }
    bool setServerIp(const QString &ip) { return set(QStringLiteral("config"), QStringLiteral("serverip"), ip); }
    bool setConnectionNum(int n)
    {
        return set(QStringLiteral("vconsole"), QStringLiteral("conectionnum"), QString::number(n));
    }

    // The day's log of the connection layer, as text.
    QString logText() const
    {
        QFile file(m_dir.filePath(QStringLiteral("log/vconsole-%1.log")
                                      .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray bytes = file.readAll();
        return QTextCodec::codecForName("UTF-16LE")->toUnicode(bytes);
    }

private:
    QTemporaryDir m_dir;
};

// One fake cafe server on its own loopback address with the default ports.
inline std::unique_ptr<testpeer::TestPeer> startPeer(const QString &address)
{
    auto peer = std::make_unique<testpeer::TestPeer>(address);
    QString error;
    if (!peer->start(&error))
        qWarning("peer %s did not start: %s", qPrintable(address), qPrintable(error));
    return peer;
}

inline testpeer::IpMgrRow row(const QString &server, const QString &ip)
{
    testpeer::IpMgrRow r;
    r.server = server;
    r.ip = ip;
    r.mac = QStringLiteral("00-11-22-33-44-55");
    return r;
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

} // namespace linktest
