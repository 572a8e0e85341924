// fuzz-seeds CORPUS_DIR
// Writes seed inputs for the fuzz targets from real replies: the demo cafe
// (the test peer with the demo data, on free loopback ports) is asked what the
// program asks, with the program's own statements and requests, and each reply
// is saved as it came, behind the target's input prefix. Run from the source
// tree: build/asan/fuzz/fuzz-seeds fuzz/corpus
#include "DemoData.h"
#include "DemoGames.h"
#include "TestPeer.h"

#include "connection/LNetWork.h"
#include "connection/MessagePacket.h"
#include "connection/PacketHeader.h"
#include "connection/ServerIpRecord.h"
#include "connection/ServerList.h"
#include "connection/SocketPrimitives.h"
#include "connection/SqlPacket.h"
#include "dataaccess/AdRadarLog.h"
#include "dataaccess/ClientInfoReplies.h"
#include "dataaccess/ClientQueries.h"
#include "dataaccess/DbServiceReplies.h"
#include "dataaccess/DiskQueries.h"
#include "dataaccess/DynamicReplies.h"
#include "dataaccess/HardwareQueries.h"
#include "dataaccess/ServerQueries.h"
#include "gamedownload/data/GameListTransfer.h"
#include "gamedownload/data/LocalGameRows.h"
#include "gamedownload/data/SrcDataAccess.h"
#include "vgamemgr/publicmsg.pb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>

using testpeer::PortKind;
using testpeer::Service;
using testpeer::TestPeer;

namespace {

// The reader numbers of fuzz_sqlrows (its first input byte), in its order.
enum SqlReader : char {
    // The values are implicit and run from kRows = 0 to kServerIps = 18. A value inserted in the
    // middle shifts all later ones, and with them the selector byte and the number in the seed
    // names, so the order must change together with the target's.
    kRows, kCount, kLastCellCount, kStatus, kDisklessPage, kAreas, kCacheClients, kCacheHardware, kAddresses,
    kOptions, kClientsWithHardware, kHardwareAndChanges, kCache, kDiskMgr, kServers, kIpMgr, kAdRadar,
    kServerNames, kServerIps,
};

// Talks to the running peer and stores what comes back. A failure doesn't stop the run: it is
// printed, m_ok turns false for good, and the remaining seeds are still attempted, so one run
// shows every problem. The caller checks ok() at the end.
class SeedWriter
{
public:
    SeedWriter(TestPeer &peer, const QString &corpus)
        : m_peer(peer)
        , m_corpus(corpus)
    {
    }

    // One exchange on a fresh connection; the reply cut to its length field.
    QByteArray ask(Service service, PortKind kind, const QByteArray &request)
    {
        // The port is looked up for each exchange: the configuration asks for port 0, so the real
        // number exists only once the peer has started.
        int s = ConnectHost(m_peer.address(), m_peer.port(service, kind), 5);
        if (s == -1)
            return fail("no connection to " + m_peer.address().toStdString());
        QByteArray reply(65536, '\0');
        const int r = SendRecvPacket(s, request.constData(), request.size(), reply.data(), reply.size(), 4);
        // Closed before the result is looked at, so the failure path releases the socket too.
        CloseSocket(&s);
        if (r != 0)
            return fail("no reply");
        // The buffer is 65536 zero bytes whatever arrived. The length at offset 4 covers the whole
        // reply, so a value of 300 keeps bytes 0 to 299; without the cut the seed would carry the
        // zero padding along.
        reply.truncate(int(GetU32(reply.constData() + 4)));
        return reply;
    }

    // SQL goes to the service's Db port, whereas message() below uses the Extern port.
    QByteArray sql(Service service, const SqlStatement &statement)
    {
        return ask(service, PortKind::Db, BuildSqlRequest(statement.toString()));
    }

    // For commands that need no body. A request with a body is built by the caller and handed to
    // ask() directly.
    QByteArray message(Service service, quint32 command)
    {
        return ask(service, PortKind::Extern, BuildBareRequest(command));
    }

    // Creates the target's folder when needed and replaces a seed of the same name, so the tool
    // can be run again over an existing corpus. After a failed ask() the reply is empty and the
    // file holds the prefix alone; the exit status still reports that failure.
    void write(const char *target, const QString &name, const QByteArray &prefix, const QByteArray &reply)
    {
        const QString folder = m_corpus + QLatin1Char('/') + QLatin1String(target);
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(prefix + reply) != prefix.size() + reply.size()) {
            fail("cannot write " + file.fileName().toStdString());
            return;
        }
        // Reached only when prefix and reply were accepted in full; a file that failed isn't
        // counted.
        ++m_written;
    }

