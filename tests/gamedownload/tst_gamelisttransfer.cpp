// The game-list synchronisation against a fake console server on loopback:
// when it fetches, how it cuts the list into blocks, and that no malformed
// reply ever replaces the list held.
#include "common/CafeFixture.h"

#include "GameListServer.h"
#include "common/Loopback.h"
#include "common/ThreadNames.h"

#include "connection/MessagePacket.h"
#include "connection/SocketPrimitives.h"
#include "gamedownload/data/GameListBuffer.h"
#include "gamedownload/data/GameListTransfer.h"
#include "gamedownload/data/SyncGameList.h"
#include "vgamemgr/publicmsg.pb.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

using testpeer::PortKind;
using testpeer::Request;
using testpeer::Service;
using testpeer::gamemgr::GameListServer;
using BlockFault = GameListServer::BlockFault;

// Needed for the data column in malformedKeepsPreviousList_data, which carries a whole set of
// faults per row.
Q_DECLARE_METATYPE(GameListServer::Faults)

namespace {

const QString kConsole = loopback::address(1);
// An upper limit for a wait that ends as soon as its condition holds, so a long value costs time
// only when a test fails.
constexpr int kWaitMs = 20000;
// The general text for a fetch that went wrong. A failed connection and an error text sent by the
// server are reported in other words.
const QString kFailed = QStringLiteral("同步资源中心游戏数据失败.");

// The seed makes the bytes the same on every run. Random content makes a block that is lost,
// doubled or put in the wrong place show up in the comparison with the whole list.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(random.generate() & 0xff);
    return bytes;
}

// The raw 16 bytes, not hex: this is the form in which the buffer holds the digest and the block
// requests carry it.
QByteArray md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

// The flag is part of the match, so a request sent with another flag would be missing from the log
// and the tests that count requests would fail.
bool isTransfer(const Request &r, quint32 command)
{
    return r.portId == testpeer::PortId{Service::GameManager, PortKind::Extern} && r.command == command
        && r.flag == 6;
}

// The number is captured by value because the matcher outlives this call, for instance as the
// condition of a server fault. 21 asks for the list info, 22 for a block.
testpeer::RequestMatch command(quint32 c)
{
    return [c](const Request &r) { return isTransfer(r, c); };
}

struct BlockAsked
{
    quint32 index, offset, size;
    QByteArray md5;
};

// Reads the request with the message class, independent of the code under test, and copies the
// digest out, so the result stays valid after the message is gone.
BlockAsked blockOf(const Request &r)
{
    vn_msg::vgamemgr::publicmsg::gamelistblock_req req;
    req.ParseFromArray(r.message.constData(), r.message.size());
    return {req.blockindex(), req.blockoffset(), req.blocksize(), QByteArray::fromStdString(req.md5())};
}

} // namespace

// Takes the synchronisation's signals on the test thread.
class SyncRecorder : public QObject
{
    Q_OBJECT
public:
    QStringList errors;
    // Needs no lock: a signal sent from another thread is queued to the thread of this object and
    // arrives while the test runs its event loop, as the QTRY macros do.
    int data = 0;

public slots:
    void onError(const QString &message) { errors << message; }
    void onData() { ++data; }
};

class TestGameListTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstCycleAtOnceThenOnlyListInfo();
    void blocks_data();
    void blocks();
    void zeroLengthFetchesNothing();
    void errorBlockStartsOverFromBlockZero();
    void lostKeepaliveReconnectsAtNextCycle();
    void malformedKeepsPreviousList_data();
    void malformedKeepsPreviousList();
    void serverErrorTextIsReported();
    void unreachableServer();
    void stopWakesTransferOnSilentServer();
    void blockReadAsTheMessageClassReads_data();
    void blockReadAsTheMessageClassReads();

private:
    // Starts a synchronisation with the interval; signals go to m_recorder.
    void startSync(int intervalMs, int retryDelayMs = 50);
    // Holds what the console has received so far in this test, so the numbers go on growing when a
    // test starts a second synchronisation.
    QVector<Request> log(quint32 c) { return m_cafe.console().requests(command(c)); }

    // Declared first and so destroyed last: m_server is built on this fixture's console.
    CafeFixture m_cafe;
    std::unique_ptr<GameListServer> m_server;
    std::unique_ptr<SyncGameList> m_sync;
    std::unique_ptr<SyncRecorder> m_recorder;
};

void TestGameListTransfer::initTestCase()
{
    // The normal idle step: no exchange here must time out, and on a loaded
    // machine a reply can be held up past a few short steps, failing a cycle
    // whose next turn is an hour away.
    SetSocketIdleStepForTest(1000);
}

