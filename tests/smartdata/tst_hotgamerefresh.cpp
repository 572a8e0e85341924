// The hot-game tab's refreshes over a large game list: read and ranked on the
// builder's thread while the GUI thread goes on, the newest one shown, and the
// page destroyed while a read is under way.
#include "smartdata/GameHotAnalyse.h"
#include "smartdata/GameHotAnalyseModel.h"
#include "smartdata/HotGameBuilder.h"

#include "common/ThreadNames.h"
#include "common/Waits.h"

#include <QTableView>
#include <QTimer>

#include <QtTest>

#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr int kGames = 20000;

// The holder's games for a version of the picture: every tenth in a hidden
// category, the counts shuffled differently per version.
QVector<HotGame> picture(int version)
{
    QVector<HotGame> games;
    games.reserve(kGames);
    for (quint32 i = 0; i < kGames; ++i) {
        const quint32 cid = i % 10 == 0 ? hotgames::kHiddenCategoryA : 1 + i % 5;
        const quint32 click = (i * 7919u + quint32(version) * 104729u) % 100000u;
        games.append(HotGame{10001 + i, cid, QStringLiteral("游戏%1").arg(i), click});
    }
    return games;
}

const CategoryNames kNames{{1, QStringLiteral("网络游戏")},
                           {2, QStringLiteral("休闲游戏")},
                           {3, QStringLiteral("单机游戏")},
                           {4, QStringLiteral("棋牌游戏")},
                           {5, QStringLiteral("对战平台")}};

QVector<quint32> topIds(const QVector<HotGame> &games, Qt::SortOrder order = Qt::DescendingOrder)
{
    QVector<quint32> ids;
    for (const HotGame &game : hotgames::rank(games, order))
        ids.append(game.gid);
    return ids;
}

QVector<quint32> shownIds(const GameHotAnalyse &page)
{
    QVector<quint32> ids;
    for (int row = 0; row < page.model()->gameCount(); ++row)
        ids.append(page.model()->gameId(row));
    return ids;
}

// The versions the source's reads were made of, and the threads they ran on.
struct Reads
{
    void add(int version)
    {
        std::lock_guard<std::mutex> hold(lock);
        versions.append(version);
        threads.append(std::this_thread::get_id());
    }
    QList<int> read()
    {
        std::lock_guard<std::mutex> hold(lock);
        return versions;
    }
    bool allOffThisThread()
    {
        std::lock_guard<std::mutex> hold(lock);
        return !threads.isEmpty() && !threads.contains(std::this_thread::get_id());
    }

    std::mutex lock;
    QList<int> versions;
    QVector<std::thread::id> threads;
};

// Reads `*version` at each refresh; the games are made on the reading thread.
GameHotAnalyse::Source sourceOf(const int *version, Reads *reads)
{
    return [version, reads] {
        const int v = *version;
        return [v, reads] {
            reads->add(v);
            return GameHotAnalyse::Snapshot{picture(v), kNames};
        };
    };
}

} // namespace

class TestHotGameRefresh : public QObject
{
    Q_OBJECT

private slots:
    // While the games are read and ranked the GUI thread goes on; then the ten
    // rows show them, and the selection follows its game.
    void refreshIsBuiltOffTheGuiThread()
    {
        GameHotAnalyse page;
        page.resize(920, 560);
        page.show();
        auto *builder = page.findChild<HotGameBuilder *>();
        QVERIFY(builder);
        auto *table = page.findChild<QTableView *>(QStringLiteral("table"));
        page.reload({picture(1), kNames});
        const quint32 chosen = page.model()->gameId(2);
        table->selectRow(2);
        QCOMPARE(page.selectedIds(), QVector<quint32>{chosen});

        // The next picture puts the selected game first.
        QVector<HotGame> next = picture(2);
        next[int(chosen - 10001)].svrclick = 4294967295u;
        Reads reads;
        page.setSource([&next, &reads] {
            return [games = next, &reads] {
                reads.add(2);
                return GameHotAnalyse::Snapshot{games, kNames};
            };
        });
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
        timer.start(0);
        builder->setHeldForTest(true);
        page.onUpdateSection();
        QTRY_VERIFY_WITH_TIMEOUT(builder->isHoldingForTest(), kLoadedWaitMs);
        QVERIFY(threadnames::current().contains(QStringLiteral("hotgames")));
        const int atHold = ticks;
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= atHold + 20, kLoadedWaitMs);
        QCOMPARE(shownIds(page), topIds(picture(1)));

