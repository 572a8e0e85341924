/*
 * Checks the hot-game tab from its ranking function up to the live page. Ranking and category
 * texts are tested on plain HotGame values, then the model's ten rows, then the page with its
 * table, hint and selection, and last the way from the holder's maps through a snapshot to the
 * tab. Games reach the page in two ways. reload() has shown its snapshot by the time it returns,
 * so the tests compare at once; onUpdateSection() asks the source and the result arrives through
 * the event loop, so those tests wait with the QTRY macros.
 */
#include "smartdata/GameHotAnalyse.h"
#include "smartdata/GameHotAnalyseModel.h"
#include "smartdata/HotGameRanking.h"
#include "smartdata/HotGameSource.h"

#include "gamedownload/data/SrcMgr.h"

#include "widgets/CellMarkup.h"

#include "common/Waits.h"

#include <QAbstractItemModelTester>
#include <QTableView>

#include <QtTest>

#include <algorithm>

// QTest keeps column values as meta types, so addColumn and QFETCH need this for the list of
// games. It has to stand at global scope and ahead of the first use.
Q_DECLARE_METATYPE(QVector<HotGame>)

namespace {

// The default category 1 is not a hidden one, so a game made without a category takes part in the
// ranking.
HotGame game(quint32 gid, quint32 svrclick, quint32 cid = 1)
{
    return HotGame{gid, cid, QString("game %1").arg(gid), svrclick};
}

// Reads the games as they are at each refresh.
GameHotAnalyse::Source sourceOf(const QVector<HotGame> &games)
{
    // The outer call copies the list when the refresh is asked for, and the inner one owns that
    // copy. A test may therefore change its list right after onUpdateSection() without disturbing
    // the read. The list itself is held by reference and must still exist at each refresh.
    return [&games] { return [copy = games] { return GameHotAnalyse::Snapshot{copy, {}}; }; };
}

// Keeps the order of the games, so comparing the result checks the ranking as well as which games
// are in it.
QList<quint32> ids(const QVector<HotGame> &games)
{
    QList<quint32> out;
    for (const HotGame &g : games)
        out << g.gid;
    return out;
}

} // namespace

// The ranking over plain game values, in the holder's order (ascending ids).
class TestHotGames : public QObject
{
    Q_OBJECT

private slots:
    void rank_data()
    {
        QTest::addColumn<QVector<HotGame>>("games");
        QTest::addColumn<QList<quint32>>("ranked");

        QTest::newRow("fewer than ten") << QVector<HotGame>{game(10001, 5), game(10002, 9)}
                                        << QList<quint32>{10002, 10001};
        // The equal games go in as 10003, 10001 and must come out as 10001, 10003: the id decides
        // a tie, not the place in the input.
        QTest::newRow("ties by id") << QVector<HotGame>{game(10003, 7), game(10001, 7), game(10002, 8)}
                                    << QList<quint32>{10002, 10001, 10003};
        // The hidden games have the highest counts, 100 each, so they would lead the list if they
        // were let through. Categories 76 and 79 stay in and pin both ends of the hidden range.
        QTest::newRow("categories 77 and 78 left out")
            << QVector<HotGame>{game(10001, 100, 77), game(10002, 100, 78), game(10003, 1, 76), game(10004, 2, 79)}
            << QList<quint32>{10004, 10003};
        // Counts use all 32 bits. Read as signed, 4294967295 would be -1 and 2147483648 negative
        // too, and both would fall behind the game with 1.
        QTest::newRow("4294967295 comes first")
            << QVector<HotGame>{game(10001, 2147483648u), game(10002, 4294967295u), game(10003, 1)}
            << QList<quint32>{10002, 10001, 10003};
        // Counts run 0 to 11 and start over, so i = 11 and i = 23 share the top count 11 and
        // become ids 10012 and 10024. Five such pairs, counts 11 down to 7, fill the ten places.
        QVector<HotGame> many;
        for (quint32 i = 0; i < 25; ++i)
            many << game(10001 + i, i % 12);
        QTest::newRow("only ten of more")
            << many << QList<quint32>{10012, 10024, 10011, 10023, 10010, 10022, 10009, 10021, 10008, 10020};
        QTest::newRow("none") << QVector<HotGame>() << QList<quint32>();
    }

