/*
 * Seeds the peers of the demo cafe in two passes. seedDemoData checks the sizes, creates the
 * tables on each peer, and fills one DemoCafe that the steps receive as their shared, read-only
 * view. The table steps then run in order and stop at the first failure; the rows of earlier steps
 * stay in place. Only when all of them have succeeded are the message answers and the login set
 * up.
 */
#include "DemoData.h"

#include "DemoAdRadar.h"
#include "DemoGames.h"
#include "DemoLogin.h"
#include "DemoMessages.h"

#include "testpeer/CafeTables.h"
#include "testpeer/TestPeer.h"

#include <QDateTime>

using testpeer::IpMgrRow;
using testpeer::Service;
using testpeer::TestPeer;
namespace cafe = testpeer::cafe;

namespace {

const int kManagement = int(Service::Management);

// The first text is the key that ties tPcArea to the client rows: seedAreas writes it as AID,
// seedClients puts the same text into each machine's row.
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

// seedClients picks an entry by index modulo a literal 5, and one of kAreas modulo 3. Change those
// numbers together with the tables: a shorter table would be read past its end, a longer one would
// leave entries unused.
const Hardware kHardware[] = {
    {"Intel Core i5-12400F", "MSI PRO B660M-A", "NVIDIA GeForce RTX 3060", "16384"},
    {"Intel Core i7-12700F", "ASUS TUF B660M-PLUS", "NVIDIA GeForce RTX 3070", "32768"},
    {"AMD Ryzen 5 5600X", "MSI B550M MORTAR", "AMD Radeon RX 6600", "16384"},
    {"Intel Core i5-10400F", "GIGABYTE B460M DS3H", "NVIDIA GeForce GTX 1660 SUPER", "16384"},
    {"Intel Core i3-10105F", "ASRock H510M-HDV", "NVIDIA GeForce GTX 1650", "8192"},
};

} // namespace

namespace demodata {

bool seedServers(const DemoCafe &demo, QString *error)
{
    QVector<IpMgrRow> ipRows;
    QVector<QVariantList> servers;
    for (int i = 0; i < demo.peers.size(); ++i) {
        IpMgrRow row;
        row.server = DemoCafe::serverName(i);
        // The peer's own address, unlike the client machines' addresses, which are computed table
        // values.
        row.ip = demo.peers[i]->address();
        row.mac = QStringLiteral("00-16-3E-00-00-%1").arg(i + 1, 2, 16, QLatin1Char('0')).toUpper();
        ipRows.append(row);
        servers.append({DemoCafe::serverName(i), i == 0 ? 0 : 1, QStringLiteral("Intel Xeon E5-2680 v4"),
                        QStringLiteral("Supermicro X10DRi"), QStringLiteral("Intel X540-T2"), 10000, 65536,
                        QStringLiteral("Windows Server 2016"), 64, QStringLiteral("3.1.0.7"),
                        demo.now - 86400 * (i + 2)});
    }
    // tServer is written only after the address rows went in, since && stops at the first failure.
    // Both lists use the same server names, so their rows can be matched.
    return demo.console().seedIpMgr(ipRows, error)
           && cafe::insertRows(demo.console(), kManagement, QStringLiteral("tServer"),
                               {"SERVER", "loadbalance", "cpu", "mainboard", "netcard", "netspeed", "memory", "osver",
                                "osbit", "softversion", "laststarttime"},
                               servers, error);
}

bool seedAreas(const DemoCafe &demo, QString *error)
{
    QVector<QVariantList> areas;
    for (const auto &area : kAreas)
        areas.append({area[0], area[1]});
    return cafe::insertRows(demo.console(), kManagement, QStringLiteral("tPcArea"), {"AID", "name"}, areas, error);
}

bool seedClients(const DemoCafe &demo, QString *error)
{
    QVector<QVariantList> clients;
    QVector<QVariantList> hardware;
    for (int i = 0; i < demo.machines; ++i) {
        // clientRow and hardwareRow give complete rows, and the numbered cells below overwrite
        // single columns by position, so the indexes must follow the column order of those
        // helpers. Machine 7 (PC008), for example, gets area 7 % 3 = 1 and hardware 7 % 5 = 2, the
        // Ryzen entry.
        QVariantList client = cafe::clientRow(DemoCafe::machineName(i), std::uint32_t(demo.offlineTime(i)));
        client[1] = kAreas[i % 3][0];
        client[3] = demo.isOnline(i) ? 1 : 0;
        clients.append(client);
        const Hardware &h = kHardware[i % 5];
        QVariantList row = cafe::hardwareRow(DemoCafe::machineName(i), QString::fromUtf8(h.cpu));
        row[4] = QString::fromUtf8(h.mainboard);
        row[5] = QString::fromUtf8(h.memory);
        row[7] = QString::fromUtf8(h.video);
        row[11] = demo.now - 86400 * (i % 30);
        hardware.append(row);
    }
    if (!cafe::addClients(demo.console(), clients, error) || !cafe::addHardware(demo.console(), hardware, error))
        return false;

    // A few machines report changed hardware.
    QVector<QVariantList> changes;
    // Indexes beyond the cafe's size are skipped: with 100 machines, 140 drops out. The processor
    // comes from the next hardware entry and the video card from the one after, so both differ
    // from the machine's own row. Machine 3 owns entry 3 and reports the processor of entry 4 and
    // the video card of entry 0, three hours ago.
    for (int i : {3, 17, 88, 140}) {
        if (i >= demo.machines)
            continue;
        changes.append({DemoCafe::machineName(i), QString::fromUtf8(kHardware[(i + 1) % 5].cpu), QString(),
                        QStringLiteral("32768"), QString(), QString::fromUtf8(kHardware[(i + 2) % 5].video), QString(),
                        QString(), demo.now - 3600 * i});
    }
    return cafe::insertRows(demo.console(), kManagement, QStringLiteral("tPcHdInfoChange"),
                            {"MACHINE", "cpu", "mainboard", "memory", "disk", "video", "netcard", "camera",
                             "modifytime"},
                            changes, error);
}

bool seedOptions(const DemoCafe &demo, QString *error)
{
    return cafe::insertRows(demo.console(), kManagement, QStringLiteral("tOption"), {"name", "value"},
                            {{QStringLiteral("userid"), QStringLiteral("BL-DEMO-0001")},
                             {QStringLiteral("barname"), QStringLiteral("柏岭示范网吧")},
                             {QStringLiteral("allowremote"), QStringLiteral("1")}},
                            error);
}

bool seedDiskless(const DemoCafe &demo, QString *error)
{
    // The diskless service knows every machine by address, booting one of the
    // demo images (see serveImages) in its first configuration.
    QVector<QVariantList> diskless;
    for (int i = 0; i < demo.machines; ++i) {
        // Images alternate: PC001 gets image 1, PC002 image 2. The address is widened to 64 bits
        // because a last octet of 128 or more sits in the highest byte and would turn a signed
        // 32-bit number negative.
        diskless.append({DemoCafe::machineName(i), DemoCafe::machineMac(i), qlonglong(DemoCafe::machineAddress(i)),
                         1 + i % 2, 1});
    }
    return cafe::insertRows(demo.console(), int(Service::Diskless), QStringLiteral("tClient"),
                            {"MACHINE", "mac", "ip", "imageid0", "configid0"}, diskless, error);
}

} // namespace demodata

