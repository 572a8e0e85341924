// The game-download table: which games are listed and found, the cells, the
// order, how a reload is announced, and the rows built off the GUI thread.
#include "gamedownload/data/StateNames.h"
#include "gamedownload/page/CShowPageModel.h"
#include "gamedownload/page/GameFilter.h"
#include "gamedownload/page/GameRowsBuilder.h"
#include "widgets/CellMarkup.h"
#include "widgets/VnAbstractTableView.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The defaults make a game that the filter lists: its category is shown, and cid 77 is one of the
// two that picture() defines. A test changes just the field it is about.
GameRecord game(quint32 gid, const QString &name, quint64 size = 0, quint32 cid = 77)
{
    GameRecord g;
    g.gid = gid;
    g.cid = cid;
    g.gname = name;
    g.gsize = size;
    g.categoryShown = true;
    return g;
}

// Builds the input that gamefilter::rows and GameRowsJob take. Games are keyed by gid, so two
// records with the same gid collapse into the later one, and the order of the argument is lost. A
// cid other than 77 or 78, such as 99 or 79 in the tests below, has no entry in types and so
// counts as an unknown category.
SrcData picture(const QVector<GameRecord> &games)
{
    SrcData data;
    data.types.insert(77, {77, QStringLiteral("网络游戏"), true, 0, 0, 0, 0, 0});
    data.types.insert(78, {78, QStringLiteral("休闲游戏"), true, 0, 0, 0, 0, 0});
    for (const GameRecord &g : games)
        data.games.insert(g.gid, g);
    return data;
}

QVector<quint32> gids(const QVector<GameRow> &rows)
{
    QVector<quint32> out;
    for (const GameRow &row : rows)
        out.append(row.gid);
    return out;
}

// Reads the ids back through the model's own data(), so the result is the order a view would show,
// after the model's sorting.
QVector<quint32> modelGids(const CShowPageModel &model)
{
    QVector<quint32> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row, 0).data(Qt::UserRole).toUInt());
    return out;
}

// Rows as the page would get them with an empty search, by ascending id. taskIds is the list of
// P2P task ids; a game named there counts as being in the queue.
QVector<GameRow> rowsOf(const QVector<GameRecord> &games, const GameIdList &taskIds = GameIdList())
{
    SrcData data = picture(games);
    data.p2pTaskIds = taskIds;
    return gamefilter::rows(data, QString());
}

// An empty model with this sort (a header click on an empty table counts for nothing).
void sortEmpty(CShowPageModel &model, int column, Qt::SortOrder order)
{
    // One throwaway row is needed because sort() on an empty table is ignored and would leave the
    // default sort in place. swapGames({}) then takes the row away again but keeps the sort, so
    // the next load is sorted with no earlier order to influence its ties.
    model.setGames(rowsOf({game(39999, QStringLiteral("x"))}));
    model.sort(column, order);
    model.swapGames({});
    // A failed QCOMPARE returns from this helper only; the calling test is marked as failed but
    // runs on.
    QCOMPARE(model.sortColumn(), column);
}

// The change signals of a model in order: "data", "reset", "insert", "remove", "layout".
struct Changes
{
    // The connections last as long as the model while the lambdas write through this object. A
    // Changes must therefore not be copied or moved, and must be in scope whenever the model
    // changes; declare it after the model.
    explicit Changes(QAbstractItemModel *model)
    {
        QObject::connect(model, &QAbstractItemModel::dataChanged, model, [this] { seen << QStringLiteral("data"); });
        QObject::connect(model, &QAbstractItemModel::modelReset, model, [this] { seen << QStringLiteral("reset"); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
                         [this] { seen << QStringLiteral("insert"); });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model,
                         [this] { seen << QStringLiteral("remove"); });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, model,
                         [this] { seen << QStringLiteral("layout"); });
    }
    // One entry per signal, so an exact comparison also shows that a signal came once. Loads done
    // before the object is made are not in it.
    QStringList seen;
};

} // namespace

// Qt Test runs the private slots one by one, and a slot whose name ends in _data fills the table
// for the slot of the same name. The tests share no state: each builds its own records and, where
// it needs one, its own model.
class TestShowPageModel : public QObject
{
    Q_OBJECT

private slots:
    void listedGames();
    void search_data();
    void search();

