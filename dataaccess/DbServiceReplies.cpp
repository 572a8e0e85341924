/*
 * Holds the SQL texts for the management tables and turns the replies into records. The SQL
 * readers walk a reply row by row through ReadRows and take the cells in the order of the select,
 * so a statement and its reader must change together. ReadOnlineMachines differs: it parses a
 * protobuf message. Nothing here sends a request or takes a lock; the caller passes the reply in
 * and owns the container that is filled.
 */
#include "DbServiceReplies.h"

#include "MessageReply.h"
#include "SqlQueryFrame.h"
#include "TextPool.h"

#include "connection/PacketReader.h"
#include "platform/IPv4.h"
#include "vservice/vservice.pb.h"

using namespace sqlframe;

namespace dbservicereplies {

const char kReservedAreaId[] = "{3907BA13-3F08-4B07-BFC9-20759CF80BB9}";
const char kAreaSelect[] = "select AID,name from tPcArea";
const char kClientCount[] = "select count(*) from tClient";
const char kHardwareCount[] = "select count(*) from tPcHdInfo";
// The join gives one row per address: a server with two tIpMgr rows appears twice, and one without
// any does not appear.
const char kAddressSelect[] = "SELECT tServer.[server],tIpMgr.[ip],tServer.[loadbalance],tIpMgr.enabled "
                              "FROM tServer, tIpMgr WHERE tServer.server = tIpMgr.server";
const char kOptionSelect[] = "select [name],[value] from tOption";

SqlStatement ClientPageStatement(quint32 page)
{
    return PageStatement("select MACHINE,AID,clientver,onlineat,offlinetime from tClient ", page);
}

SqlStatement HardwarePageStatement(int limit, int offset)
{
    SqlStatement s("select machine,os,osbit,cpu,mainboard,memory,disk,video,netcard,netspeed,camera,updatetime "
                   "from tPcHdInfo limit ");
    // Limit 50 and offset 100 end the text with "limit 50 offset 100". The spaces inside the text
    // pieces keep the words and numbers apart.
    s.number(limit).text(" offset ").number(offset);
    return s;
}

int ReadAreas(const QByteArray &reply, const std::function<void(const AreaRecord &)> &append)
{
    return ReadRows(reply, nullptr, [&](SqlReply &row) {
        AreaRecord area;
        area.AID = row.readText();
        area.name = row.readText();
        // Tested after both cells are read: leaving the row early would make the next row start at
        // this one's name.
        if (area.AID.compare(QLatin1String(kReservedAreaId), Qt::CaseInsensitive) != 0)
            append(area);
    });
}

int ReadClientPage(const QByteArray &reply, ServiceClientMap &clients, QString &errorText)
{
    return ReadRows(reply, &errorText, [&](SqlReply &row) {
        // A new object for each row, filled here and then stored as a pointer to const, so copies
        // of the map can share it without seeing it change.
        auto client = std::make_shared<tServiceClient>();
        client->MACHINE = row.readText(PacketReader::kServerNameLimit);
        client->AID = row.readText();
        client->clientver = row.readText();
        client->onlineat = row.readU32();
        client->offlinetime = row.readU32();
        clients.insert(client->MACHINE, client);
    });
}

int ReadHardwarePage(const QByteArray &reply, PcHdInfoMap &hardware)
{
    return ReadRows(reply, nullptr, [&](SqlReply &row) {
        auto hw = std::make_shared<tPcHdInfo>();
        hw->machine = row.readText();
        hw->os = textpool::shared(row.readText());
        hw->osbit = row.readU32();
        hw->cpu = textpool::shared(row.readText());
        hw->mainboard = textpool::shared(row.readText());
        // Kept as the text the service sent; no number is made of it here, unlike in
        // clientqueries::ReadHardwarePage.
        hw->memory = textpool::shared(row.readText());
        hw->disk = textpool::shared(row.readText());
        hw->video = textpool::shared(row.readText());
        hw->netcard = textpool::shared(row.readText());
        hw->netspeed = row.readU32();
        hw->camera = textpool::shared(row.readText());
        hw->updatetime = row.readU32();
        hardware.insert(hw->machine, hw);
    });
}

int ReadAddresses(const QByteArray &reply, QVector<ServerAddressRecord> &addresses)
{
    return ReadRows(reply, nullptr, [&](SqlReply &row) {
        ServerAddressRecord a;
        a.server = row.readText(PacketReader::kServerNameLimit);
        a.ip = row.readU32();
        a.loadbalance = row.readU32();
        a.enabled = row.readU32();
        a.ipText = platform::formatIPv4(a.ip, platform::ZeroAddress::Empty);
        addresses.append(a);
    });
}

int ReadOptions(const QByteArray &reply, OptionMap &options, std::size_t valueLimit)
{
    return ReadRows(reply, nullptr, [&](SqlReply &row) {
        // Name and value are read in separate statements because C++ does not fix the order in
        // which function arguments are evaluated; inside the emplace call the two cells could be
        // swapped.
        QString name = row.readText();
        QString value = row.readText(valueLimit);
        // emplace leaves an existing name alone, whereas the insert calls of the other readers let
        // the later row win.
        options.emplace(std::move(name), std::move(value));
    });
}

bool ReadOnlineMachines(const QByteArray &reply, OnlineMap &table)
{
    if (reply.isNull())
        return false;
    vn_msg::vservice::com::queryonlinemachine_ack ack;
    // An error status or a body that does not parse is no list of machines.
    if (messagereply::Read(reply.constData(), std::size_t(reply.size()), ack) != messagereply::Outcome::Parsed)
        return false;
    for (const auto &c : ack.vtclient()) {
        auto online = std::make_shared<tagClientOnline>();
        online->machine = QString::fromStdString(c.machine());
        online->modeflag = c.modeflag();
        online->onlinetime = c.onlinetime();
        table.insert(online->machine, online);
    }
    // A parsed answer without machines is also true: the server was asked and has none online,
    // which the caller must tell from a server that gave no answer.
    return true;
}

} // namespace dbservicereplies