// The buffer outlives a test, so a list left in it could make the next synchronisation take the
// server's list for one it already has. The fixture has to be up before the fake server can be put
// on its console.
void TestGameListTransfer::init()
{
    GameListBuffer::instance().clearForTest();
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole}, &error), qPrintable(error));
    m_server = std::make_unique<GameListServer>(m_cafe.console());
    m_recorder = std::make_unique<SyncRecorder>();
}

void TestGameListTransfer::cleanup()
{
    // Stops the synchronisation before the recorder and the server it uses go away. The pointer is
    // null after a test that never started one, such as the block-reading test.
    if (m_sync)
        QVERIFY(m_sync->stopSync(kWaitMs));
    m_sync.reset();
    m_recorder.reset();
    m_server.reset();
    m_cafe.tearDown();
}

// The signals are connected before startSync, since the first cycle runs at once and could report
// before a later connection was made. A test may call this again after stopping the
// synchronisation it had. retryDelayMs is the pause before a broken fetch starts over.
void TestGameListTransfer::startSync(int intervalMs, int retryDelayMs)
{
    m_sync = std::make_unique<SyncGameList>();
    m_sync->setTimingForTest(100, retryDelayMs);
    connect(m_sync.get(), &SyncGameList::syncErrorOfGameList, m_recorder.get(), &SyncRecorder::onError);
    connect(m_sync.get(), &SyncGameList::syncDataOfGameList, m_recorder.get(), &SyncRecorder::onData);
    m_sync->startSync(intervalMs);
}

void TestGameListTransfer::firstCycleAtOnceThenOnlyListInfo()
{
    // 100000 bytes take two blocks, 61440 and 38560, which is where the two block requests counted
    // below come from.
    const QByteArray list = randomBytes(100000, 1);
    m_server->setList(list);
    // An interval of an hour: the first cycle runs at once all the same.
    startSync(3600000);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->data, 1, kWaitMs);
    QCOMPARE(CopyGameListBuffer().bytes, list);
    QCOMPARE(CopyGameListBuffer().md5, md5(list));
    QVERIFY(threadnames::current().contains(QStringLiteral("gamelist")));
    QVERIFY(m_sync->stopSync(kWaitMs));

    // Unchanged list: later cycles ask for the list info only.
    startSync(200);
    // Four list infos are the one of the first run and three cycles of the second. The second run
    // uses a new object and still fetches no block, so the list held in the buffer is what
    // decides, not a memory of the first object.
    QVERIFY(m_cafe.console().waitForRequests(4, command(21), kWaitMs));
    QCOMPARE(log(22).size(), 2);
    QCOMPARE(m_recorder->data, 1);
    QVERIFY(m_recorder->errors.isEmpty());

    // A changed list is fetched at the next cycle.
    const QByteArray changed = randomBytes(5000, 2);
    m_server->setList(changed);
    // Waits on the buffer itself: what matters is that the new content takes the place of the old
    // while the same synchronisation goes on running.
    QTRY_COMPARE_WITH_TIMEOUT(CopyGameListBuffer().bytes, changed, kWaitMs);
}

// A block holds at most 61440 bytes, 60 * 1024. The rows lie around that edge, and 150000 = 2 *
// 61440 + 27120 has a shorter last block.
void TestGameListTransfer::blocks_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QVector<quint32>>("sizes");
    QTest::newRow("one byte") << 1 << QVector<quint32>{1};
    // An exact fit must end after one request, without asking for an empty block behind it.
    QTest::newRow("61440 in one block") << 61440 << QVector<quint32>{61440};
    QTest::newRow("61441 in two") << 61441 << QVector<quint32>{61440, 1};
    QTest::newRow("three blocks") << 150000 << QVector<quint32>{61440, 61440, 27120};
}

void TestGameListTransfer::blocks()
{
    QFETCH(int, size);
    QFETCH(QVector<quint32>, sizes);
    const QByteArray list = randomBytes(size, quint32(size));
    m_server->setList(list);
    startSync(3600000);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->data, 1, kWaitMs);
    QCOMPARE(CopyGameListBuffer().bytes, list);

    const QVector<Request> asked = log(22);
    QCOMPARE(asked.size(), sizes.size());
    // Adds up the sizes asked so far, so the blocks must follow one another without a gap or an
    // overlap, starting from 0.
    quint32 offset = 0;
    for (int i = 0; i < asked.size(); ++i) {
        const BlockAsked b = blockOf(asked[i]);
        QCOMPARE(b.index, quint32(i));
        QCOMPARE(b.offset, offset);
        QCOMPARE(b.size, sizes[i]);
        // Each request names the digest of the whole list, not of its block, which tells the
        // server which list the block is wanted from.
        QCOMPARE(b.md5, md5(list));
        offset += b.size;
    }
    // Every packet of the transfer: flag 6, a bare list info first.
    const QVector<Request> info = log(21);
    QCOMPARE(info.size(), 1);
    QVERIFY(info[0].isBare());
}

