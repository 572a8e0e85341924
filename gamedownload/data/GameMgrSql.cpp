#include "GameMgrSql.h"

#include "connection/CLogger.h"
#include "connection/LNetWork.h"
#include "connection/ServiceTable.h"
#include "connection/SqlPacket.h"
#include "dataaccess/ReplyProblemLog.h"

QByteArray SendGameMgrSqlTo(const QString &server, const SqlStatement &statement)
{
    if (!statement.ok()) {
        liblog::CLogger::Log(liblog::Error,
            QStringLiteral("SQL statement for the game manager not sent: %1").arg(statement.error()));
        return QByteArray();
    }
    const QByteArray request = BuildSqlRequest(statement.toString());
    QByteArray reply(LNetWork::kReplyCapacity, '\0');
    if (LNetWork::instance()->sendDb(server, int(ServiceId::VGameMgr), request.constData(), request.size(),
                                     reply.data())
        == 0)
        return reply;
    ReportOversizeReply(reply, request);
    return QByteArray();
}

QByteArray SendGameMgrSql(const SqlStatement &statement)
{
    return SendGameMgrSqlTo(LNetWork::instance()->serverName(), statement);
}