    void stateCell_data();
    void stateCell();
    void cells();
    void columns();

    void sortsBySizeUntilAHeaderIsClicked();
    void equalValuesKeepTheirOrder();
    void unknownCategorySortsFirst();
    void headerClickOnAnEmptyTableDoesNothing();
    void everyColumnIsAStrictWeakOrdering();

    void refreshWithTheSameRowsSendsDataChanged();
    void sameRowCountWithOtherGamesChangesTheWholeTable();
    void newSearchIsOneReset();

    void builtRowsComeInTheModelsOrder_data();
    void builtRowsComeInTheModelsOrder();
    void builtRowsSkipARepeatedPicture_data();
    void builtRowsSkipARepeatedPicture();
};

void TestShowPageModel::listedGames()
{
    // Ids 10000 and 10001 mark the boundary: the first stays out of the list, the second is in it.
    GameRecord custom = game(10000, QStringLiteral("网吧工具"));
    GameRecord withdrawn = game(30002, QStringLiteral("旧游戏"));
    withdrawn.idcdelete = 1;
    GameRecord hidden = game(30003, QStringLiteral("隐藏类别"));
    hidden.categoryShown = false;
    // The games go in out of order, with 30001 last, so the expected ascending order is not simply
    // the order of entry.
    const SrcData data = picture({custom, withdrawn, hidden, game(10001, QStringLiteral("第一个")),
                                  game(30001, QStringLiteral("英雄联盟"))});
    // Whatever the search, and by ascending id.
    QCOMPARE(gids(gamefilter::rows(data, QString())), (QVector<quint32>{10001, 30001}));
    // The searched text occurs in the name of the withdrawn game, so a match must not bring back a
    // game that is not listed. It is also part of the category name of the two listed games, which
    // shows that the category is not searched. The next line does the same with the name of game
    // 10000.
    QCOMPARE(gids(gamefilter::rows(data, QStringLiteral("游戏"))), QVector<quint32>());
    QCOMPARE(gids(gamefilter::rows(data, QStringLiteral("网吧"))), QVector<quint32>());
}

// Each row names the ids that must be found among the three games made in search(). A game matches
// when its name, initials or alias contains the text, without regard to case.
void TestShowPageModel::search_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QVector<quint32>>("found");
    QTest::newRow("empty: all") << QString() << QVector<quint32>{30001, 30002, 30003};
    QTest::newRow("name") << QStringLiteral("联盟") << QVector<quint32>{30001};
    QTest::newRow("initials") << QStringLiteral("yx") << QVector<quint32>{30001};
    QTest::newRow("initials in capitals") << QStringLiteral("YXLM") << QVector<quint32>{30001};
    // "Fire" occurs neither in the name nor in the initials "cyhx", so the hit can come from the
    // alias "CrossFire" alone.
    QTest::newRow("alias only") << QStringLiteral("Fire") << QVector<quint32>{30002};
    QTest::newRow("alias, other case") << QStringLiteral("cROSSfire") << QVector<quint32>{30002};
    QTest::newRow("latin name, any case") << QStringLiteral("war3") << QVector<quint32>{30003};
    // "hx" sits at the end of "cyhx": the match may start anywhere, not just at the first initial.
    QTest::newRow("substring of initials") << QStringLiteral("hx") << QVector<quint32>{30002};
    QTest::newRow("nothing") << QStringLiteral("zzz") << QVector<quint32>();
}

void TestShowPageModel::search()
{
    QFETCH(QString, search);
    QFETCH(QVector<quint32>, found);
    GameRecord lol = game(30001, QStringLiteral("英雄联盟"));
    lol.nameInitials = QStringLiteral("yxlm");
    lol.galias = QStringLiteral("LOL");
    GameRecord cf = game(30002, QStringLiteral("穿越火线"));
    cf.nameInitials = QStringLiteral("cyhx");
    cf.galias = QStringLiteral("CrossFire");
    GameRecord war = game(30003, QStringLiteral("魔兽WAR3"));
    // This game has no alias; an empty alias must not count as a match, or the "zzz" row would
    // find it.
    war.nameInitials = QStringLiteral("mswar3");
    QCOMPARE(gids(gamefilter::rows(picture({lol, cf, war}), search)), found);
}

