#include "GameMgrSql.h"

#include "connection/CLogger.h"
#include "connection/LNetWork.h"
#include "connection/PacketHeader.h"
#include "connection/ServiceTable.h"
#include "connection/SqlPacket.h"
#include "dataaccess/ReplyProblemLog.h"

#include <algorithm>
#include <cstring>

QByteArray SendGameMgrSqlTo(const QString &server, const SqlStatement &statement)
{
    if (!statement.ok()) {
        liblog::CLogger::Log(liblog::Error,
            QStringLiteral("SQL statement for the game manager not sent: %1").arg(statement.error()));
        return QByteArray();
    }
    const QByteArray request = BuildSqlRequest(statement.toString());
    // One receive buffer per thread: a refresh sends a few hundred statements,
    // and a fresh 64 KiB buffer for each cost more than its exchange's reading.
    thread_local QByteArray buffer(LNetWork::kReplyCapacity, '\0');
    // No header of an earlier reply can be taken for this one's.
    std::memset(buffer.data(), 0, PacketHeader::kSize);
    if (LNetWork::instance()->sendDb(server, int(ServiceId::VGameMgr), request.constData(), request.size(),
                                     buffer.data())
        == 0) {
        // A received reply states a length within the buffer (LNetWork checks it).
        const quint32 stated = GetU32(buffer.constData() + 4);
        return QByteArray(buffer.constData(), int(std::min<quint32>(stated, quint32(buffer.size()))));
    }
    ReportOversizeReply(buffer, request);
    return QByteArray();
}

QByteArray SendGameMgrSql(const SqlStatement &statement)
{
    return SendGameMgrSqlTo(LNetWork::instance()->serverName(), statement);
}