        builder->setHeldForTest(false);
        const QVector<quint32> expected = topIds(next);
        QCOMPARE(expected.first(), chosen);
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(page), expected, kLoadedWaitMs);
        QVERIFY(reads.allOffThisThread());
        QCOMPARE(reads.read(), QList<int>{2});
        QCOMPARE(page.model()->index(0, GameHotAnalyseModel::Rank).data().toString(), QStringLiteral("No 1"));
        QCOMPARE(page.model()->index(0, GameHotAnalyseModel::Popularity).data().toString(),
                 QStringLiteral("4294967295"));
        QCOMPARE(page.model()->index(0, GameHotAnalyseModel::Category).data().toString(),
                 kNames.value(next[int(chosen - 10001)].cid));
        QCOMPARE(page.selectedIds(), QVector<quint32>{chosen});
        QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), 0);
        QVERIFY(table->isVisible());
    }

    // Steps after a refresh of version 1 that is held while being built: a
    // positive number a refresh of that version, a negative one a reload.
    void newestWins_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QList<int>>("read");
        QTest::addColumn<QList<int>>("shown"); // the versions the table shows, one after the other

        QTest::newRow("refreshes") << QList<int>{2, 3} << QList<int>{1, 3} << QList<int>{3};
        QTest::newRow("reload") << QList<int>{-2} << QList<int>{1} << QList<int>{2};
        QTest::newRow("reload, then a refresh") << QList<int>{-2, 3} << QList<int>{1, 3} << QList<int>{2, 3};
    }

    void newestWins()
    {
        QFETCH(QList<int>, steps);
        QFETCH(QList<int>, read);
        QFETCH(QList<int>, shown);
        for (int v : {2, 3})
            QVERIFY(topIds(picture(v)) != topIds(picture(v - 1)));
        GameHotAnalyse page;
        auto *builder = page.findChild<HotGameBuilder *>();
        QVERIFY(builder);
        int version = 1;
        Reads reads;
        page.setSource(sourceOf(&version, &reads));
        // Results the page has had its turn at (its own connection comes first).
        int built = 0;
        connect(
            builder, &HotGameBuilder::ready, this, [&built] { ++built; }, Qt::QueuedConnection);
        QList<QVector<quint32>> applied;
        connect(page.model(), &GameHotAnalyseModel::refreshSelect, this,
                [&applied, &page] { applied.append(shownIds(page)); });

        builder->setHeldForTest(true);
        page.onUpdateSection();
        QTRY_VERIFY_WITH_TIMEOUT(builder->isHoldingForTest(), kLoadedWaitMs);
        for (int step : steps) {
            if (step < 0) {
                page.reload({picture(-step), kNames});
            } else {
                version = step;
                page.onUpdateSection();
            }
        }
        builder->setHeldForTest(false);
        QTRY_COMPARE_WITH_TIMEOUT(built, read.size(), kLoadedWaitMs);
        QCOMPARE(reads.read(), read);
        QList<QVector<quint32>> expected;
        for (int v : shown)
            expected.append(topIds(picture(v)));
        QCOMPARE(applied, expected);
    }

    // The order flips while a refresh is built for the old one: the refresh's
    // games show in the new order, and keep being ranked by it.
    void orderChangedWhileBuilding()
    {
        GameHotAnalyse page;
        auto *builder = page.findChild<HotGameBuilder *>();
        QVERIFY(builder);
        page.reload({picture(1), kNames});
        int version = 2;
        Reads reads;
        page.setSource(sourceOf(&version, &reads));
        builder->setHeldForTest(true);
        page.onUpdateSection();
        QTRY_VERIFY_WITH_TIMEOUT(builder->isHoldingForTest(), kLoadedWaitMs);
        page.model()->sort(GameHotAnalyseModel::Popularity, Qt::AscendingOrder);
        QCOMPARE(shownIds(page), topIds(picture(1), Qt::AscendingOrder));
        builder->setHeldForTest(false);
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(page), topIds(picture(2), Qt::AscendingOrder), kLoadedWaitMs);
        QCOMPARE(page.model()->index(0, GameHotAnalyseModel::Rank).data().toString(),
                 QStringLiteral("No 10"));
        page.model()->sort(GameHotAnalyseModel::Popularity, Qt::DescendingOrder);
        QCOMPARE(shownIds(page), topIds(picture(2)));
    }

    // The page goes while its read is held or under way: the destructor waits
    // for nothing held, and the read's copies go with the builder's thread.
    void destroyedWhileReading_data()
    {
        QTest::addColumn<bool>("held");

        QTest::newRow("held") << true;
        QTest::newRow("reading") << false;
    }

    void destroyedWhileReading()
    {
        QFETCH(bool, held);
        const auto token = std::make_shared<int>(0);
        Reads reads;
        auto page = std::make_unique<GameHotAnalyse>();
        page->setSource([token, &reads] {
            return [token, &reads] {
                reads.add(1);
                return GameHotAnalyse::Snapshot{picture(1), kNames};
            };
        });
        auto *builder = page->findChild<HotGameBuilder *>();
        QVERIFY(builder);
        builder->setHeldForTest(held);
        page->onUpdateSection();
        if (held)
            QTRY_VERIFY_WITH_TIMEOUT(builder->isHoldingForTest(), kLoadedWaitMs);
        page.reset();
        QCOMPARE(token.use_count(), 1L);
        if (held)
            QVERIFY(reads.read().isEmpty());
        QCoreApplication::processEvents(); // a result announced meanwhile has nowhere to go
    }
};

QTEST_MAIN(TestHotGameRefresh)
#include "tst_hotgamerefresh.moc"
