#pragma once

// A cafe of test peers on loopback addresses: a temporary executable folder
// whose config.ini names the first peer as the console server, the cafe's tables
// on every peer, and tServer / tIpMgr on the console listing every peer as a
// server srv1, srv2, ... Header-only: a test that uses it links bltestpeer and
// blconnection.

#include "common/TempSettings.h"

#include "CafeTables.h"
#include "TestPeer.h"

#include <QStringList>

#include <memory>
#include <vector>

class CafeFixture
{
public:
    // ConsoleNamed: config/config.ini names the first peer. NoSettings: the
    // folder has no config/ yet (the program under test writes its own).
    enum class Settings { ConsoleNamed, NoSettings };

    ~CafeFixture() { tearDown(); }

    bool setUp(const QStringList &addresses, QString *error, Settings settings = Settings::ConsoleNamed)
    {
        tearDown();
        m_settings = std::make_unique<TempSettings>(settings == Settings::ConsoleNamed
                                                        ? TempSettings::ConfigFolder::Made
                                                        : TempSettings::ConfigFolder::Missing);
        if (!m_settings->isValid())
            return fail(error, QStringLiteral("no temporary folder"));
        if (settings == Settings::ConsoleNamed && !m_settings->setServerIp(addresses.value(0)))
            return fail(error, QStringLiteral("config.ini not written"));
        QVector<testpeer::IpMgrRow> rows;
        QString servers = QStringLiteral("begin;");
        for (int i = 0; i < addresses.size(); ++i) {
            m_peers.push_back(std::make_unique<testpeer::TestPeer>(addresses[i]));
            if (!testpeer::cafe::createTables(*m_peers.back(), error) || !m_peers.back()->start(error))
                return false;
            testpeer::IpMgrRow row;
            row.server = serverName(i);
            row.ip = addresses[i];
            row.mac = QStringLiteral("00-16-3E-00-00-%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            rows.append(row);
            servers += QStringLiteral("insert into tServer values ('%1', %2, 'Xeon E5', 'X99', 'I350', 1000, "
                                      "32768, 'Windows Server 2016', 64, '2.1.0', 1700000000);")
                           .arg(serverName(i))
                           .arg(i % 2);
        }
        servers += QStringLiteral("commit;");
        return console().seedIpMgr(rows, error) && console().exec(testpeer::Service::Management, servers, error);
    }

    void tearDown()
    {
        m_peers.clear();
        m_settings.reset();
    }

    // The servers go quiet; the settings folder stays for threads still reading it.
    void stopPeers()
    {
        for (auto &peer : m_peers)
            peer->stop();
    }

    static QString serverName(int i) { return QStringLiteral("srv%1").arg(i + 1); }
    testpeer::TestPeer &console() { return *m_peers.front(); }
    const testpeer::TestPeer &console() const { return *m_peers.front(); }
    testpeer::TestPeer &peer(int i) { return *m_peers.at(std::size_t(i)); }
    int size() const { return int(m_peers.size()); }
    QString folder() const { return m_settings ? m_settings->path() : QString(); }

    // The SQL texts the peer received on a service's dbtport, in order.
    static QStringList statements(testpeer::TestPeer &peer, testpeer::Service service)
    {
        QStringList texts;
        const QVector<testpeer::Request> log = peer.requests();
        for (const testpeer::Request &r : log) {
            if (r.command == 0x102 && r.portId.service == service && r.portId.kind == testpeer::PortKind::Db)
                texts.append(r.sql);
        }
        return texts;
    }

private:
    static bool fail(QString *error, const QString &text)
    {
        if (error)
            *error = text;
        return false;
    }

    std::unique_ptr<TempSettings> m_settings;
    std::vector<std::unique_ptr<testpeer::TestPeer>> m_peers;
};