void TestShowPageModel::stateCell_data()
{
    QTest::addColumn<quint32>("localState");
    QTest::addColumn<bool>("inQueue");
    QTest::addColumn<quint32>("status");
    QTest::addColumn<quint32>("progress");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<quint64>("done");
    QTest::addColumn<QString>("text");
    // The expected cell is made with the same markup function that table cells use. The rows thus
    // fix the percentage and the label, but not how the markup is written.
    const auto p = [](int value, const QString &status) { return cellmarkup::progress(value, status); };
    // Qt Test checks the type of each value against its column, hence 0u and quint64(0) instead of
    // a plain 0. A plain string literal is turned into a QString.
    QTest::newRow("not downloaded") << 0u << false << 0u << 0u << quint64(0) << quint64(0) << "未下载";
    // A game marked as queued but missing from the task list shows the bare label; its task's
    // status and progress are not looked at.
    QTest::newRow("queued, no task") << 1u << false << 3u << 0u << quint64(0) << quint64(0) << "正在下载";
    QTest::newRow("present") << 2u << false << 0u << 0u << quint64(0) << quint64(0) << "已下载";
    // Status 3 works out its own percentage from the bytes: 250 * 100 / 1000 = 25. The 77 in the
    // progress field must not show up.
    QTest::newRow("status 3: 250 of 1000") << 1u << true << 3u << 77u << quint64(1000) << quint64(250)
                                           << p(25, QStringLiteral("正在下载"));
    // With a total of 0 there is nothing to divide by, so the bar stands at 0 even though 250
    // bytes are reported.
    QTest::newRow("status 3 without total") << 1u << true << 3u << 77u << quint64(0) << quint64(250)
                                            << p(0, QStringLiteral("正在下载"));
    // Here the reported 40 is taken as it is and the byte counts, both 0, play no part. Status 2
    // behaves the same way.
    QTest::newRow("status 1 reports its progress") << 1u << true << 1u << 40u << quint64(0) << quint64(0)
                                                   << p(40, QStringLiteral("下载索引"));
    QTest::newRow("status 2") << 1u << true << 2u << 60u << quint64(0) << quint64(0)
                              << p(60, QStringLiteral("正在对比"));
    // Progress 50 and 5 of 10 bytes are both given, yet status 0 shows just its label without a
    // bar.
    QTest::newRow("status 0: no progress") << 1u << true << 0u << 50u << quint64(10) << quint64(5) << "正在排队";
    QTest::newRow("error") << 1u << true << kDownloadStatusError << 0u << quint64(0) << quint64(0) << "下载错误";
    QTest::newRow("done") << 2u << true << kDownloadStatusDone << 0u << quint64(0) << quint64(0) << "完成";
    QTest::newRow("status without a name") << 1u << true << 99u << 0u << quint64(0) << quint64(0) << "--";
    // 2^30 bytes of a total of 1 give 107374182400 percent, more than 32 bits can hold. The label
    // is then shown without a bar instead of a wrapped number.
    QTest::newRow("progress beyond 32 bits") << 1u << true << 3u << 0u << quint64(1) << (quint64(1) << 30)
                                             << "正在下载";
}

void TestShowPageModel::stateCell()
{
    QFETCH(quint32, localState);
    QFETCH(bool, inQueue);
    QFETCH(quint32, status);
    QFETCH(quint32, progress);
    QFETCH(quint64, total);
    QFETCH(quint64, done);
    QFETCH(QString, text);
    GameRecord g = game(30001, QStringLiteral("x"));
    g.localState = localState;
    g.task.status = status;
    g.task.progress = progress;
    g.task.bytestotal = total;
    g.task.bytestransferred = done;
    QCOMPARE(gamerow::stateText(g, inQueue), text);
}

