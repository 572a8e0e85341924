// The download command's decisions: the selection, the 10 GiB reserve, the
// disk, the trimming and the sync target.
#include "gamedownload/page/DownloadPlan.h"

#include <QtTest>

using namespace downloadplan;

// Lets QVector<DiskRecord> be used as a test data column. It has to come before the first
// addColumn or QFETCH with that type.
Q_DECLARE_METATYPE(DiskRecord)

namespace {

// 64 bits wide because the products used below, such as 20 * kGiB, don't fit in 32.
constexpr quint64 kGiB = quint64(1) << 30;
constexpr quint64 kMiB = quint64(1) << 20;

// Free space and size are in MiB, while game sizes and queued bytes are in bytes. The default size
// is 4194304 MiB, or 4 TiB. In these tests type 4 is a download disk and type 1 a game disk.
DiskRecord disk(char letter, quint32 type, quint64 freeMiB, quint64 sizeMiB = 1 << 22)
{
    DiskRecord d;
    d.diskdriver = quint32(letter);
    d.disktype = type;
    d.diskfreesize = freeMiB;
    d.disksize = sizeMiB;
    return d;
}

// Sets just the fields the plan's decisions are tested on: the size in bytes, the clicks as
// popularity, and the local state.
GameRecord game(quint32 gid, quint64 size, quint32 clicks, quint32 state = GameRecord::kNotDownloaded)
{
    GameRecord g;
    g.gid = gid;
    g.gsize = size;
    g.idcclick = clicks;
    g.localState = state;
    return g;
}

// Reports the given bytes for one drive letter and 0 for any other, so a decision that asks about
// the wrong drive sees an empty queue.
QueuedBytes queuedOn(char letter, qint64 bytes)
{
    return [letter, bytes](int drive) { return drive == letter ? bytes : qint64(0); };
}

// Draws the numbers given, in order.
Draw scripted(QVector<int> numbers, QVector<int> *counts = nullptr)
{
    // The numbers sit behind a shared pointer because copying the function must not copy the list:
    // every copy continues where the last draw stopped. It also lets a lambda that isn't mutable
    // remove numbers.
    auto left = std::make_shared<QVector<int>>(std::move(numbers));
    return [left, counts](int n) {
        // Records the upper bound each draw was asked for, which shows both how many draws took
        // place and from how many servers.
        if (counts)
            counts->append(n);
        // Once the numbers run out, each further draw gives 0, so {0} works as an endless run of
        // zeros.
        return left->isEmpty() ? 0 : left->takeFirst();
    };
}

} // namespace

class TestDownloadPlan : public QObject
{
    Q_OBJECT

private slots:
    void selectionIsASetOfIds();
    void reserve_data();
    void reserve();
    void downloadDiskShort_data();
    void downloadDiskShort();
    void chooseDisk_data();
    void chooseDisk();
    void trimming_data();
    void trimming();
    void syncTarget_data();
    void syncTarget();
    void consoleAsSyncTarget();
};

// The ids keep the order of their first appearance. The sizes 100, 20 and 3 add up to 123 only if
// each known game is counted once.
void TestDownloadPlan::selectionIsASetOfIds()
{
    GameMap games;
    games.insert(1, game(1, 100, 0));
    games.insert(2, game(2, 20, 0, GameRecord::kQueued));
    games.insert(3, game(3, 3, 0, GameRecord::kPresent));
    // Id 1 twice, 9 unknown: each id once, the unknown one without size.
    Selection s = collect({1, 2, 1, 9, 3}, games, false);
    QCOMPARE(s.gids, (QVector<quint32>{1, 2, 9, 3}));
    QCOMPARE(s.size, quint64(123));
    QVERIFY(s.hasNew);
    // With the last argument true the queued game 2 is dropped and the present game 3 stays.
    // Nothing new is left in the selection, so hasNew is false.
    s = collect({2, 3, 3, 2}, games, true);
    QCOMPARE(s.gids, QVector<quint32>{3});
    QCOMPARE(s.size, quint64(3));
    QVERIFY(!s.hasNew);
}

