// Feeds arbitrary bytes to the readers of the game download: the central list
// blob through its parse and its application to the maps, the list-info and
// block replies of the list transfer, the P2P and update task replies through
// their application to the game maps, and tGameList pages through both merges.
// Input: byte 0 picks the reader (modulo their number), the rest is its input.

#include "FuzzSupport.h"

#include "connection/PacketReader.h"
#include "dataaccess/MessageReply.h"
#include "dataaccess/SqlQueryFrame.h"
#include "gamedownload/data/GameListParser.h"
#include "gamedownload/data/GameListTransfer.h"
#include "gamedownload/data/LocalGameRows.h"
#include "gamedownload/data/SrcCounts.h"
#include "gamedownload/data/TaskReplies.h"
#include "vgamemgr/publicmsg.pb.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

using fuzzsupport::check;
using fuzzsupport::checkText;

namespace {

namespace msg = vn_msg::vgamemgr::publicmsg;
namespace transfer = gamelisttransfer;

// A fixed clock, so that one input gives the same result on every run.
constexpr qint64 kNow = 1700000000;
constexpr std::size_t kText = PacketReader::kTextLimit;

// A category the map knows before the list arrives, and one it lists hidden.
GameTypeMap knownTypes()
{
    GameTypeMap types;
    GameTypeRecord online;
    online.tkey = 77;
    online.tname = QStringLiteral("网络游戏");
    online.tshow = true;
    types.insert(online.tkey, online);
    return types;
}

// Games in each local state, a custom one among them, as a refresh has them
// when the task replies and the local table arrive.
GameMap someGames()
{
    GameMap games;
    // Paired by index with the ids below: 30001 is not downloaded, 30002 is queued, 30003 and 5000
    // are present. The task and row checks rely on these four ids being distinct.
    const quint32 states[] = {GameRecord::kNotDownloaded, GameRecord::kQueued, GameRecord::kPresent,
                              GameRecord::kPresent};
    const quint32 ids[] = {30001, 30002, 30003, 5000};
    for (int i = 0; i < 4; ++i) {
        GameRecord g;
        g.gid = ids[i];
        g.cid = 77;
        g.gname = QStringLiteral("游戏%1").arg(ids[i]);
        g.categoryShown = true;
        g.localState = states[i];
        games.insert(g.gid, g);
    }
    return games;
}

// The range that the list, task and row paths must all keep, whatever numbers the reply carried: a
// local state no higher than kPresent, and each task field 0 or 1.
bool validState(const GameRecord &g)
{
    return g.localState <= GameRecord::kPresent && g.p2pTask <= 1 && g.updateTask <= 1;
}

void gameList(const QByteArray &blob)
{
    GameTypeMap types = knownTypes();
    // The map and the ranking both start with an entry for game 1, so the list is applied over
    // filled containers, and the checks below cover whatever is left in them.
    GameMap games{{1, GameRecord()}};
    GameIdList ranking{1};
    ApplyGameList(ParseGameListBlob(blob), types, games, ranking, kNow);
    check(ranking.size() == games.size(), "one ranking entry per game");
    // Starts at the largest value so that the first game passes whatever its popularity. Equal
    // neighbours are allowed: 900, 900, 40 passes, while 40, 900 stops the run.
    quint32 previous = 0xFFFFFFFFu;
    for (quint32 gid : qAsConst(ranking)) {
        const auto game = games.constFind(gid);
        // Must come before the two uses of the iterator below: check() aborts on a miss, so the
        // end iterator is never dereferenced.
        check(game != games.cend(), "ranked game in the map");
        check(game->idcclick <= previous, "ranking by descending popularity");
        previous = game->idcclick;
    }
    for (auto it = games.cbegin(); it != games.cend(); ++it) {
        check(it.key() == it->gid, "game keyed by its id");
        const auto type = types.constFind(it->cid);
        // The category has to exist before its flag is compared on the next line, as the iterator
        // is dereferenced there.
        check(type != types.cend(), "no game of an unknown category");
        check(it->categoryShown == type->tshow, "category flag copied");
        check(validState(*it) && it->localState == GameRecord::kNotDownloaded, "a central game is not local");
    }
    for (const GameTypeRecord &type : qAsConst(types)) {
        check(!type.tname.isEmpty(), "no nameless category");
        // Recent games are counted among the listed ones, so 5 listed with 6 recent is an error.
        check(type.listedCount >= 0 && type.recentCount >= 0 && type.recentCount <= type.listedCount,
              "listed counters");
        check(type.listedSize >= 0, "listed size");
    }
    // Run last, once the counters set by the list have been checked. Nothing is asserted about its
    // result; it only has to get through maps built from arbitrary input.
    srccounts::Recount(games, types);
}

void listInfo(const QByteArray &reply)
{
    transfer::ListInfo info;
    QString error;
    const transfer::Outcome outcome = transfer::ReadInfo(reply.constData(), std::size_t(reply.size()), info, error);
    // The error text is examined only for a service error, the outcome that reports one.
    if (outcome == transfer::Outcome::ServiceError)
        checkText(error, kText, "service error text");
    // An empty text from CheckInfo means accepted. An info that was read but turned down may hold
    // any length or digest, so the bounds are required only after both steps agree.
    if (outcome == transfer::Outcome::Ok && transfer::CheckInfo(info).isEmpty())
        check(info.md5.size() == transfer::kDigestSize && info.length > 0
                  && info.length <= transfer::kMaxListLength,
              "an accepted list info");
}

void block(const QByteArray &reply)
{
    transfer::Block b;
    QString error;
    if (transfer::ReadBlock(reply.constData(), std::size_t(reply.size()), b, error) != transfer::Outcome::Ok)
        return;
    // Nothing left, one byte left, a full block left, and the largest count the type holds. The
    // result may exceed neither the bytes missing, nor the stated block size, nor the data
    // carried: with 1 missing and 1000 carried, at most 1 is added.
    for (quint32 missing : {0u, 1u, transfer::kMaxBlockSize, 0xFFFFFFFFu}) {
        const quint32 n = transfer::BlockBytes(b, missing);
        check(n <= missing && n <= b.blocksize && n <= b.data.size(), "a block adds what it carries");
    }
    // The block is read in place; the message class reads the same.
    PacketReader body = PacketReader::forPacket(reply.constData(), std::size_t(reply.size()), 40);
    // The message length is read at byte 40 and the message starts right behind it, at the cursor.
    // The length is passed on without a bound here, so this step relies on ReadBlock having
    // returned Ok for the same bytes.
    const quint32 size = body.ReadU32();
    msg::gamelistblock_ack ack;
    (void)ack.ParseFromArray(reply.constData() + body.cursor(), int(size));
    // The parse result is dropped above; what counts is that both ways of reading give the same
    // size and data.
    check(ack.blocksize() == b.blocksize && ack.blockdata() == b.data,
          "a block as the message class reads it");
}

// Reads the reply into the given message and tells whether the caller should apply it. Unparsed
// counts as well as Parsed, so the apply functions also meet messages that are only partly filled.
template <typename Reply>
bool readMessage(const QByteArray &reply, Reply &message)
{
    QString error;
    const messagereply::Outcome outcome =
        messagereply::Read(reply.constData(), std::size_t(reply.size()), message, &error);
    checkText(error, kText, "task error text");
    return outcome == messagereply::Outcome::Parsed || outcome == messagereply::Outcome::Unparsed;
}

void p2pTasks(const QByteArray &reply)
{
    msg::P2P_SM_GETALLTASK_res res;
    if (!readMessage(reply, res))
        return;
    // A fresh set for each reply, so that the count of four below is known.
    GameMap games = someGames();
    GameIdList taskIds;
    quint32 sendSpeed = 0;
    quint32 summedSpeed = 0;
    taskreplies::ApplyP2PTasks(res, sendSpeed, summedSpeed, games, taskIds);
    // Repeated and unknown ids count too: entries for 30002, 30002 and 9 must give three ids,
    // while the map keeps its four games.
    check(taskIds.size() == res.vqueue_size(), "one id per queue entry");
    check(games.size() == 4, "tasks add no game");
    for (const GameRecord &g : qAsConst(games))
        check(validState(g), "states after the P2P queue");
    // The ids may name games that the map lacks, and the sum has to cope with them. Its value is
    // not checked.
    srccounts::QueuedBytes(taskIds, games);
}

void updateTasks(const QByteArray &reply)
{
    msg::UPDATE_SM_ALLTASKSTATUS_res res;
    if (!readMessage(reply, res))
        return;
    GameMap games = someGames();
    GameIdList taskIds;
    taskreplies::ApplyUpdateTasks(res, games, taskIds);
    // As with the P2P queue, an entry for an unknown game still yields an id but no new record.
    check(taskIds.size() == res.vinfo_size(), "one id per update entry");
    check(games.size() == 4, "update tasks add no game");
    for (const GameRecord &g : qAsConst(games))
        check(validState(g), "states after the update queue");
}

void gameRows(const QByteArray &reply)
{
    GameMap games = someGames();
    // Kept to tell the seeded games from those the rows add.
    const GameMap before = games;
    // Rows read before a malformed one stay merged; the checks hold either way.
    fuzzsupport::runReader([&] {
        // A cell that runs past the reply throws out of the callback and through ReadRows to
        // runReader, which skips the result check below but leaves the rows merged so far.
        const int result = sqlframe::ReadRows(reply, nullptr, [&](SqlReply &row) {
            const localgames::Row r = localgames::ReadRow(row);
            checkText(r.gname, kText, "gname");
            localgames::MergeLocalRow(games, r);
        });
        check(result == sqlframe::kOk || result == sqlframe::kServiceError, "page result");
    });
    for (auto it = games.cbegin(); it != games.cend(); ++it) {
        check(validState(*it), "states after the local merge");
        // Seeded games may end in any valid state; a record that only the table knows must be
        // present.
        if (!before.contains(it.key()))
            check(it->localState == GameRecord::kPresent, "a new record is a present game");
    }
    // The same reply is replayed as another server's rows, once for each value of the flag. Each
    // pass starts from its own map of present games, so the first cannot affect the second.
    for (bool console : {true, false}) {
        GameMap serverGames = localgames::PresentGames(games);
        const int presentCount = serverGames.size();
        fuzzsupport::runReader([&] {
            sqlframe::ReadRows(reply, nullptr, [&](SqlReply &row) {
                localgames::MergeServerRow(serverGames, localgames::ReadRow(row), console);
            });
        });
        // Checked outside runReader, so it also holds when a malformed row ended the merge
        // halfway.
        check(serverGames.size() == presentCount, "a server's rows add no game");
    }
}

using fuzzsupport::Reader;

const std::vector<Reader> &readers()
{
    // The order decides which reader a first byte reaches: 0 is gameList, 5 is gameRows and 6 is
    // gameList again. Adding or moving an entry sends stored inputs to other readers.
    static const std::vector<Reader> all = {gameList, listInfo, block, p2pTasks, updateTasks, gameRows};
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An empty input returns at once. An std::out_of_range that leaves a reader is taken as a
    // rejected reply; another exception passes through and ends the run.
    return fuzzsupport::dispatch(readers(), data, size);
}
