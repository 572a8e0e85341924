/*
 * Builds made-up answers for the demo cafe's binary requests and registers them on its peers. Live
 * connections and online machines are dealt out over all servers, while the image list and the
 * peak count go to the console alone. The image list and the peak count are serialized once, when
 * their handlers are set, and repeated unchanged for each request. Times are counted back from the
 * cafe's fixed `now`, so the areas agree with one another.
 */
#include "DemoMessages.h"

#include "testpeer/CafeTables.h"
#include "testpeer/PeerMessages.h"
#include "testpeer/TestPeer.h"

#include "vdiskless/vdiskless.pb.h"
#include "vservice/vservice.pb.h"

#include <iterator>

using testpeer::PortKind;
using testpeer::Reply;
using testpeer::Request;
using testpeer::Service;
namespace cafe = testpeer::cafe;

namespace demodata {

namespace {

constexpr std::uint32_t kImagesCommand = 16; // diskless service
constexpr std::uint32_t kMaxOnlineCommand = 19;

// A handler that answers every request with the same message bytes.
testpeer::Handler constantMessage(const QByteArray &message)
{
    // The bytes are captured by value, because the handler is called long after the argument is
    // gone.
    return [message](const Request &) { return Reply::message(message); };
}

QByteArray serialized(const google::protobuf::MessageLite &message)
{
    return QByteArray::fromStdString(message.SerializeAsString());
}

struct DemoImage
{
    std::uint32_t id;
    const char *name;
    const char *folder;
    std::uint32_t sizeMiB;
    std::uint32_t os;
    const char *memo;
};

// Ids start at 1 and are what serveLiveData refers to as mirrorid, 1 + i % 2; a change to the
// number of images must be matched there.
const DemoImage kImages[] = {
    {1, "Win10 游戏镜像", "win10-game", 122880, 10, "大厅与包间"},
    {2, "Win11 电竞镜像", "win11-esports", 143360, 11, "电竞区"},
};

const char *const kConfigs[] = {"默认配置", "高刷配置"};
const char *const kRestorePoints[] = {"初始安装", "驱动更新", "游戏更新"};

} // namespace

void serveLiveData(const DemoCafe &demo)
{
    const int servers = demo.peers.size();
    for (int s = 0; s < servers; ++s) {
        QVector<cafe::LiveConnection> connections;
        QVector<cafe::OnlineMachine> online;
        // Machines are dealt out in turn: with 3 servers, server 1 takes machines 1, 4, 7 and so
        // on. No machine is reported by two servers, and the shares add up to onlineCount().
        for (int i = s; i < demo.onlineCount(); i += servers) {
            cafe::LiveConnection c;
            c.svrip = demo.peers[s]->addressValue();
            c.clientip = DemoCafe::machineAddress(i);
            // Between 300 and 60000 seconds before now, repeating after 200 machines.
            c.acceptime = std::uint32_t(demo.now - 300 * (i % 200 + 1));
            c.sendspeed = 1024 * (40 + i % 17);
            c.recvspeed = 1024 * (3 + i % 5);
            c.maxsendspeed = c.sendspeed * 4;
            c.maxrecvspeed = c.recvspeed * 3;
            // The totals are 3600 times the current rate, so they stay in proportion to it.
            c.totalsendbytes = std::uint64_t(c.sendspeed) * 3600;
            c.totalrecvbytes = std::uint64_t(c.recvspeed) * 3600;
            c.mirrorid = 1 + std::uint32_t(i % 2);
            c.configid = 1;
            connections.append(c);
            // Shares the connection's start time, so both reports tell the same story about a
            // machine.
            online.append({DemoCafe::machineName(i), 1, c.acceptime});
        }
        cafe::serveStatistics(*demo.peers[s], std::uint32_t(demo.now), connections);
        cafe::serveOnlineMachines(*demo.peers[s], online);
    }
}

QByteArray imagesMessage(const DemoCafe &demo)
{
    vn_msg::vdiskless::com::getallmirrorinfo_ack ack;
    for (const DemoImage &image : kImages) {
        auto *m = ack.add_tmirrorinfo();
        m->set_mirrorid(image.id);
        m->set_mirrorname(image.name);
        m->set_mirrordirname(image.folder);
        m->set_autoupdate(1);
        m->set_updatetime(std::uint32_t(demo.now - 86400 * image.id));
        m->set_mirrorsize(image.sizeMiB);
        m->set_mirroros(image.os);
        m->set_memo(image.memo);
        m->set_imagetype(0);
        m->set_confignum(std::uint32_t(std::size(kConfigs)));
        for (std::uint32_t c = 0; c < std::size(kConfigs); ++c) {
            auto *config = m->add_vmirrorconfig();
            config->set_mirrorconfigid(c + 1);
            config->set_mirrorconfigname(kConfigs[c]);
            config->set_configupdatetime(std::uint32_t(demo.now - 3600 * (c + 5)));
            config->set_restorenum(std::uint32_t(std::size(kRestorePoints)));
            // Ids are the array index plus 1, so the count is also the id of the last restore
            // point, here 3.
            config->set_userestorepointid(std::uint32_t(std::size(kRestorePoints)));
            for (std::uint32_t r = 0; r < std::size(kRestorePoints); ++r) {
                config->add_restoreid(r + 1);
                // For r = 0, 1, 2 this is 30, 20 and 10 days ago, which makes the restore point in
                // use the newest.
                config->add_rstupdatetime(std::uint32_t(demo.now - 86400 * (30 - 10 * r)));
                config->add_restorename(kRestorePoints[r]);
            }
        }
    }
    return serialized(ack);
}

void serveImages(const DemoCafe &demo)
{
    demo.console().setHandler(Service::Diskless, PortKind::Extern, kImagesCommand,
                              constantMessage(imagesMessage(demo)));
}

void serveMaxOnline(const DemoCafe &demo)
{
    vn_msg::vservice::com::querymaxonlinecount_ack ack;
    // The peak is the present count plus a twelfth of all machines, rounded down, so it is not
    // below what serveLiveData reports: 120 machines add 10.
    ack.set_onlinecount(std::uint32_t(demo.onlineCount() + demo.machines / 12));
    demo.console().setHandler(Service::Management, PortKind::Extern, kMaxOnlineCommand,
                              constantMessage(serialized(ack)));
}

} // namespace demodata