void TestGameListTransfer::zeroLengthFetchesNothing()
{
    m_server->setList(randomBytes(1000, 3));
    GameListServer::Faults faults;
    // The server has a list of 1000 bytes but announces 0. That counts as a failure, not as an
    // empty list to be stored, and no block is asked for.
    faults.announcedLength = 0;
    m_server->setFaults(faults);
    startSync(3600000);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->errors, QStringList{kFailed}, kWaitMs);
    QVERIFY(log(22).isEmpty());
    QVERIFY(CopyGameListBuffer().bytes.isEmpty());
}

void TestGameListTransfer::errorBlockStartsOverFromBlockZero()
{
    // 200000 bytes are three blocks of 61440 and one of 15680, with indexes 0 to 3. The fault hits
    // block 2, so blocks have already arrived when it strikes and must be dropped.
    const QByteArray list = randomBytes(200000, 4);
    m_server->setList(list);
    GameListServer::Faults faults;
    faults.blockFault = BlockFault::ErrorStatus;
    faults.faultBlock = 2;
    // The first two requests for block 2 get an error and the third succeeds: two passes of 0, 1,
    // 2 and one full pass, with three list infos in all.
    faults.faultCount = 2;
    m_server->setFaults(faults);
    // With an hour between cycles, the two restarts have to happen within the first cycle; waiting
    // for the next one would run into the time limit.
    startSync(3600000, 400);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->data, 1, kWaitMs);
    QCOMPARE(CopyGameListBuffer().bytes, list);
    // Each error block leads to a new list info and a fetch from block 0.
    QCOMPARE(log(21).size(), 3);
    QVector<quint32> indexes;
    for (const Request &r : log(22))
        indexes << blockOf(r).index;
    QCOMPARE(indexes, (QVector<quint32>{0, 1, 2, 0, 1, 2, 0, 1, 2, 3}));
    QCOMPARE(blockOf(log(22)[3]).offset, 0u);
    QVERIFY(m_recorder->errors.isEmpty());
    // Never in a tight loop: the cycle pauses before it starts over.
    const qint64 pause = log(22)[2].time.msecsTo(log(21)[1].time);
    QVERIFY2(pause >= 350, qPrintable(QString::number(pause)));
}

void TestGameListTransfer::lostKeepaliveReconnectsAtNextCycle()
{
    m_server->setList(randomBytes(3000, 5));
    // Long enough for keepalives to be sent between two cycles, short enough for the next cycle to
    // come soon after the connection is dropped.
    startSync(1500);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->data, 1, kWaitMs);
    // Keepalives hold the connection between cycles.
    QVERIFY(m_cafe.console().waitForRequests(2, command(1), kWaitMs));
    // The connection of the first list info. The keepalives have to use the same one, and the
    // request after the drop must have a different id.
    const quint64 first = log(21).front().connectionId;
    for (const Request &r : log(1))
        QCOMPARE(r.connectionId, first);

    m_cafe.console().dropConnections(Service::GameManager, PortKind::Extern);
    // The next cycle connects anew.
    QVERIFY(m_cafe.console().waitForRequests(
        1, [first](const Request &r) { return isTransfer(r, 21) && r.connectionId != first; }, kWaitMs));
    // The new connection finds the list unchanged, so reconnecting alone must not report new data.
    QCOMPARE(m_recorder->data, 1);
}

