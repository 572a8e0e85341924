/*
 * Sends one request of a cache and turns every failure into a null buffer.
 */
#include "PooledRequest.h"

#include "ReplyProblemLog.h"

#include "connection/NetworkAccessManager.h"

QByteArray PooledRequest(NetworkAccessManager &nam, const QString &server, ServiceId service,
                         const QByteArray &packet, int portType)
{
    QByteArray reply;
    if (nam.request(server, service, packet, reply, portType) == 0)
        return reply;
    // A failed request can still have left a reply header in the buffer.
    ReportOversizeReply(reply, packet);
    return QByteArray();
}
