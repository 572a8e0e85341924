/*
 * Builds the login request and turns raw service replies into the records that DynamicManager
 * keeps. The readers share one path: a null reply is sorted out first, then messagereply::Read
 * checks the status and parses the protobuf body, and only a parsed message is copied into
 * records. The functions hold no state.
 */
#include "DynamicReplies.h"

#include "MessageReply.h"

#include "connection/MessagePacket.h"
#include "connection/PacketHeader.h"
#include "vdiskless/vdiskless.pb.h"
#include "vservice/vservice.pb.h"

#include <algorithm>

using messagereply::Outcome;

namespace dynamicreplies {

namespace {

// The null test has to be made here: constData() of a null QByteArray is not a null pointer, so
// messagereply::Read could not recognise a missing reply by itself. An empty but non-null reply
// goes on and is treated as one that is too short.
Outcome read(const QByteArray &reply, google::protobuf::MessageLite &message, QString *errorText = nullptr)
{
    if (reply.isNull())
        return Outcome::NoReply;
    return messagereply::Read(reply.constData(), std::size_t(reply.size()), message, errorText);
}

QString utf8(const std::string &text)
{
    return QString::fromStdString(text);
}

MirrorConfigRecord configRecord(const vn_msg::vdiskless::com::getallmirrorinfo_ack_mirrorinfo_mirrorconfig &c)
{
    MirrorConfigRecord r;
    r.mirrorconfigid = c.mirrorconfigid();
    r.mirrorconfigname = utf8(c.mirrorconfigname());
    r.mirrorconfigmemo = utf8(c.mirrorconfigmemo());
    r.configupdatetime = c.configupdatetime();
    r.restorenum = c.restorenum();
    r.userestorepointid = c.userestorepointid();
    // The restore points come as three parallel lists plus a stated count; the smallest of the
    // four bounds the loop, so no index passes the end of a list. With restorenum 5, three ids,
    // three times and two names, two points are kept. The record's restorenum still says 5, so
    // iterate over the lists by their own size.
    const int points = int(std::min<quint64>(
        {quint64(c.restorenum()), quint64(c.restoreid_size()), quint64(c.rstupdatetime_size()),
         quint64(c.restorename_size())}));
    for (int k = 0; k < points; ++k) {
        r.restoreids.append(c.restoreid(k));
        r.restoreupdatetimes.append(c.rstupdatetime(k));
        r.restorenames.append(utf8(c.restorename(k)));
    }
    return r;
}

} // namespace

QByteArray LoginRequest(const QString &password)
{
    vn_msg::vservice::com::loginaccount_req request;
    request.set_password(password.toStdString());
    return BuildMessagePacket(kLoginCommand, PacketHeader::kFlagSession, request.SerializeAsString());
}

int ReadLogin(const QByteArray &reply)
{
    vn_msg::vservice::com::loginaccount_ack ack;
    return read(reply, ack) == Outcome::Parsed ? ack.loginsuccess() : kNoLogin;
}

bool ReadStatistics(const QByteArray &reply, StatisticsMap &table)
{
    vn_msg::vdiskless::com::getclientstatistic_ack ack;
    // An error status or a body that does not parse is no answer.
    if (read(reply, ack) != Outcome::Parsed)
        return false;
    for (const auto &s : ack.tstatistic()) {
        auto entry = std::make_shared<tagStatistics>();
        entry->mirrorid = s.mirrorid();
        entry->configid = s.configid();
        entry->restoreid = s.restoreid();
        entry->svrip = s.svrip();
        entry->clientip = s.clientip();
        entry->onlineSeconds = ack.svrtime() - s.acceptime();
        entry->sendspeed = s.sendspeed();
        entry->recvspeed = s.recvspeed();
        entry->maxsendspeed = s.maxsendspeed();
        entry->maxrecvspeed = s.maxrecvspeed();
        entry->writedriver = s.writedriver();
        entry->totalsendbytes = s.totalsendbytes();
        entry->totalrecvbytes = s.totalrecvbytes();
        // Each entry is a new object, so holders of an older pointer keep their values. If one
        // reply lists an address twice, the later entry wins.
        table[entry->clientip] = entry;
    }
    return true;
}

bool ReadMirrors(const QByteArray &reply, MirrorMap &mirrors)
{
    vn_msg::vdiskless::com::getallmirrorinfo_ack ack;
    if (read(reply, ack) != Outcome::Parsed)
        return false;
    MirrorMap table;
    for (const auto &m : ack.tmirrorinfo()) {
        MirrorRecord r;
        r.mirrorid = m.mirrorid();
        r.mirrorname = utf8(m.mirrorname());
        r.mirrordirname = utf8(m.mirrordirname());
        r.autoupdate = m.autoupdate();
        r.updatetime = m.updatetime();
        r.mirrorsize = m.mirrorsize();
        // Not part of the reply: the port is derived from the image id.
        r.startport = GetImageStartPort(m.mirrorid());
        r.mirroros = m.mirroros();
        r.memo = utf8(m.memo());
        r.imagetype = m.imagetype();
        r.confignum = m.confignum();
        for (const auto &c : m.vmirrorconfig())
            r.configs.append(configRecord(c));
        table[r.mirrorid] = r;
    }
    // Replaces the caller's whole table, so images missing from the reply disappear.
    mirrors.swap(table);
    return true;
}

int ReadMaxOnlineCount(const QByteArray &reply, QString &errorText)
{
    vn_msg::vservice::com::querymaxonlinecount_ack ack;
    // The reader fills errorText only for a service error; the two other failures set their own
    // text.
    switch (read(reply, ack, &errorText)) {
    case Outcome::NoReply:
        errorText = QStringLiteral("执行命令失败.");
        return -1;
    case Outcome::ServiceError: return -1;
    case Outcome::Unparsed:
        errorText = QStringLiteral("执行命令失败.");
        return -1;
    // Keeps the count within int: 0x7fffffff is still returned as it is, 0x80000000 gives -1.
    default: return ack.onlinecount() < 0x80000000u ? int(ack.onlinecount()) : -1;
    }
}

} // namespace dynamicreplies