// The server's list of 130000 bytes makes blocks of 61440, 61440 and 7120, with indexes 0 to 2.
// "replaced" says whether the new list gets through, "blocksAsked" whether the fault shows only
// after block requests were sent.
void TestGameListTransfer::malformedKeepsPreviousList_data()
{
    QTest::addColumn<GameListServer::Faults>("faults");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<bool>("blocksAsked");

    const auto block = [](BlockFault fault, quint32 index) {
        GameListServer::Faults f;
        f.blockFault = fault;
        f.faultBlock = index;
        return f;
    };
    GameListServer::Faults f;
    // A block that brings less than it should is no failure: the rest is fetched and the list
    // still arrives whole.
    QTest::newRow("block with half its bytes") << block(BlockFault::SizeAboveData, 1) << true << true;
    QTest::newRow("empty block") << block(BlockFault::Empty, 1) << false << true;
    // Extra bytes are put up with only at the end, where the list is complete without them; they
    // must not get into the stored list. The same fault on the first block, in the next row, fails
    // the fetch.
    QTest::newRow("more than missing, last block") << block(BlockFault::AboveMissing, 2) << true << true;
    QTest::newRow("more than asked, first block") << block(BlockFault::AboveMissing, 0) << false << true;
    f = GameListServer::Faults();
    // An MD5 digest has 16 bytes. One byte less, one more or none at all is refused before a block
    // is asked for, as nothing could be checked against it.
    f.digestSize = 15;
    QTest::newRow("digest of 15 bytes") << f << false << false;
    f.digestSize = 17;
    QTest::newRow("digest of 17 bytes") << f << false << false;
    f.digestSize = 0;
    QTest::newRow("no digest") << f << false << false;
    f = GameListServer::Faults();
    // One byte above the limit of 64 * 1024 * 1024 = 67108864. It is refused on the announcement
    // alone, before any block is asked for.
    f.announcedLength = 64u * 1024u * 1024u + 1u;
    QTest::newRow("above 64 MiB") << f << false << false;
    f.announcedLength = 0xFFFFFFFFu;
    QTest::newRow("4 GiB announced") << f << false << false;
    // 100000 and 140000 are believable lengths for a list of 130000 bytes, so the blocks are asked
    // for and the mismatch can come out only during or after the fetch.
    f.announcedLength = 100000;
    QTest::newRow("shorter than the list") << f << false << true;
    f.announcedLength = 140000;
    QTest::newRow("longer than the list") << f << false << true;
}

void TestGameListTransfer::malformedKeepsPreviousList()
{
    QFETCH(GameListServer::Faults, faults);
    QFETCH(bool, replaced);
    QFETCH(bool, blocksAsked);
    const QByteArray previous = randomBytes(777, 6);
    // Gives the fetch something to lose. The digest differs from that of the server's list, so the
    // first cycle does try to replace it.
    GameListBuffer::instance().publish(previous, md5(previous));
    const QByteArray list = randomBytes(130000, 7);
    m_server->setList(list);
    m_server->setFaults(faults);
    startSync(3600000);
    if (replaced) {
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder->data, 1, kWaitMs);
        QCOMPARE(CopyGameListBuffer().bytes, list);
        QVERIFY(m_recorder->errors.isEmpty());
    } else {
        // Exactly one error is expected: the next cycle is an hour away and cannot add another.
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder->errors, QStringList{kFailed}, kWaitMs);
        QCOMPARE(m_recorder->data, 0);
        QCOMPARE(CopyGameListBuffer().bytes, previous);
        // The digest must stay with its bytes. Old bytes under the new digest would pass for the
        // current list at the next cycle, which would then fetch nothing.
        QCOMPARE(CopyGameListBuffer().md5, md5(previous));
    }
    QCOMPARE(!log(22).isEmpty(), blocksAsked);
}

// When the server sends an error text with its status, that text is reported in place of the
// general one. The server does have a list, so the status is what stops the fetch.
void TestGameListTransfer::serverErrorTextIsReported()
{
    GameListServer::Faults faults;
    faults.infoErrorStatus = 3;
    faults.infoErrorText = QStringLiteral("游戏列表尚未就绪");
    m_server->setFaults(faults);
    m_server->setList(randomBytes(10, 8));
    startSync(3600000);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder->errors, QStringList{faults.infoErrorText}, kWaitMs);
    QVERIFY(log(22).isEmpty());
}

void TestGameListTransfer::unreachableServer()
{
    QVERIFY(m_cafe.console().stopListening(Service::GameManager, PortKind::Extern));
    startSync(200);
    const QString text = QStringLiteral("同步资源中心游戏数据失败：连接柏岭更新服务管理器不成功.");
    // Two errors show that the cycles go on after a failed connection. The exact number depends on
    // timing, so the text is checked on the first alone.
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->errors.size() >= 2, kWaitMs);
    QCOMPARE(m_recorder->errors.front(), text);

    // Listening again: a later cycle connects and fetches.
    const QByteArray list = randomBytes(20, 9);
    // Set before the server listens again, so the first cycle that gets through already finds it.
    m_server->setList(list);
    QVERIFY(m_cafe.console().resumeListening(Service::GameManager, PortKind::Extern));
    QTRY_COMPARE_WITH_TIMEOUT(CopyGameListBuffer().bytes, list, kWaitMs);
}