    void rank()
    {
        QFETCH(QVector<HotGame>, games);
        QFETCH(QList<quint32>, ranked);
        QCOMPARE(ids(hotgames::rank(games)), ranked);
    }

    void ascending()
    {
        // Only the counts turn round: the two games with count 1 come first, and between them the
        // lower id still leads.
        const QVector<HotGame> games{game(10001, 5), game(10002, 1), game(10003, 1)};
        QCOMPARE(ids(hotgames::rank(games, Qt::AscendingOrder)), (QList<quint32>{10002, 10003, 10001}));
    }

    void categoryText_data()
    {
        QTest::addColumn<quint32>("gid");
        QTest::addColumn<quint32>("cid");
        QTest::addColumn<QString>("text");

        // Id 10000 gets the fallback text although category 3 has a name, while 10001 with the
        // same category gets that name. The two rows pin the border between own and listed games.
        QTest::newRow("own game") << 10000u << 3u << "自定义";
        QTest::newRow("listed game") << 10001u << 3u << "网络游戏";
        QTest::newRow("category missing") << 10001u << 4u << "自定义";
    }

    void categoryText()
    {
        QFETCH(quint32, gid);
        QFETCH(quint32, cid);
        QFETCH(QString, text);
        const CategoryNames names{{3, "网络游戏"}};
        QCOMPARE(hotgames::categoryText(HotGame{gid, cid, "g", 0}, names), text);
    }

