#pragma once

#include "GuardedValue.h"
#include "RequestObjectSlot.h"

#include "DbServiceRecords.h"
#include "ReplyPass.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>

class NetworkAccessManager;
class SqlStatement;

namespace platform {
class Event;
}

// The cache of what the console server's management service knows: areas,
// clients, hardware, server addresses and options (loaded once at login), and
// the machines every server reports online (refreshed by the client-data worker).
class DbServiceManager : public QObject
{
    Q_OBJECT
public:
    static DbServiceManager *instance();

    // Loads the five login tables in order; the result of the option load.
    bool load();

    // The cached value of name, or defaultValue.
    void option(const QString &name, QString &value, const QString &defaultValue) const;
    bool isOnline(const QString &machine) const;

    // Rebuilds the online table from every listed server; the loop ends early
    // when stopEvent is signalled or null. False only when a reply was malformed
    // (the table is then kept).
    bool refreshOnlineMachines(platform::Event *stopEvent);

    // Copies of the tables.
    QList<AreaRecord> areas() const;
    ServiceClientMap clients() const;
    PcHdInfoMap hardware() const;
    QVector<ServerAddressRecord> serverAddresses() const;
    OptionMap options() const;
    OnlineMap onlineMachines() const;

    // Empties every table and drops the request object.
    void resetForTest();

private:
    DbServiceManager();
    ~DbServiceManager() override;

    // The reply of an SQL text to the console server's service, or a null buffer.
    QByteArray execSql(const SqlStatement &statement, int service);
    bool loadAreas();
    bool loadClients();
    int loadClientPage(ServiceClientMap &clients, quint32 page, QString &errorText);
    bool hardwareCount(quint32 &count);
    bool loadHardware();
    int loadHardwarePage(int limit, int offset, PcHdInfoMap &hardware);
    bool loadServerAddresses();
    bool loadOptions();
    std::shared_ptr<NetworkAccessManager> requestObject() const;

    RequestObjectSlot m_nam;

    // One lock each; none is taken while another is held.
    GuardedValue<QList<AreaRecord>> m_areas;
    GuardedValue<ServiceClientMap> m_clients;
    GuardedValue<PcHdInfoMap> m_hardware;
    GuardedValue<OnlineMap> m_online;
    // Each server's last answer: a server that cannot be asked keeps its machines'
    // last known state rather than turning them offline.
    using OnlineAnswer = ServerAnswer<OnlineMap>;
    GuardedValue<std::map<QString, OnlineAnswer>> m_onlineByServer;
    GuardedValue<QVector<ServerAddressRecord>> m_addresses;
    GuardedValue<OptionMap> m_options;
};