void TestGameListTransfer::stopWakesTransferOnSilentServer()
{
    // Long idle steps: a silent block would hold the exchange for 10 steps,
    // 40 s, longer than the stop waits.
    SetSocketIdleStepForTest(4000);
    const QByteArray previous = randomBytes(50, 10);
    GameListBuffer::instance().publish(previous, md5(previous));
    m_server->setList(randomBytes(100000, 11));
    testpeer::Faults silent;
    silent.silent = true;
    // Only block requests go unanswered. The list info is still served, so the transfer gets as
    // far as waiting for a block.
    silent.when = command(22);
    m_cafe.console().setFaults(Service::GameManager, PortKind::Extern, silent);
    startSync(3600000);
    // Stopping before the block request has gone out would end an idle synchronisation and not
    // test the waking of a blocked read.
    QVERIFY(m_cafe.console().waitForRequests(1, command(22), kWaitMs));
    // Woken by the shutdown: the idle limit is further off than the stop's wait.
    const bool stopped = m_sync->stopSync(kWaitMs);
    SetSocketIdleStepForTest(1000);
    QVERIFY(stopped);
    QCOMPARE(CopyGameListBuffer().bytes, previous);
}

void TestGameListTransfer::blockReadAsTheMessageClassReads_data()
{
    // gamelistblock_ack bodies: 08 index, 10 blocksize, 1a blockdata.
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("plain") << QByteArray::fromHex("0801100318036162631a03616263");
    QTest::newRow("fields twice, the last counts")
        << QByteArray::fromHex("1a0278781002100318036162631a03646566");
    // Fields 5, 6 and 7 do not exist in the message, and tag 15 is field 2, blocksize, sent as a
    // fixed32. All of them have to be stepped over by their own length to reach the data "abc".
    QTest::newRow("unknown fields of every kind")
        << QByteArray::fromHex("28053102030405060708093a02787815010203041a03616263");
    // 18 05 is field 3 with the wire type of a number. It must not touch the data "xx" read before
    // it, and the blocksize 5 after it still counts.
    QTest::newRow("blockdata as a varint") << QByteArray::fromHex("1a02787818051005");
    // The second blockdata announces 10 bytes and brings 2. The row settles what is left of the
    // "xx" and the blocksize 10 read before it.
    QTest::newRow("a later blockdata cut short") << QByteArray::fromHex("1a027878100a1a0a6162");
    QTest::newRow("blocksize cut short") << QByteArray::fromHex("1a02787810ff");
    // The six bytes spell tag 08 with padding, though a 32-bit tag never needs more than five. A
    // reader that accepted it would go on to the "abc" behind it.
    QTest::newRow("a tag of six bytes") << QByteArray::fromHex("1a0278788880808080000a1a03616263");
    // 2b opens a group of field 5. The "abc" after it has the tag of blockdata but belongs to the
    // group, so it must not be taken for the block's data.
    QTest::newRow("a group") << QByteArray::fromHex("2b08011a03616263241a027878");
    // 24 ends a group that was never opened. With different data before and after it, the result
    // shows whether reading stopped there; the zero tag in the next row is tested the same way.
    QTest::newRow("an end of group") << QByteArray::fromHex("1a027878241a03616263");
    QTest::newRow("a zero tag") << QByteArray::fromHex("1a027878001a03616263");
    QTest::newRow("nothing") << QByteArray();
}

// The block is read in place where the message is plainly encoded, by the
// message class otherwise: either way what the message class reads.
void TestGameListTransfer::blockReadAsTheMessageClassReads()
{
    QFETCH(QByteArray, body);
    // The block may point into these bytes when it is read in place, so the packet has to live
    // until the comparison at the end.
    const QByteArray reply = BuildMessagePacket(22, 6, body);
    gamelisttransfer::Block block;
    QString error;
    // Ok is expected for the broken bodies too: this step reports what could be read, and does not
    // judge whether the body was whole.
    QCOMPARE(gamelisttransfer::ReadBlock(reply.constData(), std::size_t(reply.size()), block, error),
             gamelisttransfer::Outcome::Ok);
    // The result of the parse is dropped on purpose. For a broken body the fields set before the
    // fault are the expected values, and ReadBlock has to agree with them.
    vn_msg::vgamemgr::publicmsg::gamelistblock_ack ack;
    (void)ack.ParseFromArray(body.constData(), body.size());
    QCOMPARE(block.blocksize, ack.blocksize());
    QCOMPARE(QByteArray(block.data.data(), int(block.data.size())),
             QByteArray::fromStdString(ack.blockdata()));
}

// SyncRecorder and the test class both have Q_OBJECT in this .cpp file, so their moc output is
// included here, after both classes.
QTEST_GUILESS_MAIN(TestGameListTransfer)
#include "tst_gamelisttransfer.moc"
