/*
 * Sends SQL statements and ready-made packets through the shared LNetWork and hands back the full
 * reply buffer or null. SQL passes through sendSql, which refuses a statement that is not ok and
 * frames the others; the message senders call exchange directly. A null result therefore means
 * either a refused statement or a failed exchange, and both cases are logged or checked for an
 * oversized reply first.
 */
#include "ServiceSenders.h"

#include "ReplyProblemLog.h"

#include "connection/CLogger.h"
#include "connection/LNetWork.h"
#include "connection/ServiceTable.h"
#include "connection/SqlPacket.h"

namespace {

// The request goes out on the socket table's dbtport or externtport channel;
// the reply buffer comes back zero-filled behind the reply, or null.
QByteArray exchange(bool db, const QString &server, ServiceId service, const QByteArray &request,
                    bool *oversize = nullptr)
{
    LNetWork *net = LNetWork::instance();
    // The send calls get a bare pointer without a capacity, so the buffer has its full size before
    // they run.
    QByteArray reply(kReplyBufferSize, '\0');
    const int result = db ? net->sendDb(server, int(service), request.constData(), request.size(), reply.data())
                          : net->sendExt(server, int(service), request.constData(), request.size(), reply.data());
    if (result == 0)
        return reply;
    // This has to be settled here: the caller gets a null buffer and can no longer see the header.
    if (oversize)
        *oversize = IsOversizeReply(reply);
    ReportOversizeReply(reply, request);
    return QByteArray();
}

QByteArray sendSql(ServiceId service, const SqlStatement &statement, bool *oversize = nullptr)
{
    // A refused statement never reaches exchange, and exchange writes the flag only on failure, so
    // without this the caller could read an old value.
    if (oversize)
        *oversize = false;
    if (!statement.ok()) {
        liblog::CLogger::Log(liblog::Error,
                             QStringLiteral("SQL statement not sent: %1").arg(statement.error()));
        return QByteArray();
    }
    return exchange(true, LNetWork::instance()->serverName(), service, BuildSqlRequest(statement.toString()),
                    oversize);
}

} // namespace

QByteArray SendServiceSql(const SqlStatement &statement)
{
    return sendSql(ServiceId::VService, statement);
}

QByteArray SendSafeCenterSql(const SqlStatement &statement, bool *oversize)
{
    return sendSql(ServiceId::VSafeCenter, statement, oversize);
}

QByteArray SendServiceMessage(const QByteArray &packet)
{
    return exchange(false, LNetWork::instance()->serverName(), ServiceId::VService, packet);
}

QByteArray SendServiceMessageTo(const QString &server, const QByteArray &packet)
{
    return exchange(false, server, ServiceId::VService, packet);
}