void TestShowPageModel::cells()
{
    // The name looks like cell markup with an icon path, to show that it is not read as such. The
    // size is 1.5 * 1048576 bytes, which the size column shows as "1.50".
    GameRecord g = game(30001, QStringLiteral("%i|/etc/passwd|名"), 1572864, 78);
    g.idcclick = 4242;
    GameRecord other = game(30002, QStringLiteral("零"), 0, 99);
    CShowPageModel model;
    model.setGames(rowsOf({g, other}));
    const QModelIndex first = model.index(model.rowOf(30001), 0);
    // A name from outside is plain text, whatever it looks like.
    QCOMPARE(first.data().toString(), QStringLiteral("%i|/etc/passwd|名"));
    QVERIFY(first.data(cellmarkup::PlainTextRole).toBool());
    QVERIFY(first.sibling(first.row(), 1).data(cellmarkup::PlainTextRole).toBool());
    // The state cell is not flagged as plain text, since it can hold progress markup that has to
    // be drawn.
    QVERIFY(!first.sibling(first.row(), 4).data(cellmarkup::PlainTextRole).toBool());
    QCOMPARE(first.sibling(first.row(), 1).data().toString(), QStringLiteral("休闲游戏"));
    QCOMPARE(first.sibling(first.row(), 2).data().toString(), QStringLiteral("1.50"));
    QCOMPARE(first.sibling(first.row(), 3).data().toString(), QStringLiteral("4242"));
    QCOMPARE(first.sibling(first.row(), 4).data().toString(), QStringLiteral("未下载"));
    // Qt::UserRole gives the game's id from this column too, not just from the first, so a click
    // anywhere in a row can be traced to its game.
    QCOMPARE(first.sibling(first.row(), 3).data(Qt::UserRole).toUInt(), 30001u);
    QCOMPARE(first.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    QCOMPARE(model.displayText(first.sibling(first.row(), 2)), QStringLiteral("1.50"));
    QCOMPARE(model.gameAt(first)->gid, 30001u);
    // The table has two rows, so index(5, 0) is invalid, and gameAt answers with null. Callers
    // must check the pointer before using it.
    QVERIFY(!model.gameAt(model.index(5, 0)));
    QVERIFY(model.flags(first) & Qt::ItemIsUserCheckable);
    QVERIFY(!(model.flags(first.sibling(first.row(), 1)) & Qt::ItemIsUserCheckable));

    const QModelIndex zero = model.index(model.rowOf(30002), 0);
    QCOMPARE(zero.sibling(zero.row(), 2).data().toString(), QStringLiteral("0.00"));
    QCOMPARE(zero.sibling(zero.row(), 1).data().toString(), QString()); // unknown category
    // rowIndex() maps ids to rows in the current sorted order, so it has to agree with rowOf(),
    // which gave the index used here.
    QCOMPARE(model.rowIndex().value(30002), zero.row());
}

void TestShowPageModel::columns()
{
    CShowPageModel model;
    const QStringList titles = {"游戏名称", "游戏类别", "游戏大小(MB)", "全网热度", "状态/下载"};
    const QVector<int> widths = {300, 200, 200, 300, 100};
    QCOMPARE(model.columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), titles[c]);
        // 132 is the number of Qt::AlignCenter, 0x80 for vertical plus 0x04 for horizontal
        // centring.
        QCOMPARE(model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 132);
        QCOMPARE(g_gameColumns().at(c).width, widths[c]);
    }
}

void TestShowPageModel::sortsBySizeUntilAHeaderIsClicked()
{
    CShowPageModel model;
    // The tester listens to the model's signals and aborts the test when they do not fit the rows.
    // It is attached before the first load so that this load is checked as well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setGames(rowsOf({game(30001, QStringLiteral("b"), 10), game(30002, QStringLiteral("a"), 30),
                           game(30003, QStringLiteral("c"), 20)}));
    // Before any click the largest size comes first: 30, 20, 10.
    QCOMPARE(modelGids(model), (QVector<quint32>{30002, 30003, 30001}));
    QSignalSpy refreshed(&model, &CShowPageModel::refreshSelect);
    model.sort(CShowPageModel::Name, Qt::AscendingOrder);
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(modelGids(model), (QVector<quint32>{30002, 30001, 30003}));
    // The order of the click stays in force for later reloads.
    model.setGames(rowsOf({game(30004, QStringLiteral("0"), 1), game(30001, QStringLiteral("b"), 10),
                           game(30002, QStringLiteral("a"), 30)}));
    // By name the order is "0", "a", "b". Size descending would put 30004, with size 1, last, so
    // the result proves that the clicked sort was applied.
    QCOMPARE(modelGids(model), (QVector<quint32>{30004, 30002, 30001}));
}