QString demoPassword()
{
    return QStringLiteral("demo1234");
}

bool seedDemoData(const QVector<TestPeer *> &peers, int machines, int games, QString *error,
                  const std::function<std::int64_t()> &queueClockMs)
{
    // The sizes are checked before the peers, so a number out of range fails even with an empty
    // peer list.
    if (machines < 1 || machines > DemoCafe::kMaxMachines) {
        if (error)
            *error = QStringLiteral("%1 machines: the demo cafe holds 1 to %2").arg(machines).arg(DemoCafe::kMaxMachines);
        return false;
    }
    if (games < DemoCafe::kDefaultGames || games > DemoCafe::kMaxGames) {
        if (error)
            *error = QStringLiteral("%1 games: the demo cafe lists %2 to %3")
                         .arg(games)
                         .arg(DemoCafe::kDefaultGames)
                         .arg(DemoCafe::kMaxGames);
        return false;
    }
    if (peers.isEmpty())
        return true;
    // Comes before the steps, which insert into these tables.
    for (TestPeer *peer : peers) {
        if (!cafe::createTables(*peer, error))
            return false;
    }
    DemoCafe demo;
    demo.peers = peers;
    demo.machines = machines;
    demo.games = games;
    // Read once, so that the steps using demo.now count back from the same moment; seedDemoGames
    // reads the clock itself.
    demo.now = QDateTime::currentSecsSinceEpoch();
    demo.queueClockMs = queueClockMs;

    using Step = bool (*)(const DemoCafe &, QString *);
    // A new table step needs the signature of Step. The two lambdas adapt functions with other
    // parameters; they capture nothing, which is what lets them convert to plain function
    // pointers.
    const Step tables[] = {
        demodata::seedServers,
        demodata::seedAreas,
        demodata::seedClients,
        demodata::seedOptions,
        demodata::seedDiskless,
        [](const DemoCafe &d, QString *e) { return seedDemoAdRadar(d.console(), d.now, e); },
        // The resource centre, the servers' disks among it (DemoGames.h).
        [](const DemoCafe &d, QString *e) { return seedDemoGames(d.peers, d.games, e, d.queueClockMs); },
    };
    for (Step step : tables) {
        if (!step(demo, error))
            return false;
    }

    using Answer = void (*)(const DemoCafe &);
    const Answer answers[] = {
        demodata::serveLiveData,
        demodata::serveImages,
        demodata::serveMaxOnline,
    };
    for (Answer serve : answers)
        serve(demo);
    serveDemoLogin(demo.console(), demoPassword());
    return true;
}

bool seedDemoData(const QVector<TestPeer *> &peers, int machines, QString *error,
                  const std::function<std::int64_t()> &queueClockMs)
{
    return seedDemoData(peers, machines, DemoCafe::kDefaultGames, error, queueClockMs);
}

bool seedDemoData(const QVector<TestPeer *> &peers, QString *error)
{
    return seedDemoData(peers, DemoCafe::kDefaultMachines, error);
}