void TestDownloadPlan::reserve_data()
{
    QTest::addColumn<quint64>("free");
    QTest::addColumn<quint64>("need");
    QTest::addColumn<bool>("fits");
    // 20 - 10 leaves exactly the reserve, which is enough here. The next row needs one byte more
    // and fails.
    QTest::newRow("exactly 10 GiB left") << 20 * kGiB << 10 * kGiB << true;
    QTest::newRow("a byte less") << 20 * kGiB << 10 * kGiB + 1 << false;
    QTest::newRow("need equals free") << 5 * kGiB << 5 * kGiB << false;
    // The sizes are unsigned, so 5 GiB - 6 GiB would wrap round to a huge number and look like
    // plenty of room. The need has to be compared with the free space before subtracting.
    QTest::newRow("need above free") << 5 * kGiB << 6 * kGiB << false;
    QTest::newRow("nothing needed, 10 GiB free") << 10 * kGiB << quint64(0) << true;
    QTest::newRow("nothing free") << quint64(0) << quint64(0) << false;
}

void TestDownloadPlan::reserve()
{
    QFETCH(quint64, free);
    QFETCH(quint64, need);
    QFETCH(bool, fits);
    QCOMPARE(keepsReserve(free, need), fits);
}

void TestDownloadPlan::downloadDiskShort_data()
{
    QTest::addColumn<QVector<DiskRecord>>("disks");
    QTest::addColumn<quint64>("selected");
    QTest::addColumn<qint64>("queuedOnD");
    QTest::addColumn<bool>("shortOfRoom");
    const quint64 freeMiB = 30 * 1024; // 30 GiB
    // 30 GiB free, less 5 queued and 15 selected, leaves 10, just enough. One more selected byte
    // tips the next row.
    QTest::newRow("exactly 10 GiB left is not short")
        << QVector<DiskRecord>{disk('D', 4, freeMiB)} << 15 * kGiB << qint64(5 * kGiB) << false;
    QTest::newRow("a byte more is short")
        << QVector<DiskRecord>{disk('D', 4, freeMiB)} << 15 * kGiB + 1 << qint64(5 * kGiB) << true;
    // The queue alone exceeds the free space: 30 - 40 must count as short and not wrap round.
    QTest::newRow("more queued than free") << QVector<DiskRecord>{disk('D', 4, freeMiB)} << quint64(1)
                                           << qint64(40 * kGiB) << true;
    // Without a download disk there is nothing to run short, even with 100 GiB selected and a full
    // game disk.
    QTest::newRow("no download disk") << QVector<DiskRecord>{disk('E', 1, 0)} << 100 * kGiB << qint64(0) << false;
    // Disk E has 1 TiB free and passes, but D keeps only 30 - 25 = 5 GiB. One download disk
    // without room is enough for the answer.
    QTest::newRow("a second download disk is short")
        << QVector<DiskRecord>{disk('E', 4, 1 << 20), disk('D', 4, freeMiB)} << 25 * kGiB << qint64(0) << true;
}

void TestDownloadPlan::downloadDiskShort()
{
    QFETCH(QVector<DiskRecord>, disks);
    QFETCH(quint64, selected);
    QFETCH(qint64, queuedOnD);
    QFETCH(bool, shortOfRoom);
    // The namespace is written out because the test slot of the same name hides the function here.
    QCOMPARE(downloadplan::downloadDiskShort(disks, selected, queuedOn('D', queuedOnD)), shortOfRoom);
}

