#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <cstdint>

namespace testpeer {

class TestPeer;

// The cafe's tables in a peer's databases, and the live data that its services
// report as messages. The messages are encoded here by hand, apart from the
// client's generated classes, so that a wrong field number shows up.
namespace cafe {

// Creates the tables of the management service (tClient, tPcHdInfo,
// tPcHdInfoChange, tServer, tIpMgr, tDiskMgr, tCache, tPcArea, tOption), of the
// diskless service (tClient, tOption) and of the security centre (tAdRadarLog).
bool createTables(TestPeer &peer, QString *error = nullptr);

// Inserts rows in one transaction; texts become quoted literals, numbers digits.
bool insertRows(TestPeer &peer, int service, const QString &table, const QStringList &columns,
                const QVector<QVariantList> &rows, QString *error = nullptr);

// The management service's client: MACHINE, AID, clientver, onlineat, menuclick, offlinetime.
QVariantList clientRow(const QString &machine, std::uint32_t offlinetime = 0);
bool addClients(TestPeer &peer, const QVector<QVariantList> &rows, QString *error = nullptr);
// tPcHdInfo: MACHINE, os, osbit, cpu, mainboard, memory, disk, video, netcard, netspeed, camera, updatetime.
QVariantList hardwareRow(const QString &machine, const QString &cpu = QStringLiteral("i5-12400F"));
bool addHardware(TestPeer &peer, const QVector<QVariantList> &rows, QString *error = nullptr);
// The diskless service's client: MACHINE, mac, ip (inet_addr form); the other 39 columns 0.
bool addDisklessClient(TestPeer &peer, const QString &machine, std::uint32_t ip, QString *error = nullptr);

// One live diskless connection (getclientstatistic_ack.statistic).
struct LiveConnection {
    std::uint32_t svrip = 0;
    std::uint32_t clientip = 0;
    std::uint32_t acceptime = 0;
    std::uint32_t sendspeed = 0;
    std::uint32_t recvspeed = 0;
    std::uint32_t maxsendspeed = 0;
    std::uint32_t maxrecvspeed = 0;
    std::uint64_t totalsendbytes = 0;
    std::uint64_t totalrecvbytes = 0;
    std::uint32_t mirrorid = 0;
    std::uint32_t configid = 0;
    std::uint32_t restoreid = 0;
    std::uint32_t writedriver = 0;
};

// One machine online (queryonlinemachine_ack.tclient).
struct OnlineMachine {
    QString machine;
    std::uint32_t modeflag = 0;
    std::uint32_t onlinetime = 0;
};

QByteArray statisticsMessage(std::uint32_t svrtime, const QVector<LiveConnection> &connections);
QByteArray onlineMachinesMessage(const QVector<OnlineMachine> &machines);

// Handlers: command 14 on the diskless service's externtport, command 16 on the
// management service's externtport.
void serveStatistics(TestPeer &peer, std::uint32_t svrtime, const QVector<LiveConnection> &connections);
void serveOnlineMachines(TestPeer &peer, const QVector<OnlineMachine> &machines);

} // namespace cafe
} // namespace testpeer