void TestShowPageModel::equalValuesKeepTheirOrder()
{
    CShowPageModel model;
    model.setGames(rowsOf({game(30001, QStringLiteral("x"), 5), game(30002, QStringLiteral("y"), 5),
                           game(30003, QStringLiteral("z"), 5), game(30004, QStringLiteral("w"), 9)}));
    QCOMPARE(modelGids(model), (QVector<quint32>{30004, 30001, 30002, 30003}));
    model.sort(CShowPageModel::Name, Qt::DescendingOrder);
    QCOMPARE(modelGids(model), (QVector<quint32>{30003, 30002, 30001, 30004}));
    // The three games of size 5 keep the order the name sort left them in, 30003, 30002, 30001. A
    // sort that started again from the ids would give 30001 first.
    model.sort(CShowPageModel::Size, Qt::AscendingOrder);
    QCOMPARE(modelGids(model), (QVector<quint32>{30003, 30002, 30001, 30004}));
}

void TestShowPageModel::unknownCategorySortsFirst()
{
    CShowPageModel model;
    // Loaded by size, the rows stand as 30003, 30002, 30001, so the order expected below can come
    // neither from the load nor from the ids.
    model.setGames(rowsOf({game(30001, QStringLiteral("a"), 1, 78), game(30002, QStringLiteral("b"), 2, 99),
                           game(30003, QStringLiteral("c"), 3, 77)}));
    model.sort(CShowPageModel::Category, Qt::AscendingOrder);
    // "" < "休闲游戏" (U+4F11) < "网络游戏" (U+7F51), by code units.
    QCOMPARE(modelGids(model), (QVector<quint32>{30002, 30001, 30003}));
}

void TestShowPageModel::headerClickOnAnEmptyTableDoesNothing()
{
    CShowPageModel model;
    QSignalSpy refreshed(&model, &CShowPageModel::refreshSelect);
    model.sort(CShowPageModel::Name, Qt::AscendingOrder);
    QCOMPARE(refreshed.count(), 0);
    // The ignored click must not be remembered either: the sort column is still Size, and the rows
    // loaded next come largest first.
    QCOMPARE(model.sortColumn(), int(CShowPageModel::Size));
    model.setGames(rowsOf({game(30001, QStringLiteral("a"), 1), game(30002, QStringLiteral("b"), 2)}));
    QCOMPARE(modelGids(model), (QVector<quint32>{30002, 30001}));
}

void TestShowPageModel::everyColumnIsAStrictWeakOrdering()
{
    // Rows that are equal by a column never change places, whatever the
    // direction; a column beyond the table leaves the order alone.
    CShowPageModel model;
    QVector<GameRecord> games;
    // The different remainders give every column repeated values, for instance three names and
    // four sizes among 40 games, so there are ties to check in each.
    for (quint32 i = 0; i < 40; ++i) {
        GameRecord g = game(30000 + i, QString(QChar(ushort('a' + i % 3))), i % 4, 77 + i % 2);
        g.idcclick = i % 5;
        g.localState = i % 3;
        games.append(g);
    }
    model.setGames(rowsOf(games));
    for (int column = 0; column <= 5; ++column) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            // The model is carried over from pass to pass, so this is the order left by the
            // previous sort, not the order of loading.
            const QVector<quint32> before = modelGids(model);
            model.sort(column, order);
            const QVector<quint32> after = modelGids(model);
            QCOMPARE(after.size(), before.size());
            // Stable: ties keep their previous relative order.
            for (int a = 0; a + 1 < after.size(); ++a) {
                const QModelIndex x = model.index(a, column), y = model.index(a + 1, column);
                // Neighbours are enough to check, because equal values stand together after a
                // sort. The raw value is compared, not the text: sizes of 0 to 3 bytes would look
                // alike with two decimals.
                if (column < 5 && x.data(TableModelBase::RawValueRole) == y.data(TableModelBase::RawValueRole))
                    QVERIFY(before.indexOf(after[a]) < before.indexOf(after[a + 1]));
            }
            if (column == 5)
                QCOMPARE(after, before);
        }
    }
}