void TestDownloadPlan::chooseDisk_data()
{
    QTest::addColumn<QVector<DiskRecord>>("disks");
    QTest::addColumn<int>("drive");
    // The type goes before the space: D is taken with 10 MiB free although E has 900, and it comes
    // before F, the roomier download disk, because it is listed first.
    QTest::newRow("first download disk") << QVector<DiskRecord>{disk('E', 1, 900), disk('D', 4, 10), disk('F', 4, 90)}
                                         << int('D');
    // F and G tie at 70, and the earlier one wins.
    QTest::newRow("most free game disk") << QVector<DiskRecord>{disk('E', 1, 50), disk('F', 1, 70), disk('G', 1, 70)}
                                         << int('F');
    // A game disk without free space is no candidate; 0 stands for no drive.
    QTest::newRow("nothing free") << QVector<DiskRecord>{disk('E', 1, 0)} << 0;
    QTest::newRow("no disk") << QVector<DiskRecord>() << 0;
}

void TestDownloadPlan::chooseDisk()
{
    QFETCH(QVector<DiskRecord>, disks);
    QFETCH(int, drive);
    QCOMPARE(int(chooseDownloadDisk(disks)), drive);
}

void TestDownloadPlan::trimming_data()
{
    QTest::addColumn<quint64>("freeMiB");
    QTest::addColumn<qint64>("queued");
    QTest::addColumn<QVector<quint32>>("kept");
    QTest::addColumn<bool>("stopped");
    // Games (gid: size, popularity) selected as 1, 2, 3, 4:
    // 1: 4 GiB, 10; 2: 2 GiB, 50; 3: 1 GiB, 30; 4: 1 GiB, 30.
    // Most popular first: 2, 3, 4 (equal popularity in selection order), 1.
    QTest::newRow("all fit") << quint64(30 * 1024) << qint64(0) << QVector<quint32>{2, 3, 4, 1} << false;
    // 18 GiB of room: 2 (16 left), 3 (15), 4 (14), 1 would leave 10: refused.
    QTest::newRow("exactly 10 GiB left is refused") << quint64(18 * 1024) << qint64(0) << QVector<quint32>{2, 3, 4}
                                                    << true;
    // 20 GiB free less 2 GiB queued gives the same 18 GiB of room as the row before, hence the
    // same result.
    QTest::newRow("queued bytes count") << quint64(20 * 1024) << qint64(2 * kGiB) << QVector<quint32>{2, 3, 4}
                                        << true;
    // The walk stops at the first that does not fit, smaller ones after it too.
    QTest::newRow("stops at the first") << quint64(13 * 1024) << qint64(0) << QVector<quint32>{2} << true;
    // 12 - 2 leaves exactly 10 GiB, which is refused. More than the reserve must remain here,
    // whereas keepsReserve accepts exactly 10.
    QTest::newRow("the most popular does not fit") << quint64(12 * 1024) << qint64(0) << QVector<quint32>() << true;
    // The room would be 30 - 40 GiB. A negative result has to mean no room at all.
    QTest::newRow("more queued than free") << quint64(30 * 1024) << qint64(40 * kGiB) << QVector<quint32>() << true;
}

void TestDownloadPlan::trimming()
{
    QFETCH(quint64, freeMiB);
    QFETCH(qint64, queued);
    QFETCH(QVector<quint32>, kept);
    QFETCH(bool, stopped);
    GameMap games;
    games.insert(1, game(1, 4 * kGiB, 10));
    games.insert(2, game(2, 2 * kGiB, 50));
    games.insert(3, game(3, kGiB, 30));
    games.insert(4, game(4, kGiB, 30));
    // The game disk is listed first and has far more space, so a result based on it would keep all
    // games and fail most rows.
    const QVector<DiskRecord> disks = {disk('E', 1, 1 << 30), disk('D', 4, freeMiB)};
    bool didStop = false;
    // Id 99 is not in the map. It is left out of the result without counting as a stop, as the row
    // where all games fit shows.
    QCOMPARE(fitToDownloadDisk({1, 2, 3, 4, 99}, games, disks, queuedOn('D', queued), &didStop), kept);
    QCOMPARE(didStop, stopped);
}

