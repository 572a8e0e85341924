// Feeds arbitrary bytes as the reply to a message request to every reader of
// the services' protobuf replies and their conversion into records: login,
// live connections (statistics), images, the day's highest online count,
// machines online and disk figures, and the reply frame they share.
// Input: the reply, whole; every reader reads the same bytes.

#include "FuzzSupport.h"

#include "connection/PacketReader.h"
#include "dataaccess/DbServiceReplies.h"
#include "dataaccess/DiskQueries.h"
#include "dataaccess/DynamicReplies.h"
#include "dataaccess/MessageReply.h"
#include "platform/ExecutablePath.h"
#include "vservice/vservice.pb.h"

#include <QByteArray>
#include <QDir>

#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>

using fuzzsupport::check;
using fuzzsupport::checkText;
using fuzzsupport::runReader;
using messagereply::Outcome;

namespace {

void frame(const QByteArray &reply)
{
    vn_msg::vservice::com::queryonlinemachine_ack ack;
    QString error;
    runReader([&] {
        const Outcome outcome = messagereply::Read(reply.constData(), std::size_t(reply.size()), ack, &error);
        const int code = messagereply::ResultCode(outcome);
        check(outcome != Outcome::NoReply, "a buffer is a reply");
        check(code == (outcome == Outcome::ServiceError ? 1 : outcome == Outcome::Parsed ? 0 : -1),
              "result code of an outcome");
        checkText(error, PacketReader::kTextLimit, "error text");
    });
}

void login(const QByteArray &reply)
{
    runReader([&] { dynamicreplies::ReadLogin(reply); });
}

void statistics(const QByteArray &reply)
{
    StatisticsMap table;
    table[1] = std::make_shared<tagStatistics>();
    bool read = false;
    runReader([&] { read = dynamicreplies::ReadStatistics(reply, table); });
    if (!read)
        check(table.size() == 1, "statistics untouched when not read");
    for (const auto &entry : table)
        check(entry.first == entry.second->clientip || entry.first == 1, "statistics keyed by client address");
}

void images(const QByteArray &reply)
{
    MirrorMap mirrors;
    mirrors[77].mirrorname = QStringLiteral("before");
    bool read = false;
    runReader([&] { read = dynamicreplies::ReadMirrors(reply, mirrors); });
    if (!read) {
        check(mirrors.size() == 1 && mirrors.begin()->second.mirrorname == QStringLiteral("before"),
              "images untouched when not read");
        return;
    }
    for (const auto &entry : mirrors) {
        check(entry.first == entry.second.mirrorid, "images keyed by id");
        for (const MirrorConfigRecord &c : entry.second.configs) {
            const int points = c.restoreids.size();
            check(c.restoreupdatetimes.size() == points && c.restorenames.size() == points,
                  "restore point lists in step");
            check(quint64(points) <= c.restorenum, "no more restore points than restorenum");
        }
    }
}

void maxOnline(const QByteArray &reply)
{
    QString error;
    runReader([&] {
        const int count = dynamicreplies::ReadMaxOnlineCount(reply, error);
        check(count >= -1, "count or -1");
    });
    checkText(error, PacketReader::kTextLimit, "error text");
}

void online(const QByteArray &reply)
{
    OnlineMap table;
    runReader([&] {
        if (!dbservicereplies::ReadOnlineMachines(reply, table))
            check(table.isEmpty(), "nothing added when not read");
    });
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        check(it.key() == (*it)->machine, "machines keyed by name");
}

void disks(const QByteArray &reply)
{
    DiskMap table;
    QString error;
    runReader([&] {
        const int result = diskqueries::ReadDiskInfo(reply, table, error);
        check(result == 0 || result == 1 || (reply.isNull() && result == -1), "result code");
        check(result == 0 || table.isEmpty(), "nothing added on an error status");
    });
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        check(it.key() == it->diskdriver && it->disksize <= (~quint64(0) >> 20), "disk figures in MiB");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Protobuf logs every text field that is not UTF-8; here that is most inputs.
    google::protobuf::SetLogHandler(nullptr);
    // The images read their start port from the settings: keep them to defaults.
    platform::setExecutableDirOverride(QDir::tempPath() + QStringLiteral("/blassistant-fuzz-no-settings"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact copy: a read past the reply's bytes is caught.
    const QByteArray reply(reinterpret_cast<const char *>(data), int(size));
    frame(reply);
    login(reply);
    statistics(reply);
    images(reply);
    maxOnline(reply);
    online(reply);
    disks(reply);
    return 0;
}
