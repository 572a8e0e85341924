#include "DemoData.h"

#include "CafeTables.h"
#include "DemoAdRadar.h"
#include "DemoGames.h"
#include "DemoLogin.h"
#include "TestPeer.h"
#include "WireFormat.h"

#include <QDateTime>

using testpeer::IpMgrRow;
using testpeer::PortKind;
using testpeer::Reply;
using testpeer::Request;
using testpeer::Service;
using testpeer::TestPeer;
namespace cafe = testpeer::cafe;

namespace {

constexpr int kMachines = 150;
constexpr int kOnline = 48;          // PC001 ... PC048
constexpr int kOfflineRecently = 84; // PC049 ... PC132; the rest offline for days
constexpr std::uint32_t kMaxOnlineCommand = 19;

QString serverName(int i)
{
    return QStringLiteral("SERVER%1").arg(i + 1);
}

QString machineName(int i)
{
    return QStringLiteral("PC%1").arg(i + 1, 3, 10, QLatin1Char('0'));
}

// Client addresses are table values only; nothing connects to them.
std::uint32_t machineAddress(int i)
{
    return testpeer::wire::ipValue(QStringLiteral("192.168.10.%1").arg(11 + i));
}

const QString kAreas[][2] = {
    {QStringLiteral("{0D5C7B2E-7E52-4C7A-9A11-2B5E3F0A1001}"), QStringLiteral("大厅")},
    {QStringLiteral("{0D5C7B2E-7E52-4C7A-9A11-2B5E3F0A1002}"), QStringLiteral("包间")},
    {QStringLiteral("{0D5C7B2E-7E52-4C7A-9A11-2B5E3F0A1003}"), QStringLiteral("电竞区")},
};

struct Hardware {
    const char *cpu;
    const char *mainboard;
    const char *video;
    const char *memory;
};

const Hardware kHardware[] = {
    {"Intel Core i5-12400F", "MSI PRO B660M-A", "NVIDIA GeForce RTX 3060", "16384"},
    {"Intel Core i7-12700F", "ASUS TUF B660M-PLUS", "NVIDIA GeForce RTX 3070", "32768"},
    {"AMD Ryzen 5 5600X", "MSI B550M MORTAR", "AMD Radeon RX 6600", "16384"},
    {"Intel Core i5-10400F", "GIGABYTE B460M DS3H", "NVIDIA GeForce GTX 1660 SUPER", "16384"},
    {"Intel Core i3-10105F", "ASRock H510M-HDV", "NVIDIA GeForce GTX 1650", "8192"},
};

qint64 offlineTime(int i, qint64 now)
{
    if (i < kOnline)
        return now - 600;
    if (i < kOnline + kOfflineRecently)
        return now - 3600 * (1 + (i * 7) % 40); // 1 to 40 hours
    return now - 86400 * (3 + (i * 5) % 18);    // 3 to 20 days
}

bool seedConsole(TestPeer &console, const QVector<TestPeer *> &peers, qint64 now, QString *error)
{
    QVector<IpMgrRow> ipRows;
    QVector<QVariantList> servers;
    for (int i = 0; i < peers.size(); ++i) {
        IpMgrRow row;
        row.server = serverName(i);
        row.ip = peers[i]->address();
        row.mac = QStringLiteral("00-16-3E-00-00-%1").arg(i + 1, 2, 16, QLatin1Char('0')).toUpper();
        ipRows.append(row);
        servers.append({serverName(i), i == 0 ? 0 : 1, QStringLiteral("Intel Xeon E5-2680 v4"),
                        QStringLiteral("Supermicro X10DRi"), QStringLiteral("Intel X540-T2"), 10000, 65536,
                        QStringLiteral("Windows Server 2016"), 64, QStringLiteral("3.1.0.7"), now - 86400 * (i + 2)});
    }
    if (!console.seedIpMgr(ipRows, error))
        return false;
    const int management = int(Service::Management);
    if (!cafe::insertRows(console, management, QStringLiteral("tServer"),
                          {"SERVER", "loadbalance", "cpu", "mainboard", "netcard", "netspeed", "memory", "osver",
                           "osbit", "softversion", "laststarttime"},
                          servers, error))
        return false;

    QVector<QVariantList> areas;
    for (const auto &area : kAreas)
        areas.append({area[0], area[1]});
    if (!cafe::insertRows(console, management, QStringLiteral("tPcArea"), {"AID", "name"}, areas, error))
        return false;

    QVector<QVariantList> clients;
    QVector<QVariantList> hardware;
    for (int i = 0; i < kMachines; ++i) {
        QVariantList client = cafe::clientRow(machineName(i), std::uint32_t(offlineTime(i, now)));
        client[1] = kAreas[i % 3][0];
        client[3] = i < kOnline ? 1 : 0;
        clients.append(client);
        const Hardware &h = kHardware[i % 5];
        QVariantList row = cafe::hardwareRow(machineName(i), QString::fromUtf8(h.cpu));
        row[4] = QString::fromUtf8(h.mainboard);
        row[5] = QString::fromUtf8(h.memory);
        row[7] = QString::fromUtf8(h.video);
        row[11] = now - 86400 * (i % 30);
        hardware.append(row);
    }
    if (!cafe::addClients(console, clients, error) || !cafe::addHardware(console, hardware, error))
        return false;

    // A few machines report changed hardware.
    QVector<QVariantList> changes;
    for (int i : {3, 17, 88, 140}) {
        changes.append({machineName(i), QString::fromUtf8(kHardware[(i + 1) % 5].cpu), QString(), QStringLiteral("32768"),
                        QString(), QString::fromUtf8(kHardware[(i + 2) % 5].video), QString(), QString(),
                        now - 3600 * i});
    }
    if (!cafe::insertRows(console, management, QStringLiteral("tPcHdInfoChange"),
                          {"MACHINE", "cpu", "mainboard", "memory", "disk", "video", "netcard", "camera", "modifytime"},
                          changes, error))
        return false;

    if (!cafe::insertRows(console, management, QStringLiteral("tOption"), {"name", "value"},
                          {{QStringLiteral("userid"), QStringLiteral("BL-DEMO-0001")},
                           {QStringLiteral("barname"), QStringLiteral("柏岭示范网吧")},
                           {QStringLiteral("allowremote"), QStringLiteral("1")}},
                          error))
        return false;

    // The diskless service knows every machine by address.
    QVector<QVariantList> diskless;
    for (int i = 0; i < kMachines; ++i) {
        diskless.append({machineName(i), QStringLiteral("00-E0-4C-68-%1-%2")
                                             .arg((i >> 8) & 0xff, 2, 16, QLatin1Char('0'))
                                             .arg(i & 0xff, 2, 16, QLatin1Char('0'))
                                             .toUpper(),
                         qlonglong(machineAddress(i))});
    }
    if (!cafe::insertRows(console, int(Service::Diskless), QStringLiteral("tClient"), {"MACHINE", "mac", "ip"},
                          diskless, error))
        return false;

    if (!seedDemoAdRadar(console, now, error))
        return false;

    return true;
}

// Each server reports its share of the online machines, both as live diskless
// connections and as machines online in the management service.
void serveLiveData(const QVector<TestPeer *> &peers, qint64 now)
{
    for (int s = 0; s < peers.size(); ++s) {
        QVector<cafe::LiveConnection> connections;
        QVector<cafe::OnlineMachine> online;
        for (int i = s; i < kOnline; i += peers.size()) {
            cafe::LiveConnection c;
            c.svrip = peers[s]->addressValue();
            c.clientip = machineAddress(i);
            c.acceptime = std::uint32_t(now - 300 * (i + 1));
            c.sendspeed = 1024 * (40 + i % 17);
            c.recvspeed = 1024 * (3 + i % 5);
            c.maxsendspeed = c.sendspeed * 4;
            c.maxrecvspeed = c.recvspeed * 3;
            c.totalsendbytes = std::uint64_t(c.sendspeed) * 3600;
            c.totalrecvbytes = std::uint64_t(c.recvspeed) * 3600;
            c.mirrorid = 1;
            c.configid = 1;
            connections.append(c);
            online.append({machineName(i), 1, std::uint32_t(now - 300 * (i + 1))});
        }
        cafe::serveStatistics(*peers[s], std::uint32_t(now), connections);
        cafe::serveOnlineMachines(*peers[s], online);
    }
}

} // namespace

QString demoPassword()
{
    return QStringLiteral("demo1234");
}

bool seedDemoData(const QVector<TestPeer *> &peers, QString *error)
{
    if (peers.isEmpty())
        return true;
    for (TestPeer *peer : peers) {
        if (!cafe::createTables(*peer, error))
            return false;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (!seedConsole(*peers[0], peers, now, error))
        return false;
    serveLiveData(peers, now);
    serveDemoLogin(*peers[0], demoPassword());
    if (!seedDemoGames(peers, error))
        return false;

    // The day's highest count of machines online (querymaxonlinecount_ack.onlinecount).
    QByteArray maxOnline;
    maxOnline.append(char(1 << 3));
    maxOnline.append(char(kOnline + 13));
    peers[0]->setHandler(Service::Management, PortKind::Extern, kMaxOnlineCommand,
                         [maxOnline](const Request &) { return Reply::message(maxOnline); });
    return true;
}