    void modelShowsTenRows()
    {
        GameHotAnalyseModel model;
        // Watches the model through every later change and reports a broken model rule as a
        // failure of this test. It is declared after the model so that it is destroyed first.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 10);
        QVERIFY(model.index(0, 0).data().isNull());
        // Four games give three filled rows: 10003 has the highest count but sits in hidden
        // category 77. Game 20 shows the fallback text for its low id, game 10002 because category
        // 4 has no name here.
        model.setGames({game(10001, 5, 3), game(20, 9, 3), game(10002, 7, 4), game(10003, 99, 77)}, {{3, "网络游戏"}});
        QCOMPARE(model.rowCount(), 10);
        const QStringList row0{"No 1", "game 20", "自定义", "9"};
        const QStringList row1{"No 2", "game 10002", "自定义", "7"};
        const QStringList row2{"No 3", "game 10001", "网络游戏", "5"};
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(model.index(0, c).data().toString(), row0[c]);
            QCOMPARE(model.index(1, c).data().toString(), row1[c]);
            QCOMPARE(model.index(2, c).data().toString(), row2[c]);
            QVERIFY(model.index(3, c).data().isNull()); // empty rows, no rank either
            QCOMPARE(model.index(9, c).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        }
        // Names and categories come from outside: plain text.
        QVERIFY(model.index(0, 1).data(cellmarkup::PlainTextRole).toBool());
        QVERIFY(!model.index(0, 0).data(cellmarkup::PlainTextRole).toBool());
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("排名TOP"));
        for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical})
            QCOMPARE(model.headerData(1, orientation, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        // An edit on a valid index is accepted but changes nothing, as the next line shows; only
        // an invalid index is refused.
        QVERIFY(model.setData(model.index(0, 1), QString("x")));
        QCOMPARE(model.index(0, 1).data().toString(), row0[1]);
        QVERIFY(!model.setData(QModelIndex(), QString("x")));
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    }

    void refillAnnouncesChangedRows()
    {
        GameHotAnalyseModel model;
        model.setGames({game(10001, 5), game(10002, 4), game(10003, 3)}, {});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // The ranking goes from 10001, 10002, 10003 to 10001, 10003, 10002. Row 0 stays as it was,
        // so one dataChanged covering rows 1 to 2 is expected. A model reset would make a view
        // drop its selection.
        model.setGames({game(10001, 5), game(10002, 2), game(10003, 3)}, {}); // rows 1 and 2 swap
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(changed[0][1].toModelIndex().row(), 2);
        QCOMPARE(reset.size(), 0);
        changed.clear();
        model.setGames({}, {});
        QCOMPARE(changed.size(), 1);
        // The three filled rows become empty. The announced range ends at row 2, since rows 3 to 9
        // were empty before and still are.
        QCOMPARE(changed[0][1].toModelIndex().row(), 2);
        QCOMPARE(model.gameCount(), 0);
    }

    void pageShowsHintWithoutGames()
    {
        GameHotAnalyse page;
        page.resize(920, 560);
        page.show();
        auto *table = page.findChild<QTableView *>("table");
        auto *hint = page.findChild<QWidget *>("hintLable");
        QVERIFY(table->isVisible());
        QVERIFY(!hint->isVisible());
        // An empty source leaves the page as it is: the table stays and the hint does not appear,
        // although no game has been shown yet.
        page.setSource({});
        page.onUpdateSection(); // no source: nothing happens
        QVERIFY(table->isVisible());
        QVector<HotGame> games{game(10001, 5), game(10002, 6)};
        page.setSource(sourceOf(games));
        page.onUpdateSection();
        QTRY_COMPARE_WITH_TIMEOUT(page.model()->gameCount(), 2, kLoadedWaitMs);
        // The list is not empty, but its one game is in a hidden category. Nothing is left to
        // rank, and that is what brings up the hint.
        games = {game(10003, 1, 77)};
        page.onUpdateSection();
        QTRY_VERIFY_WITH_TIMEOUT(!table->isVisible(), kLoadedWaitMs);
        QVERIFY(hint->isVisible());
        games = {game(10004, 1)};
        page.onUpdateSection();
        QTRY_VERIFY_WITH_TIMEOUT(table->isVisible(), kLoadedWaitMs);
    }

    void selectionFollowsTheGame()
    {
        GameHotAnalyse page;
        auto *table = page.findChild<QTableView *>("table");
        page.reload({{game(10001, 5), game(10002, 4), game(10003, 3)}, {}});
        table->selectRow(1);
        QCOMPARE(page.selectedIds(), QVector<quint32>{10002});
        // Game 10002 rises from 4 to 9 and moves from row 1 to row 0. The selection has to be
        // found again by id, as row 1 now holds 10001.
        page.reload({{game(10001, 5), game(10002, 9), game(10003, 3)}, {}});
        QCOMPARE(page.selectedIds(), QVector<quint32>{10002});
        QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), 0);
        page.reload({{game(10001, 5), game(10003, 3)}, {}}); // the game left
        QCOMPARE(page.selectedIds(), QVector<quint32>());
    }

    // The search slots clear the selection; the edit's one also refills.
    void searchSlotsClearTheSelection()
    {
        GameHotAnalyse page;
        auto *table = page.findChild<QTableView *>("table");
        QVector<HotGame> games{game(10001, 5), game(10002, 4)};
        page.setSource(sourceOf(games));
        page.onUpdateSection();
        QTRY_COMPARE_WITH_TIMEOUT(page.model()->gameCount(), 2, kLoadedWaitMs);
        table->selectRow(0);
        page.onTextChanged(QStringLiteral("x"));
        QVERIFY(page.selectedIds().isEmpty());
        // Still two games after the text change; the selection went without a refill.
        QCOMPARE(page.model()->gameCount(), 2);
        table->selectRow(1);
        // The third game is added before the slot runs, so the count going from 2 to 3 proves that
        // the slot asked the source again.
        games.append(game(10003, 9));
        page._onSoEditChanged(QStringLiteral("x"));
        QVERIFY(page.selectedIds().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(page.model()->gameCount(), 3, kLoadedWaitMs);
    }

    // After a refill the selected rows hold the selected games again, also when
    // as many games are shown as are selected.
    void reselection_data()
    {
        QTest::addColumn<QVector<HotGame>>("before");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QVector<HotGame>>("after");
        QTest::addColumn<QList<quint32>>("selected");
        QTest::addColumn<QList<int>>("selectedRows");

        QTest::newRow("game moves up") << QVector<HotGame>{game(10001, 5), game(10002, 4), game(10003, 3)}
                                       << QList<int>{1} << QVector<HotGame>{game(10001, 5), game(10002, 9)}
                                       << QList<quint32>{10002} << QList<int>{0};
        // Game 10003 takes row 0 from 10001, which drops to row 1, and 10002 is gone. Rows 0 and 1
        // were both selected, yet the newcomer must not inherit a selection from its row.
        QTest::newRow("all shown selected, one game replaced")
            << QVector<HotGame>{game(10001, 5), game(10002, 4)} << QList<int>{0, 1}
            << QVector<HotGame>{game(10001, 5), game(10003, 6)} << QList<quint32>{10001} << QList<int>{1};
        // Both games stay selected while trading rows, so the selected rows remain 0 and 1.
        QTest::newRow("all shown selected, places swapped")
            << QVector<HotGame>{game(10001, 5), game(10002, 4)} << QList<int>{0, 1}
            << QVector<HotGame>{game(10001, 2), game(10002, 4)} << QList<quint32>{10001, 10002}
            << QList<int>{0, 1};
        QTest::newRow("every game left") << QVector<HotGame>{game(10001, 5)} << QList<int>{0}
                                         << QVector<HotGame>{} << QList<quint32>{} << QList<int>{};
    }

    void reselection()
    {
        QFETCH(QVector<HotGame>, before);
        QFETCH(QList<int>, rows);
        QFETCH(QVector<HotGame>, after);
        QFETCH(QList<quint32>, selected);
        QFETCH(QList<int>, selectedRows);
        GameHotAnalyse page;
        auto *table = page.findChild<QTableView *>("table");
        page.reload({before, {}});
        // Select without Clear adds to the selection, so rows 0 and 1 can both end up selected.
        for (int row : rows)
            table->selectionModel()->select(page.model()->index(row, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
        page.reload({after, {}});
        QList<quint32> ids = page.selectedIds().toList();
        // Sorted, as the order in which selected games are handed out is not part of the check.
        // The rows below are sorted for the same reason.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, selected);
        QList<int> shown;
        for (const QModelIndex &index : table->selectionModel()->selectedRows())
            shown << index.row();
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, selectedRows);
    }

    // The holder's games and categories reach the tab, and its signal reloads it.
    void holderFeedsTheTab()
    {
        GameMap games;
        GameRecord listed;
        listed.gid = 10001;
        listed.cid = 3;
        listed.gname = QStringLiteral("剑侠情缘");
        listed.svrclick = 4294967295u;
        games.insert(listed.gid, listed);
        // Copies the listed game with its huge count, so only its category keeps it out of the
        // ranking.
        GameRecord hidden = listed;
        hidden.gid = 10002;
        hidden.cid = 77;
        games.insert(hidden.gid, hidden);
        GameTypeMap types;
        GameTypeRecord type;
        type.tkey = 3;
        type.tname = QStringLiteral("网络游戏");
        types.insert(type.tkey, type);

        const GameHotAnalyse::Snapshot snapshot = hotgamesource::snapshot(games, types);
        // The snapshot still carries the hidden game; it is rank() that leaves it out a few lines
        // below.
        QCOMPARE(ids(snapshot.games), (QList<quint32>{10001, 10002}));
        QCOMPARE(snapshot.games[0].gname, listed.gname);
        QCOMPARE(snapshot.games[0].cid, 3u);
        QCOMPARE(snapshot.games[0].svrclick, 4294967295u);
        QCOMPARE(snapshot.categories.value(3), type.tname);
        QCOMPARE(ids(hotgames::rank(snapshot.games)), QList<quint32>{10001});

        GameHotAnalyse tab;
        SrcMgr holder;
        hotgamesource::attach(&tab, &holder);
        // Gives the tab one game first, so that the empty result of the signal shows as a change
        // from 1 to 0.
        tab.reload({{game(10005, 5)}, {}});
        QCOMPARE(tab.model()->gameCount(), 1);
        emit holder.myUpdateGameHotSignal(); // nothing read yet: an empty list
        QTRY_COMPARE_WITH_TIMEOUT(tab.model()->gameCount(), 0, kLoadedWaitMs);
        // A published picture signals the tab, which reads it on its builder's thread.
        SrcData data;
        data.games = games;
        data.types = types;
        holder.publishForTest(data);
        // Two games are published and one is shown, since 10002 is in category 77.
        QTRY_COMPARE_WITH_TIMEOUT(tab.model()->gameCount(), 1, kLoadedWaitMs);
        QCOMPARE(tab.model()->gameId(0), 10001u);
        QCOMPARE(tab.model()->index(0, GameHotAnalyseModel::Category).data().toString(), type.tname);
    }
};

QTEST_MAIN(TestHotGames)
#include "tst_hotgames.moc"