    // Puts the reader's number both in the file name and in the first input byte. For example
    // kIpMgr with "addresses" gives the file "15-addresses" starting with byte 0x0F, and kRows
    // gives "00-servers". Two digits keep the names in reader order when sorted.
    void rows(SqlReader reader, const QString &name, const QByteArray &reply)
    {
        write("fuzz_sqlrows", QStringLiteral("%1-%2").arg(int(reader), 2, 10, QLatin1Char('0')).arg(name),
              QByteArray(1, char(reader)), reply);
    }

    bool ok() const { return m_ok; }
    int written() const { return m_written; }

private:
    // Returns an empty array so that ask() can report and return in one statement; write() ignores
    // the value.
    QByteArray fail(const std::string &why)
    {
        std::fprintf(stderr, "fuzz-seeds: %s\n", why.c_str());
        m_ok = false;
        return QByteArray();
    }

    // Held by reference: the peer must outlive the writer and be running while requests are made.
    TestPeer &m_peer;
    QString m_corpus;
    bool m_ok = true;
    int m_written = 0;
};

void sqlSeeds(SeedWriter &w)
{
    const Service m = Service::Management;
    // These five replies are fetched once and saved under several readers below. The server list,
    // for instance, goes to kRows, kServers and kServerNames, because each reader takes the same
    // bytes apart differently.
    const QByteArray servers = w.sql(m, SqlStatement(LNetWork::kServerListSql));
    const QByteArray ips = w.sql(m, serverqueries::IpMgrStatement(QStringLiteral("SERVER1")));
    const QByteArray count = w.sql(m, SqlStatement(dbservicereplies::kClientCount));
    // Provokes an error reply, so that readers also start from a seed where the rows they expect
    // are absent.
    const QByteArray error = w.sql(m, SqlStatement("select MACHINE from tNoSuchTable"));
    // Matches no machine: a successful query with no rows, which is a different case from the
    // error reply above.
    const QByteArray none = w.sql(m, SqlStatement("select MACHINE from tClient where MACHINE='nobody'"));

    w.rows(kRows, QStringLiteral("servers"), servers);
    w.rows(kRows, QStringLiteral("error"), error);
    w.rows(kCount, QStringLiteral("clients"), count);
    w.rows(kCount, QStringLiteral("error"), error);
    w.rows(kLastCellCount, QStringLiteral("clients"), count);
    w.rows(kStatus, QStringLiteral("delete"),
           w.sql(Service::SecurityCentre, adradarlog::DeleteStatement(AdRadarLogRecord())));
    w.rows(kStatus, QStringLiteral("error"), error);
    w.rows(kDisklessPage, QStringLiteral("page"), w.sql(Service::Diskless, clientinforeplies::PageStatement(8, 0)));
    w.rows(kDisklessPage, QStringLiteral("empty"), none);
    w.rows(kAreas, QStringLiteral("areas"), w.sql(m, SqlStatement(dbservicereplies::kAreaSelect)));
    w.rows(kCacheClients, QStringLiteral("page"), w.sql(m, dbservicereplies::ClientPageStatement(1)));
    w.rows(kCacheHardware, QStringLiteral("page"), w.sql(m, dbservicereplies::HardwarePageStatement(8, 0)));
    w.rows(kAddresses, QStringLiteral("addresses"), w.sql(m, SqlStatement(dbservicereplies::kAddressSelect)));
    w.rows(kOptions, QStringLiteral("options"), w.sql(m, SqlStatement(dbservicereplies::kOptionSelect)));
    w.rows(kClientsWithHardware, QStringLiteral("clients"), w.sql(m, clientqueries::ClientPageStatement(1)));
    // A whole page of 100 machines' hardware: one of the longest replies.
    w.rows(kClientsWithHardware, QStringLiteral("hardware-100"), w.sql(m, hardwarequeries::InfoPageStatement(0)));
    w.rows(kHardwareAndChanges, QStringLiteral("changes"), w.sql(m, hardwarequeries::ChangePageStatement(0)));
    w.rows(kCache, QStringLiteral("cache"), w.sql(m, diskqueries::CacheStatement(QStringLiteral("SERVER1"), 'D')));
    w.rows(kDiskMgr, QStringLiteral("disks"), w.sql(m, diskqueries::DiskMgrStatement(QStringLiteral("server1"))));
    w.rows(kServers, QStringLiteral("servers"), servers);
    w.rows(kIpMgr, QStringLiteral("addresses"), ips);
    w.rows(kAdRadar, QStringLiteral("page"), w.sql(Service::SecurityCentre, adradarlog::PageStatement(0)));
    w.rows(kServerNames, QStringLiteral("servers"), servers);
    w.rows(kServerNames, QStringLiteral("error"), error);
    w.rows(kServerIps, QStringLiteral("addresses"), ips);

    // The pooled links' server list in the packet reader's 5-column pattern
    // (texts in columns 0 and 2, 260-unit limit).
    w.write("fuzz_packetreader", QStringLiteral("serverlist_demo_cafe"), QByteArray("\x04\x05\x00", 3),
            w.sql(m, SqlStatement(ServerListStatement())));
}

