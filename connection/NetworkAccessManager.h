#pragma once

#include "ServerList.h"
#include "ServiceTable.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <mutex>

// What the caches, data objects and worker passes send their requests through:
// one prepared packet to one service of one cafe server over the pooled links,
// synchronously on the calling thread. It also names the console server and hands
// out copies of the server list. request() and getServerList() keep no state and
// may run on any thread; serverName() guards its cached name.
class NetworkAccessManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kReplySize = 65536;
    static constexpr int kExterntPort = 0; // `type` of request()
    static constexpr int kDbtPort = 1;

    explicit NetworkAccessManager(bool worker = false, QObject *parent = nullptr);
    ~NetworkAccessManager() override;

    // reply becomes 65536 zero bytes first, on every call, then holds the reply
    // packet from byte 0 (length at 4, status at 20, body from 40).
    // type 0: the service's externtport link, 1: its dbtport link.
    // 0 the reply echoes the request (its status is the caller's); -1 type unknown,
    // no link or no live connection; -2 the exchange failed or the reply does not echo.
    int request(const QString &server, quint8 serverType, const char *packet, int length,
                QByteArray &reply, int type);
    int request(const QString &server, quint8 serverType, const QByteArray &packet,
                QByteArray &reply, int type);
    int request(const QString &server, ServiceId serverType, const QByteArray &packet,
                QByteArray &reply, int type)
    {
        return request(server, quint8(serverType), packet, reply, type);
    }

    // The name of the listed server one of whose addresses is the setting serverip
    // as dotted text (the last such server by name); empty when none. Kept once found.
    QString serverName();

    // Replaces list with a copy of the pooled links' server list.
    void getServerList(ServerList &list);

private:
    std::mutex m_nameLock;
    QString m_serverName;
};

// Makes a new object in *slot and returns slot; a worker pass pairs it with
// DeleteNetworkAccessManager on the same slot.
NetworkAccessManager **CreateNetworkAccessManager(NetworkAccessManager **slot);
// Deletes the object in *slot, if any, and empties the slot.
void DeleteNetworkAccessManager(NetworkAccessManager **slot);
