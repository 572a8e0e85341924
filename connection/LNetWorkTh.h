#pragma once

#include "LThObj.h"

#include <QString>

class LNetWork;

// Rebuilds one lost entry of the socket table in the background: each pass tries
// the server's addresses once; after a good connect it stores the socket in the
// entry and pauses until the entry is lost again.
class LNetWorkTh : public LThObj
{
    Q_OBJECT
public:
    // The worker has no QObject parent: it may be made on any sending thread,
    // and its table owns and deletes it after stopping it.
    explicit LNetWorkTh(LNetWork *owner = nullptr);
    ~LNetWorkTh() override;

    void setOwner(LNetWork *owner) { m_owner = owner; }
    void setServerName(const QString &server) { m_serverName = server; }
    void setChannel(int channel) { m_channel = channel; }
    void setServiceId(int serviceId) { m_serviceId = serviceId; }

    LNetWork *owner() const { return m_owner; }
    QString serverName() const { return m_serverName; }
    int channel() const { return m_channel; }
    int serviceId() const { return m_serviceId; }

    // One reconnect attempt; false (the loop ends) when the entry can never be
    // rebuilt: no owner, no service, no such channel, or the server is no longer listed.
    bool doWork(int *first, int *second, QString *resultText) override;

protected:
    // "LNet d8 SRV": channel (d dbtport, e externtport), service and server.
    QString threadName() const override;

private:
    LNetWork *m_owner = nullptr;
    QString m_serverName;
    int m_channel = -1;
    int m_serviceId = 0;
};