// Saves message replies and hands two of them back through the pointers, which must not be null.
// framingSeeds() reuses them, so this function has to run first.
void messageSeeds(SeedWriter &w, QByteArray *images, QByteArray *serviceError)
{
    const char *target = "fuzz_messagereplies";
    const auto login = [&w](const QString &password) {
        return w.ask(Service::Management, PortKind::Extern, dynamicreplies::LoginRequest(password));
    };
    // The empty prefix means that this target's input is the reply itself, with no selector byte
    // in front.
    w.write(target, QStringLiteral("login_accepted"), {}, login(demoPassword()));
    w.write(target, QStringLiteral("login_wrong_password"), {}, login(QStringLiteral("wrong")));
    w.write(target, QStringLiteral("statistics"), {},
            w.message(Service::Diskless, dynamicreplies::kStatisticsCommand));
    *images = w.message(Service::Diskless, dynamicreplies::kMirrorsCommand);
    w.write(target, QStringLiteral("images"), {}, *images);
    w.write(target, QStringLiteral("max_online"), {},
            w.message(Service::Management, dynamicreplies::kMaxOnlineCommand));
    w.write(target, QStringLiteral("online_machines"), {},
            w.message(Service::Management, dbservicereplies::kOnlineCommand));
    w.write(target, QStringLiteral("disk_info"), {}, w.message(Service::Management, diskqueries::kDiskInfoCommand));
    // A message the service has no handler for: status 1 with its error text.
    *serviceError = w.ask(Service::Management, PortKind::Extern,
                          BuildMessagePacket(0x63, PacketHeader::kFlagDefault, QByteArray("\x08\x01", 2)));
    w.write(target, QStringLiteral("service_error"), {}, *serviceError);
}

// Pairs a few replies with different two-byte prefixes, which choose the buffer and the request
// the target assumes. The same bytes thus serve as a fitting reply in one seed and as an awkward
// one in another.
void framingSeeds(SeedWriter &w, const QByteArray &images, const QByteArray &serviceError)
{
    const char *target = "fuzz_framing";
    const QByteArray keepalive = w.ask(Service::Management, PortKind::Db, BuildKeepalive(PacketHeader::kKeepaliveDb));
    // Asked again with the statement sqlSeeds() uses, as that function keeps its replies to
    // itself.
    const QByteArray sqlReply = w.sql(Service::Management, SqlStatement(LNetWork::kServerListSql));
    const QByteArray full("\x00\x00", 2);        // 65536-byte buffer, length at 4, keepalive request
    const QByteArray fullSql("\x10\x00", 2);     // the same with an SQL request
    const QByteArray capacity44("\x02\x00", 2);  // a 44-byte buffer
    const QByteArray stepped("\x03\x40", 2);     // 48 + 16 * 64 bytes
    w.write(target, QStringLiteral("keepalive_echo"), full, keepalive);
    w.write(target, QStringLiteral("keepalive_echo_44"), capacity44, keepalive);
    w.write(target, QStringLiteral("sql_reply"), fullSql, sqlReply);
    // The prefix gives a buffer of 48 + 16 * 64 = 1072 bytes. The seed shows an overlong reply
    // only while the demo's server list reply is larger than that.
    w.write(target, QStringLiteral("sql_reply_too_long"), stepped, sqlReply);
    w.write(target, QStringLiteral("message_reply"), full, images);
    w.write(target, QStringLiteral("service_error"), full, serviceError);
    // The header still announces the full length while only half of the bytes follow, as when a
    // connection ends early.
    w.write(target, QStringLiteral("cut_short"), fullSql, sqlReply.left(sqlReply.size() / 2));
    // The second echo lies beyond the length that the first one announces.
    w.write(target, QStringLiteral("two_replies"), full, keepalive + keepalive);
}

