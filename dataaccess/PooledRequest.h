#pragma once

#include "connection/ServiceTable.h"

#include <QByteArray>
#include <QString>

class NetworkAccessManager;

// One request of a cache over the pooled links (portType 0 externtport,
// 1 dbtport): the reply buffer when the request returned 0, else a null buffer.
QByteArray PooledRequest(NetworkAccessManager &nam, const QString &server, ServiceId service,
                         const QByteArray &packet, int portType);
