#pragma once

#include "GuardedValue.h"
#include "RequestObjectSlot.h"

#include "ClientStatistics.h"
#include "MirrorRecord.h"
#include "ReplyPass.h"

#include <QObject>
#include <QString>

#include <map>
#include <memory>

class NetworkAccessManager;

namespace platform {
class Event;
}

// Sends the login and keeps the live data the services report about the client
// machines: the diskless statistics per client address (refreshed by the
// client-data worker every pass) and the diskless image list (loaded at login).
class DynamicManager : public QObject
{
    Q_OBJECT
public:
    static DynamicManager *instance();

    // Creates the request object when there is none; first step of a login attempt.
    void init();
    // Drops the request object (after a failed login).
    void release();

    // loginsuccess of the reply, or -3 when no valid reply came.
    int login(const QString &password);
    // At an accepted login: the image list.
    void load();
    // True when the image table was replaced.
    bool loadMirrors();

    // Asks every listed server's diskless service and swaps the new table in.
    // The loop ends early when stopEvent is signalled or null. False only when a
    // reply was malformed (nothing published then).
    bool refreshClientStatistics(platform::Event *stopEvent);
    bool clientStatistics(quint32 clientAddress, StatisticsPtr &out) const;
    bool hasClientStatistics(quint32 clientAddress) const;
    MirrorMap mirrors() const;

    // The day's maximum number of machines online, or -1 with errorText set.
    int queryMaxOnlineCount(QString &errorText);

    // Empties both tables and drops the request object.
    void resetForTest();

private:
    DynamicManager();
    ~DynamicManager() override;

    std::shared_ptr<NetworkAccessManager> requestObject() const;

    RequestObjectSlot m_nam;

    GuardedValue<StatisticsMap> m_statistics;
    // Each server's last answer: a server that cannot be asked keeps its clients'
    // last known statistics rather than turning them offline.
    using StatisticsAnswer = ServerAnswer<std::shared_ptr<const StatisticsMap>>;
    GuardedValue<std::map<QString, StatisticsAnswer>> m_statisticsByServer;
    GuardedValue<MirrorMap> m_mirrors;
};