void TestShowPageModel::refreshWithTheSameRowsSendsDataChanged()
{
    CShowPageModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    GameRecord a = game(30001, QStringLiteral("a"), 30);
    GameRecord b = game(30002, QStringLiteral("b"), 20);
    b.localState = GameRecord::kQueued;
    b.task.status = 3;
    b.task.bytestotal = 100;
    b.task.bytestransferred = 10;
    // The first load comes before the recorders are attached, so its signals are not counted
    // below.
    model.setGames(rowsOf({a, b}, {30002}));
    Changes changes(&model);
    QSignalSpy refreshed(&model, &CShowPageModel::refreshSelect);

    // Nothing changed: nothing announced but the page's cue.
    model.setGames(rowsOf({a, b}, {30002}));
    QCOMPARE(changes.seen, QStringList());
    QCOMPARE(refreshed.count(), 1);

    // One game's progress moved: that row only.
    b.task.bytestransferred = 60;
    // Made only now, so that its first entry belongs to the progress change from 10 to 60 of 100
    // bytes. The two checks that follow read the top left and bottom right index of the signal,
    // which must name the same row.
    QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
    model.setGames(rowsOf({a, b}, {30002}));
    QCOMPARE(changes.seen, QStringList{QStringLiteral("data")});
    QCOMPARE(data.at(0).at(0).toModelIndex().row(), model.rowOf(30002));
    QCOMPARE(data.at(0).at(1).toModelIndex().row(), model.rowOf(30002));
    QCOMPARE(model.index(model.rowOf(30002), 4).data().toString(),
             cellmarkup::progress(60, QStringLiteral("正在下载")));

    // A game comes, another goes: rows inserted and removed, still no reset.
    changes.seen.clear();
    // Game 30002 survives, which is why the table is adjusted row by row. The newcomer's size of
    // 25 sorts it ahead of the 20 of game 30002.
    model.setGames(rowsOf({b, game(30003, QStringLiteral("c"), 25)}, {30002}));
    QVERIFY(!changes.seen.contains(QStringLiteral("reset")));
    QCOMPARE(modelGids(model), (QVector<quint32>{30003, 30002}));
    // refreshSelect came once for each of the three loads since the spy was made, including the
    // one that changed nothing.
    QCOMPARE(refreshed.count(), 3);
}

void TestShowPageModel::sameRowCountWithOtherGamesChangesTheWholeTable()
{
    CShowPageModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setGames(rowsOf({game(30001, QStringLiteral("a"), 3), game(30002, QStringLiteral("b"), 2)}));
    Changes changes(&model);
    QSignalSpy data(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy refreshed(&model, &CShowPageModel::refreshSelect);

    // No game survives, the row count stays: the whole table changes in place.
    model.setGames(rowsOf({game(30003, QStringLiteral("c"), 5), game(30004, QStringLiteral("d"), 7)}));
    QCOMPARE(changes.seen, QStringList{QStringLiteral("data")});
    QCOMPARE(data.at(0).at(0).toModelIndex(), model.index(0, 0));
    // The range ends at the last column of the last row, so one signal covers both rows
    // completely.
    QCOMPARE(data.at(0).at(1).toModelIndex(), model.index(1, CShowPageModel::ColumnCount - 1));
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(modelGids(model), (QVector<quint32>{30004, 30003}));
}

void TestShowPageModel::newSearchIsOneReset()
{
    CShowPageModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setGames(rowsOf({game(30001, QStringLiteral("a"), 3), game(30002, QStringLiteral("b"), 2)}));
    Changes changes(&model);
    // swapGames resets the model even though game 30002 is in both sets of rows; setGames would
    // have kept its row. Selections and persistent indexes do not outlive such a reset.
    model.swapGames(rowsOf({game(30002, QStringLiteral("b"), 2)}));
    QCOMPARE(changes.seen, QStringList{QStringLiteral("reset")});
    QCOMPARE(modelGids(model), QVector<quint32>{30002});
}

void TestShowPageModel::builtRowsComeInTheModelsOrder_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("modelSortedSo"); // false: the model's sort changed after the build
    // Starts at -1, outside the table, so that a sort column which names no column is covered too.
    // Six columns, two directions and two kinds of build make 24 rows.
    for (int column = -1; column < CShowPageModel::ColumnCount; ++column) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            const QByteArray name =
                QByteArray::number(column) + (order == Qt::AscendingOrder ? " up" : " down");
            QTest::newRow(name.constData()) << column << int(order) << true;
            QTest::newRow((name + ", sort changed meanwhile").constData()) << column << int(order) << false;
        }
    }
}