// The reader numbers of fuzz_gamedownload, in its order.
enum GameReader : char { kGameList, kListInfo, kBlock, kP2PTasks, kUpdateTasks, kGameRows };

void gameDownloadSeeds(SeedWriter &w)
{
    namespace transfer = gamelisttransfer;
    const char *target = "fuzz_gamedownload";
    // Same scheme as SeedWriter::rows(), but one digit is enough for readers 0 to 5: kBlock with
    // "first_block" gives "2-first_block" and the leading byte 0x02.
    const auto seed = [&](GameReader reader, const char *name, const QByteArray &input) {
        w.write(target, QStringLiteral("%1-%2").arg(int(reader)).arg(QLatin1String(name)),
                QByteArray(1, char(reader)), input);
    };
    const Service g = Service::GameManager;

    // The demo's whole central list, and its first games alone.
    const QVector<DemoCategory> categories = demoCategories();
    const QVector<DemoGame> games = demoGames(QDateTime::currentSecsSinceEpoch());
    // Both list seeds are serialized here from the demo data, not requested from the peer.
    seed(kGameList, "demo_list", demoGameListBlob(categories, games));
    // All categories stay, but at most the first 40 games, which gives the fuzzer a smaller input
    // to mutate.
    seed(kGameList, "first_games", demoGameListBlob(categories, games.mid(0, 40)));

    const QByteArray info = w.ask(g, PortKind::Extern, transfer::InfoRequest());
    seed(kListInfo, "info", info);
    transfer::ListInfo announced;
    QString error;
    // A block request must name the digest of the list, so the info reply is parsed first. If it
    // can't be read, first_block is left out.
    if (transfer::ReadInfo(info.constData(), std::size_t(info.size()), announced, error) == transfer::Outcome::Ok) {
        // Starts at the list's beginning and asks for the smaller of its length and the block
        // limit, so a list shorter than one block is requested whole and no more.
        seed(kBlock, "first_block",
             w.ask(g, PortKind::Extern,
                   transfer::BlockRequest(announced.md5, 0, 0,
                                          std::min(announced.length, transfer::kMaxBlockSize))));
    }
    // A digest the server does not hold: refused with an error status.
    seed(kBlock, "unknown_digest",
         w.ask(g, PortKind::Extern, transfer::BlockRequest(QByteArray(16, 'x'), 0, 0, 100)));

    seed(kP2PTasks, "queue", w.message(g, SrcDataAccess::kGetP2PTasks));
    // This command carries a serialized body asking for details, so the bare request of message()
    // won't do.
    vn_msg::vgamemgr::publicmsg::UPDATE_SM_ALLTASKSTATUS_req detail;
    detail.set_bdetail(true);
    seed(kUpdateTasks, "queue",
         w.ask(g, PortKind::Extern,
               BuildMessagePacket(SrcDataAccess::kGetUpdateTasks, PacketHeader::kFlagDefault,
                                  detail.SerializeAsString())));
    seed(kGameRows, "page", w.sql(g, localgames::PageStatement(0)));
    seed(kGameRows, "error", w.sql(g, SqlStatement("select GID from tNoSuchTable")));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz-seeds CORPUS_DIR\n");
        return 2;
    }
    testpeer::PeerConfig config(QStringLiteral("127.0.0.1"));
    // Port 0 lets the system pick free ports, so the run doesn't collide with services already
    // listening on this machine.
    config.setAllPorts(0);
    TestPeer console(config);
    QString error;
    // The data goes in before the peer starts, so the first request already finds it. If seeding
    // fails, start() is skipped, and error holds the text of whichever step failed.
    if (!seedDemoData({&console}, &error) || !console.start(&error)) {
        std::fprintf(stderr, "fuzz-seeds: the demo cafe did not start: %s\n", qPrintable(error));
        return 1;
    }
    SeedWriter writer(console, QString::fromLocal8Bit(argv[1]));
    sqlSeeds(writer);
    QByteArray images;
    QByteArray serviceError;
    // Must come before framingSeeds(), which needs both replies filled in.
    messageSeeds(writer, &images, &serviceError);
    framingSeeds(writer, images, serviceError);
    gameDownloadSeeds(writer);
    // Only after the last group, since each of them sends requests to the peer.
    console.stop();
    std::printf("fuzz-seeds: %d seed files written\n", writer.written());
    // Exit status 1 means that at least one exchange or file failed, even though other seeds were
    // written; 2 is kept for wrong usage.
    return writer.ok() ? 0 : 1;
}
