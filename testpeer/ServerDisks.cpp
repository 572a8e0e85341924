/*
 * Presents one list of disks in two ways: as the live answer of a server's management service and
 * as table rows in a console's database. Both take the shown name from nameOf, so the two agree
 * when given the same disks.
 */
#include "ServerDisks.h"

#include "CafeTables.h"
#include "PeerMessages.h"
#include "TestPeer.h"

#include "vservice/vservice.pb.h"

namespace testpeer::cafe {

namespace {

constexpr std::uint32_t kDiskInfoCommand = 7;

QString nameOf(const ServerDisk &d)
{
    return d.name.isEmpty() ? QStringLiteral("%1:").arg(d.letter) : d.name;
}

} // namespace

void serveDisks(TestPeer &server, const QVector<ServerDisk> &disks)
{
    vn_msg::vservice::com::querydiskinfo_ack ack;
    for (const ServerDisk &d : disks) {
        auto *info = ack.add_tdiskinfo();
        info->set_disk(d.letter.unicode());
        info->set_diskname(nameOf(d).toStdString());
        // Shifting by 20 turns MiB into bytes: 1024 becomes 1073741824.
        info->set_disksize(d.sizeMiB << 20);
        info->set_diskfreesize(d.freeMiB << 20);
        // Percentage in use: 200 MiB with 50 free gives 75. A size of 0 is divided by 1 instead.
        // The subtraction is unsigned, so freeMiB must not exceed sizeMiB.
        info->set_diskrate(float(d.sizeMiB - d.freeMiB) * 100.0f / float(d.sizeMiB ? d.sizeMiB : 1));
    }
    const Reply reply = messageReply(ack);
    // The handler holds its own copy of the finished reply, so later changes to the disks need
    // another call, which replaces it.
    server.setHandler(Service::Management, PortKind::Extern, kDiskInfoCommand,
                      [reply](const Request &) { return reply; });
}

bool addDiskRows(TestPeer &console, const QString &serverName, const QVector<ServerDisk> &disks,
                 QString *error)
{
    QVector<QVariantList> rows;
    for (const ServerDisk &d : disks) {
        // The letter's code fills both diskdriver and vdiskletter: 69 for E.
        rows.append({serverName.toUpper(), int(d.letter.unicode()), nameOf(d),
                     int(d.disktype), qlonglong(d.sizeMiB), qlonglong(d.freeMiB), int(d.letter.unicode()),
                     0});
    }
    return insertRows(console, int(Service::Management), QStringLiteral("tDiskMgr"),
                      {"SERVER", "diskdriver", "diskname", "disktype", "disksize", "diskleftsize",
                       "vdiskletter", "cacheid"},
                      rows, error);
}

} // namespace testpeer::cafe
