// The object itself and the game manager's task commands and status queries.
#include "SrcDataAccess.h"

#include "TaskReplies.h"

#include "connection/MessagePacket.h"
#include "connection/NetworkAccessManager.h"
#include "connection/PacketHeader.h"
#include "connection/SqlPacket.h"
#include "dataaccess/MessageReply.h"
#include "dataaccess/PooledRequest.h"
#include "dataaccess/SqlQueryFrame.h"
#include "vgamemgr/publicmsg.pb.h"

namespace msg = vn_msg::vgamemgr::publicmsg;

namespace {

// The message becomes the packet's body, while the command number travels in the packet header.
QByteArray commandPacket(quint32 command, const google::protobuf::MessageLite &message)
{
    return BuildMessagePacket(command, PacketHeader::kFlagDefault, message.SerializeAsString());
}

// A command's reply carries nothing but its status (and an error text).
int commandResult(const QByteArray &reply, QString &errorText)
{
    return sqlframe::Guarded("game manager command", [&] {
        // A null array means that the exchange failed, so it is sorted out before anything tries
        // to parse a status. An empty array that is not null still goes to the parser.
        if (reply.isNull())
            return sqlframe::kNoReply;
        const SqlReply status(reply);
        if (status.ok())
            return sqlframe::kOk;
        // The text is written on this path only; after success or a missing reply the caller's
        // string is as it was.
        errorText = status.errorText();
        return sqlframe::kServiceError;
    });
}

} // namespace

SrcDataAccess::SrcDataAccess()
    : m_nam(std::make_unique<NetworkAccessManager>(false, nullptr))
{
}

// Defined here because the header only forward-declares NetworkAccessManager, and unique_ptr needs
// the complete type to delete it.
SrcDataAccess::~SrcDataAccess() = default;

// The target name is asked of m_nam at each call and not stored here. Commands for another server
// can't use this method and call PooledRequest themselves.
QByteArray SrcDataAccess::request(const QByteArray &packet)
{
    return PooledRequest(*m_nam, m_nam->serverName(), ServiceId::VGameMgr, packet,
                         NetworkAccessManager::kExterntPort);
}

// Each id becomes an entry of its own with the same disk and with automatic updating on. An empty
// list is not filtered out: a request without entries is still sent.
int SrcDataAccess::addP2PDb(const QVector<quint32> &gameIds, quint32 disk, QString &errorText)
{
    msg::P2P_ADD_DB_req req;
    for (quint32 gid : gameIds) {
        auto *db = req.add_vdb();
        db->set_gid(gid);
        db->set_autoupdate(true);
        db->set_disk(disk);
    }
    return commandResult(request(commandPacket(kAddP2PDb, req)), errorText);
}

// One forceRepair value covers the whole batch, so games that need different values take separate
// calls.
int SrcDataAccess::addP2PTask(const QVector<quint32> &gameIds, bool forceRepair, QString &errorText)
{
    msg::P2P_SM_ADDTASK_req req;
    for (quint32 gid : gameIds) {
        auto *task = req.add_vaddtask();
        task->set_gid(gid);
        task->set_forcerepair(forceRepair);
    }
    return commandResult(request(commandPacket(kAddP2PTask, req)), errorText);
}

// Goes to the named server instead of through request(), and its entries carry no autoupdate
// field, unlike those of addP2PDb.
int SrcDataAccess::addUpdateDb(const QString &server, const QVector<quint32> &gameIds, quint32 disk,
                               QString &errorText)
{
    msg::UPDATE_ADD_DB_req req;
    for (quint32 gid : gameIds) {
        auto *db = req.add_vdb();
        db->set_gid(gid);
        db->set_disk(disk);
    }
    return commandResult(PooledRequest(*m_nam, server, ServiceId::VGameMgr, commandPacket(kAddUpdateDb, req),
                                       NetworkAccessManager::kExterntPort),
                         errorText);
}

// This command has no parameters, so the packet is built from the number alone, without a protobuf
// message.
int SrcDataAccess::sendUpdateCommand(QString &errorText)
{
    return commandResult(request(BuildBareRequest(kUpdateCommand)), errorText);
}

int SrcDataAccess::readP2PQueue(taskreplies::TaskQueue &queue, QString &errorText)
{
    const QByteArray reply = request(BuildBareRequest(kGetP2PTasks));
    return sqlframe::Guarded("readP2PQueue", [&] {
        msg::P2P_SM_GETALLTASK_res res;
        // QByteArray::constData() gives a valid pointer even for a null array, so null is passed
        // explicitly; otherwise a failed request would look like an empty reply.
        const auto outcome = messagereply::Read(reply.isNull() ? nullptr : reply.constData(),
                                                std::size_t(reply.size()), res, &errorText);
        if (outcome != messagereply::Outcome::Parsed)
            return messagereply::ResultCode(outcome);
        // Parsing fills the local res first, and the caller's queue is replaced as a whole only
        // once that has succeeded. A failed poll therefore leaves the previous queue in place.
        queue = taskreplies::ReadP2PQueue(res);
        return sqlframe::kOk;
    });
}

int SrcDataAccess::readUpdateQueue(const QString &server, taskreplies::TaskQueue &queue, QString &errorText)
{
    msg::UPDATE_SM_ALLTASKSTATUS_req req;
    // Unlike the P2P query, this one has to carry a message, because the detail flag is a field of
    // the request.
    req.set_bdetail(true);
    const QByteArray reply =
        PooledRequest(*m_nam, server, ServiceId::VGameMgr, commandPacket(kGetUpdateTasks, req),
                      NetworkAccessManager::kExterntPort);
    return sqlframe::Guarded("readUpdateQueue", [&] {
        msg::UPDATE_SM_ALLTASKSTATUS_res res;
        const auto outcome = messagereply::Read(reply.isNull() ? nullptr : reply.constData(),
                                                std::size_t(reply.size()), res, &errorText);
        if (outcome != messagereply::Outcome::Parsed)
            return messagereply::ResultCode(outcome);
        // As in readP2PQueue, this is reached only after a parsed reply, so a failure on one
        // server doesn't disturb the queue the caller already holds.
        queue = taskreplies::ReadUpdateQueue(res);
        return sqlframe::kOk;
    });
}