void TestShowPageModel::builtRowsComeInTheModelsOrder()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(bool, modelSortedSo);
    // Ties in every column, so that the stable order shows.
    QVector<GameRecord> games;
    for (quint32 i = 0; i < 30; ++i) {
        // 7 and 30 have no common factor, so (i * 7) % 30 gives each id from 30000 to 30029 once,
        // in mixed order: i = 1 gives 30007, i = 5 gives 30005. No game overwrites another.
        // Category 79 is not defined, which adds games with an empty category.
        GameRecord g = game(30000 + (i * 7) % 30, QString(QChar(ushort('a' + i % 4))), i % 5, 77 + i % 3);
        g.idcclick = i % 6;
        g.localState = i % 3;
        games.append(g);
    }
    const SrcData data = picture(games);

    // What the model makes of the rows itself.
    CShowPageModel own;
    // The reference model gets its sort while empty, so ties in its rows stay in the ascending id
    // order of the filter.
    sortEmpty(own, column, Qt::SortOrder(order));
    own.setGames(gamefilter::rows(data, QString()));

    GameRowsJob job;
    job.data = data;
    job.sortColumn = column;
    job.sortOrder = Qt::SortOrder(order);
    // Builds with both another column and the other direction, as if a header had been clicked
    // while the rows were being built.
    if (!modelSortedSo) {
        job.sortColumn = column == CShowPageModel::Name ? CShowPageModel::Size : CShowPageModel::Name;
        job.sortOrder = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    }
    GameRows built = GameRowsBuilder::run(job);
    // gids lists the games in the filter's order, not in the sorted order of rows, whatever sort
    // the job asked for.
    QCOMPARE(built.gids, gids(gamefilter::rows(data, QString())));
    // The new order must not carry traces of the first one. A stable sort laid over the already
    // sorted rows would leave ties in the order of the wrong column, and the comparison with the
    // reference model would fail.
    if (!modelSortedSo)
        GameRowsBuilder::resort(built, column, Qt::SortOrder(order));

    CShowPageModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    sortEmpty(model, column, Qt::SortOrder(order));
    // The rows are handed over together with the sort they were made for, which here is the
    // model's own.
    model.setSortedGames(built.rows, built.sortColumn, built.sortOrder);
    QCOMPARE(modelGids(model), modelGids(own));
}

void TestShowPageModel::builtRowsSkipARepeatedPicture_data()
{
    QTest::addColumn<bool>("compare");
    QTest::addColumn<QString>("change"); // "", "task", "type", "game"
    QTest::addColumn<bool>("same");
    QTest::newRow("repeated") << true << "" << true;
    QTest::newRow("not compared (a new search)") << false << "" << false;
    QTest::newRow("task queue changed") << true << "task" << false;
    QTest::newRow("category changed") << true << "type" << false;
    QTest::newRow("game changed") << true << "game" << false;
}

void TestShowPageModel::builtRowsSkipARepeatedPicture()
{
    QFETCH(bool, compare);
    QFETCH(QString, change);
    QFETCH(bool, same);
    const SrcData shown = picture({game(30001, QStringLiteral("a"), 3), game(30002, QStringLiteral("b"), 2)});
    // The shown fields describe the picture already on display and data the new one. They start
    // out equal, and each test row then changes one part of data.
    GameRowsJob job;
    job.data = shown;
    job.compareWithShown = compare;
    job.shownGamesVersion = shown.gamesVersion;
    job.shownTypes = shown.types;
    job.shownTaskIds = shown.p2pTaskIds;
    if (change == QLatin1String("task"))
        job.data.p2pTaskIds.append(30001);
    else if (change == QLatin1String("type"))
        job.data.types[78].tname = QStringLiteral("其他");
    else if (change == QLatin1String("game"))
        ++job.data.gamesVersion; // the refresh found its games changed
    // In the "game" row the records themselves are identical and only the version differs. Games
    // are thus judged by gamesVersion, so code that alters them must raise it, or the table keeps
    // its old rows.
    const GameRows built = GameRowsBuilder::run(job);
    QCOMPARE(built.same, same);
    // For a repeated picture no rows are built at all. An empty rows list with same set means
    // "keep the table", not "no games", so same has to be checked first.
    QCOMPARE(built.rows.size(), same ? 0 : 2);
    QCOMPARE(built.gamesVersion, job.data.gamesVersion);
}

QTEST_MAIN(TestShowPageModel)
#include "tst_showpagemodel.moc"