void TestDownloadPlan::syncTarget_data()
{
    QTest::addColumn<QVector<int>>("draws");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("drawsUsed");
    // Servers by name: CONSOLE (E game 500, D download), S1 (F 100, G 300, H download 9000), S2 (no disks).
    QTest::newRow("a server's most free game disk") << QVector<int>{1} << "S1" << int('G') << 1;
    // Draw 2 lands on S2, which has no disks, so a second draw is made and finds S1.
    QTest::newRow("no disks: draw again") << QVector<int>{2, 1} << "S1" << int('G') << 2;
    // The fifth number would lead to S1, but the search gives up after four draws, with -1 and an
    // empty name.
    QTest::newRow("four misses") << QVector<int>{2, 2, 2, 2, 1} << "" << -1 << 4;
}

void TestDownloadPlan::syncTarget()
{
    QFETCH(QVector<int>, draws);
    QFETCH(QString, server);
    QFETCH(int, disk);
    QFETCH(int, drawsUsed);
    // A QMap is sorted by key, so draw 0 means CONSOLE, 1 means S1 and 2 means S2, whatever the
    // order of insertion.
    QMap<QString, QVector<DiskRecord>> disks;
    // The leading colons reach the helper function, which the local variable of the same name
    // hides.
    disks.insert(QStringLiteral("CONSOLE"), {::disk('E', 1, 500), ::disk('D', 4, 100)});
    disks.insert(QStringLiteral("S1"), {::disk('H', 4, 9000), ::disk('F', 1, 100), ::disk('G', 1, 300)});
    disks.insert(QStringLiteral("S2"), {});
    QVector<int> counts;
    QString name;
    QCOMPARE(pickSyncTarget(disks, QStringLiteral("CONSOLE"), 'D', scripted(draws, &counts), name), disk);
    QCOMPARE(name, server);
    QCOMPARE(counts.size(), drawsUsed);
    // Each draw is made among all three servers: a miss does not take its server out of the next
    // draw.
    QVERIFY(std::all_of(counts.cbegin(), counts.cend(), [](int n) { return n == 3; }));
}

void TestDownloadPlan::consoleAsSyncTarget()
{
    QString name;
    // Its first disk is not a download disk: never.
    QMap<QString, QVector<DiskRecord>> disks;
    disks.insert(QStringLiteral("CONSOLE"), {disk('E', 1, 500), disk('D', 4, 100)});
    // Four zeros make every attempt land on the console, so -1 shows that it was refused each
    // time.
    QCOMPARE(pickSyncTarget(disks, QStringLiteral("CONSOLE"), 'D', scripted({0, 0, 0, 0}), name), -1);
    QVERIFY(name.isEmpty());
    // A download disk alone: never.
    disks.insert(QStringLiteral("CONSOLE"), {disk('D', 4, 100)});
    QCOMPARE(pickSyncTarget(disks, QStringLiteral("CONSOLE"), 'D', scripted({0}), name), -1);
    // Download disk first and more: the most free of the others, but never the
    // P2P download's disk.
    disks.insert(QStringLiteral("CONSOLE"), {disk('D', 4, 99999), disk('E', 1, 500), disk('F', 1, 900)});
    // D has by far the most space but is a download disk, so F with 900 is chosen over E with 500.
    QCOMPARE(pickSyncTarget(disks, QStringLiteral("CONSOLE"), 'D', scripted({0}), name), int('F'));
    QCOMPARE(name, QStringLiteral("CONSOLE"));
    // Now F is the drive of the P2P download and drops out, which leaves E.
    QCOMPARE(pickSyncTarget(disks, QStringLiteral("CONSOLE"), 'F', scripted({0}), name), int('E'));
    // No entries at all: no draw.
    QVector<int> counts;
    QCOMPARE(pickSyncTarget({}, QStringLiteral("CONSOLE"), 'D', scripted({0}, &counts), name), -1);
    QVERIFY(counts.isEmpty());
}

QTEST_GUILESS_MAIN(TestDownloadPlan)
#include "tst_downloadplan.moc"
