// The central list into records, and rows of the cafe's tGameList merged
// into them.
#include "GameListMaker.h"

#include "gamedownload/data/GameListParser.h"
#include "gamedownload/data/LocalGameRows.h"
#include "gamedownload/data/NameInitials.h"
#include "gamedownload/data/StateNames.h"

#include "connection/Pinyin.h"
#include "dataaccess/ReplyProblemLog.h"

#include <QtTest>

namespace maker = gamelistmaker;

// Lets a row travel through a test data table: addColumn and QFETCH need the type known to Qt's
// meta-type system, and mergeRows_data has a column of this type.
Q_DECLARE_METATYPE(localgames::Row)

namespace {

// A fixed clock handed to parse(), so the counts of recent games do not depend on the day the test
// runs.
constexpr qint64 kNow = 1700000000;

// The third value is the shown flag. 77 and 78 are shown and 80 is not; the tests of categoryShown
// and of the listed counters rest on this difference.
const QVector<maker::Type> kTypes = {
    {77, QStringLiteral("网络游戏"), 1},
    {78, QStringLiteral("休闲游戏"), 1},
    {80, QStringLiteral("内部工具"), 0},
};

// The comparisons write the expected gids in ascending order, so they rely on the key order of the
// map as well as on its content.
QVector<quint32> keys(const GameMap &games)
{
    return QVector<quint32>::fromList(games.keys());
}

// Builds a row with fixed sync version 9, autoupdate 1 and 40 server clicks, the values that
// mergeRows and serverRows check afterwards. The size is in KB, while the record's localSize is in
// bytes.
localgames::Row row(quint32 gid, const QString &name, quint32 downver, quint32 sizeKb = 0)
{
    localgames::Row r;
    r.GID = gid;
    r.gname = name;
    r.downpath = QStringLiteral("E:\\网络游戏\\%1").arg(name);
    r.downver = downver;
    r.syncpath = QStringLiteral("sync");
    r.syncver = 9;
    r.autoupdate = 1;
    r.gsize = sizeKb;
    r.svrclick = 40;
    return r;
}

} // namespace

class TestGameListParse : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void recordsFromTheList();
    void unknownAndNamelessCategories();
    void rankingIsStableByPopularity();
    void listedCounters();
    void listedSizeSaturates();
    void noListYet();
    void parserReusesAnUnchangedList();
    void parserReadsASecondList();
    void listEntries_data();
    void listEntries();
    void parserKeepsTheLastListWithinTheBound();
    void stateNames();
    void initialsForManyNames();
    void mergeRows_data();
    void mergeRows();
    void serverRows_data();
    void serverRows();
};

void TestGameListParse::init()
{
    // The buffer is one instance for the whole process. Without this a list published by one test
    // would still be there for the next, and noListYet would find a list.
    GameListBuffer::instance().clearForTest();
}

void TestGameListParse::recordsFromTheList()
{
    // The values of a game are gid, category, name, clicks, delete mark, update time and size in
    // bytes; those left out at the end take the maker's defaults.
    maker::publish(maker::blob(kTypes,
                               {{30001, 77, QStringLiteral("英雄联盟"), 900, 0, kNow - 10, 3ull << 32},
                                {30002, 80, QStringLiteral("魔兽WAR3"), 100, 1, 0, 5}}));
    GameTypeMap types;
    GameMap games;
    GameIdList ranking;
    QCOMPARE(ParseGameList(types, games, ranking), 0);
    QCOMPARE(keys(games), (QVector<quint32>{30001, 30002}));
    const GameRecord lol = games.value(30001);
    QCOMPARE(lol.gname, QStringLiteral("英雄联盟"));
    QCOMPARE(lol.nameInitials, QStringLiteral("yxlm"));
    // The test passes neither alias nor torrent id. The maker makes both from the gid, so a value
    // that slipped in from another game would show.
    QCOMPARE(lol.galias, QStringLiteral("alias30001"));
    QCOMPARE(lol.torrentid, QStringLiteral("t30001"));
    // 3 << 32 has nothing but zeros in its low 32 bits, so a size cut to 32 bits anywhere on the
    // way would arrive as 0.
    QCOMPARE(lol.gsize, 3ull << 32); // above 4 GiB
    QVERIFY(lol.categoryShown);
    QCOMPARE(lol.localState, 0u);
    // Each Chinese character gives the first letter of its reading, while Latin letters and digits
    // stay and are put in lower case: 魔兽 gives "ms" and WAR3 gives "war3".
    QCOMPARE(games.value(30002).nameInitials, QStringLiteral("mswar3"));
    QVERIFY(!games.value(30002).categoryShown); // its category is not shown
    QCOMPARE(games.value(30002).idcdelete, 1u);
    // No game in this list belongs to 78, yet the category has its entry: entries come from the
    // list's categories, not from its games.
    QCOMPARE(types.value(78).tname, QStringLiteral("休闲游戏"));
}

void TestGameListParse::unknownAndNamelessCategories()
{
    GameTypeMap types;
    GameMap games;
    GameIdList ranking;
    // The first list fills types with named entries. The map is kept from call to call, which is
    // what lets the second list leave 78 without a name and still find one.
    maker::publish(maker::blob(kTypes, {}));
    ParseGameList(types, games, ranking);
    QCOMPARE(types.size(), 3);

    // Category 78 comes without a name and 79 is unknown: 78 keeps its entry
    // and its games, the game of 79 gets no record and no ranking place.
    maker::publish(maker::blob({{77, QStringLiteral("网游"), 0}, {78, QString(), 0}},
                               {{30001, 77, QStringLiteral("a"), 5},
                                {30002, 78, QStringLiteral("b"), 6},
                                {30003, 79, QStringLiteral("c"), 7}}));
    ParseGameList(types, games, ranking);
    QCOMPARE(keys(games), (QVector<quint32>{30001, 30002}));
    // The ranking runs from the most clicks down: 30002 has 6 and 30001 has 5. Game 30003 has 7
    // and would lead if it were ranked.
    QCOMPARE(ranking, (GameIdList{30002, 30001}));
    QCOMPARE(types.value(77).tname, QStringLiteral("网游"));
    QVERIFY(!types.value(77).tshow);
    QCOMPARE(types.value(78).tname, QStringLiteral("休闲游戏"));
    // The second list sends flag 0 for 78 too, but an entry without a name changes nothing, so the
    // flag stays set from the first list and game 30002 below counts as shown.
    QVERIFY(types.value(78).tshow);
    QVERIFY(!games.value(30001).categoryShown);
    QVERIFY(games.value(30002).categoryShown);
    QVERIFY(!types.contains(79));
}

void TestGameListParse::rankingIsStableByPopularity()
{
    QVector<maker::Game> list;
    // The gids fall as the index rises: 40000 for index 0 down to 39994 for index 6. Among equal
    // clicks, list order is therefore the reverse of gid order, and a sort that broke ties by
    // ascending gid would fail.
    const quint32 clicks[] = {5, 9, 5, 0, 9, 5, 12};
    for (int i = 0; i < 7; ++i)
        list.append({quint32(40000 - i), 77, QStringLiteral("g%1").arg(i), clicks[i]});
    // A click count above 2^31 compares unsigned.
    list.append({50000, 78, QStringLiteral("top"), 0x80000001u});
    maker::publish(maker::blob(kTypes, list));
    GameTypeMap types;
    GameMap games;
    GameIdList ranking;
    ParseGameList(types, games, ranking);
    // Clicks in this order are 0x80000001, 12, 9, 9, 5, 5, 5, 0. The two nines keep their list
    // order (index 1, then 4), as do the three fives (0, 2, 5). Read as signed, the first count
    // would be negative and 50000 would come last.
    QCOMPARE(ranking, (GameIdList{50000, 39994, 39999, 39996, 40000, 39998, 39995, 39997}));
}

void TestGameListParse::listedCounters()
{
    // The cases are an update 100 seconds ago, one a second more than a week ago, a game with the
    // delete mark, a game without an update time, and a game of a category that is not shown.
    maker::publish(maker::blob(kTypes,
                               {{30001, 77, QStringLiteral("a"), 1, 0, kNow - 100, 1000},
                                {30002, 77, QStringLiteral("b"), 1, 0, kNow - 604801, 2000},
                                {30003, 77, QStringLiteral("c"), 1, 1, kNow, 4000},
                                {30004, 77, QStringLiteral("d"), 1, 0, 0, 8000},
                                {30005, 80, QStringLiteral("e"), 1, 0, kNow, 16000}}));
    GameTypeMap types;
    GameMap games;
    GameIdList ranking;
    GameListParser parser;
    parser.parse(types, games, ranking, kNow);
    const GameTypeRecord online = types.value(77);
    QCOMPARE(online.listedCount, 3);
    QCOMPARE(online.recentCount, 1);
    // With sizes 1000, 2000, 4000 and 8000 a sum of 3000 can only be 1000 + 2000. The count above
    // is 3 all the same, so a game can be counted as listed without adding to the size.
    QCOMPARE(online.listedSize, qint64(3000));
    QCOMPARE(types.value(80).listedCount, 0); // not shown
    // Counted afresh at every refresh, never added up.
    parser.parse(types, games, ranking, kNow);
    QCOMPARE(types.value(77).listedCount, 3);
    QCOMPARE(types.value(77).listedSize, qint64(3000));
    QCOMPARE(types.value(77).recentCount, 1);
    // A week after its update a game is no longer recent, at the second it is
    // not; with the clock set back it is again.
    parser.parse(types, games, ranking, kNow - 100 + 604800);
    // The age of 30001 is now exactly 604800 seconds, 7 * 86400, and still counts as recent; the
    // next call moves the clock one second on and it drops out.
    QCOMPARE(types.value(77).recentCount, 1);
    parser.parse(types, games, ranking, kNow - 100 + 604801);
    // Game 30003 was updated at kNow and would be well within the week here. The count of 0 shows
    // that a game with the delete mark does not count as recent.
    QCOMPARE(types.value(77).recentCount, 0);
    // The list is the same, so the clock moves the recent count and leaves the listed count alone.
    QCOMPARE(types.value(77).listedCount, 3);
    parser.parse(types, games, ranking, kNow - 1);
    // At kNow - 1 the age of 30002 is 604801 - 1 = 604800 seconds, just within the week, so it
    // joins 30001.
    QCOMPARE(types.value(77).recentCount, 2);
}

void TestGameListParse::listedSizeSaturates()
{
    // Sizes come from the network: their sum stops at the largest size.
    constexpr quint64 kHuge = quint64(INT64_MAX) - 10;
    // Two ways to overflow. In 77 each size fits a signed 64-bit value but their sum does not. In
    // 78 the first size alone is too large: as signed it would read -1, and adding 5 unsigned
    // would wrap round to 4.
    maker::publish(maker::blob(kTypes, {{30001, 77, QStringLiteral("a"), 1, 0, kNow, kHuge},
                                        {30002, 77, QStringLiteral("b"), 1, 0, kNow, kHuge},
                                        {30003, 78, QStringLiteral("c"), 1, 0, kNow, ~quint64(0)},
                                        {30004, 78, QStringLiteral("d"), 1, 0, kNow, 5}}));
    GameTypeMap types;
    GameMap games;
    GameIdList ranking;
    GameListParser().parse(types, games, ranking, kNow);
    QCOMPARE(types.value(77).listedSize, qint64(INT64_MAX));
    QCOMPARE(types.value(78).listedSize, qint64(INT64_MAX));
}

void TestGameListParse::noListYet()
{
    GameTypeMap types;
    // The outputs start with leftovers, so the checks below show that the call empties them when
    // there is no list, rather than leaving them as they were.
    GameMap games{{1, GameRecord()}};
    GameIdList ranking{1};
    QCOMPARE(ParseGameList(types, games, ranking), 0);
    QVERIFY(games.isEmpty());
    QVERIFY(ranking.isEmpty());
    QVERIFY(types.isEmpty());
}

// The parser holds on to what it built from the last list. A refresh with the same list hands out
// those records again, and a new list or a changed category flag must lead to new ones.
void TestGameListParse::parserReusesAnUnchangedList()
{
    maker::publish(maker::blob(kTypes, {{30001, 77, QStringLiteral("天涯明月刀"), 3}}));
    GameListParser parser;
    GameTypeMap types;
    // Both maps stay alive until the pointers are compared. If the first were gone, its memory
    // could be used again and equal addresses would prove nothing.
    GameMap first;
    GameMap second;
    GameIdList ranking;
    parser.parse(types, first, ranking, kNow);
    parser.parse(types, second, ranking, kNow);
    // The same list: the same records, shared rather than parsed again.
    QVERIFY(first.constBegin()->gname.constData() == second.constBegin()->gname.constData());
    QCOMPARE(second.value(30001).nameInitials, QStringLiteral("tymyd"));

    // A category's flag changes the records built from the same list.
    types[77].tshow = false;
    // A category with a name takes its flag from the list, so the list has to say 0 as well; with
    // flag 1 the parse would show the category again. The game itself is unchanged, name included.
    maker::publish(
        maker::blob({{77, QStringLiteral("网络游戏"), 0}}, {{30001, 77, QStringLiteral("天涯明月刀"), 3}}));
    parser.parse(types, second, ranking, kNow);
    QVERIFY(!second.value(30001).categoryShown);
}

void TestGameListParse::parserReadsASecondList()
{
    maker::publish(maker::blob(kTypes, {{30001, 77, QStringLiteral("天涯明月刀"), 3}, {30002, 78, QStringLiteral("b"), 9}}));
    GameListParser parser;
    GameTypeMap types;
    GameMap games;
    GameIdList ranking;
    parser.parse(types, games, ranking, kNow);
    // The build id stands for the set of records built. It has to change with another list, as
    // checked here, and stay when a list is refused, as the test of the bound checks.
    const quint64 first = parser.buildId();

    // Another list, the same categories: a game renamed, one added.
    maker::publish(maker::blob(kTypes, {{30001, 77, QStringLiteral("天涯明月刀新版"), 3},
                                        {30002, 78, QStringLiteral("b"), 9},
                                        {30003, 78, QStringLiteral("新游戏"), 5}}));
    parser.parse(types, games, ranking, kNow);
    QVERIFY(parser.buildId() != first);
    QCOMPARE(keys(games), (QVector<quint32>{30001, 30002, 30003}));
    QCOMPARE(games.value(30001).gname, QStringLiteral("天涯明月刀新版"));
    // The initials must follow the new name. Keeping them by gid from the list before would still
    // give "tymyd".
    QCOMPARE(games.value(30001).nameInitials, QStringLiteral("tymydxb"));
    QCOMPARE(games.value(30003).gname, QStringLiteral("新游戏"));
    // Clicks are 9, 5 and 3: the added game goes between the two old ones, so the ranking is made
    // anew and not extended at its end.
    QCOMPARE(ranking, (GameIdList{30002, 30003, 30001}));
    QCOMPARE(types.value(78).listedCount, 2);
}

// The expected numbers count top-level fields of the encoded list, whatever they hold. They are
// the figures the bound on the list is checked against.
void TestGameListParse::listEntries_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<quint64>("entries");
    const QByteArray two =
        maker::blob(kTypes, {{30001, 77, QStringLiteral("a"), 1}, {30002, 78, QStringLiteral("b"), 2}});
    QTest::newRow("nothing") << QByteArray() << quint64(0);
    QTest::newRow("ver, three categories, two games") << two << quint64(6);
    // The last game's tag is whole and just its content is short by a byte, so it still counts: 1
    // + 3 + 2 = 6, as for the full list.
    QTest::newRow("cut inside the last game") << two.left(two.size() - 1) << quint64(6);
    // 08 03 is one whole field. In a0 the top bit says that another byte follows and none does, so
    // there is no second tag to count.
    QTest::newRow("cut inside a tag") << QByteArray::fromHex("0803a0") << quint64(1);
    // Field 30 as a varint, a fixed64, a fixed32 and a length-delimited field.
    const QByteArray unknown = QByteArray::fromHex("f00101f1010102030405060708f50101020304f2010161");
    // The tags are two bytes long: f0 01 is 0x70 + (1 << 7) = 240 = 30 * 8 + 0, field 30 as a
    // varint. f1, f5 and f2 with the same second byte give wire types 1, 5 and 2.
    QTest::newRow("unknown fields of every wire type") << unknown << quint64(4);
    // After 08 03 comes tag 22 with length ff 01, which is 255, and a single byte left. The field
    // counts although its content is missing, and nothing past the end may be read.
    QTest::newRow("a length past the end") << QByteArray::fromHex("080322ff0100") << quint64(2);
    // An empty entry is a tag and a zero length, the smallest way to make an entry. This is how a
    // small download could ask for a huge number of records.
    QTest::newRow("2 bytes an entry") << maker::emptyEntries(1000) << quint64(1000);
}

void TestGameListParse::listEntries()
{
    QFETCH(QByteArray, list);
    QFETCH(quint64, entries);
    QCOMPARE(CountListEntries(list), entries);
}

// A list of more entries than a list may hold would take gigabytes once read:
// it is refused unread and the last good list stays, with one log line.
void TestGameListParse::parserKeepsTheLastListWithinTheBound()
{
    // Forgets earlier reports, so that the check of the key below can only be met by the refusal
    // in this test.
    ReplyProblemLog::resetForTest();
    maker::publish(maker::blob(kTypes, {{30001, 77, QStringLiteral("天涯明月刀"), 3}}));
    GameListParser parser;
    GameTypeMap types;
    GameMap games;
    GameIdList ranking;
    parser.parse(types, games, ranking, kNow);
    const quint64 build = parser.buildId();

    // One entry more than allowed, the smallest list that must be refused.
    const QByteArray over = maker::emptyEntries(int(kMaxListEntries) + 1);
    QCOMPARE(CountListEntries(over), kMaxListEntries + 1);
    QVERIFY(ParseGameListBlob(over).refused);
    maker::publish(over);
    parser.parse(types, games, ranking, kNow);
    QCOMPARE(keys(games), QVector<quint32>{30001});
    QCOMPARE(ranking, GameIdList{30001});
    QCOMPARE(types.value(77).listedCount, 1);
    // An entry without fields would read as id 0. That no such category turns up shows that
    // nothing of the refused list went into types, which parse() updates in place.
    QVERIFY(!types.contains(0));
    QCOMPARE(parser.buildId(), build);
    // The key holds the MD5 of the refused bytes, so another list over the bound gets a report of
    // its own.
    const QString key = QStringLiteral("game list entries:")
        + QString::fromLatin1(QCryptographicHash::hash(over, QCryptographicHash::Md5).toHex());
    QVERIFY(ReplyProblemLog::wasReported(key));

    // Refused before any list was read: no games.
    GameListParser fresh;
    // The last good list belongs to one parser, and a new parser has none to fall back on. The map
    // and the ranking both come in filled, so their being empty afterwards means they were
    // cleared.
    GameMap none{{1, GameRecord()}};
    fresh.parse(types, none, ranking, kNow);
    QVERIFY(none.isEmpty());
    QVERIFY(ranking.isEmpty());

    // The next list within the bound is read.
    maker::publish(maker::blob(kTypes, {{30002, 78, QStringLiteral("b"), 1}}));
    parser.parse(types, games, ranking, kNow);
    // 30001 is gone: the list read after a refusal replaces the kept one and is not merged with
    // it.
    QCOMPARE(keys(games), QVector<quint32>{30002});
}

void TestGameListParse::stateNames()
{
    // The two end states have their value in the top byte, above the range of a signed 32-bit
    // number, so the keys have to be compared as unsigned.
    QCOMPARE(DownloadStateNames().value(0xFE000000u), QStringLiteral("下载错误"));
    QCOMPARE(DownloadStateNames().value(0xFF000000u), QStringLiteral("完成"));
    QCOMPARE(DownloadStateNames().value(3), QStringLiteral("正在下载"));
    // Asked with contains() because value() gives an empty string for a missing key, which would
    // look the same as a state with an empty name.
    QVERIFY(!DownloadStateNames().contains(11));
    QCOMPARE(LocalStateNames().value(2), QStringLiteral("已下载"));
}

// The names include a null string, kana, an emoji that takes two UTF-16 units, a lone high
// surrogate at the end of a name and a lone low one at the start of another, where a converter
// working in pieces could go wrong.
void TestGameListParse::initialsForManyNames()
{
    // One encoder for a run of names gives what the one-off conversion gives.
    const QStringList names = {QStringLiteral("英雄联盟"),
                               QStringLiteral("魔兽WAR3"),
                               QString(),
                               QStringLiteral("Dota 2"),
                               QStringLiteral("ドラゴン"),
                               QStringLiteral("剑网3 \U0001F600"),
                               QStringLiteral("半") + QChar(0xD83D),
                               QStringLiteral("天涯明月刀"),
                               QChar(0xDE00) + QStringLiteral("龙"),
                               QStringLiteral("€欧元")};
    // One object serves all the names in turn, so anything left over from a name, such as half a
    // character, would spoil the result for the one after it.
    NameInitials initials;
    for (const QString &name : names)
        QCOMPARE(initials.of(name), QString::fromUtf8(GetPinyinInitials(name)));
}

void TestGameListParse::mergeRows_data()
{
    QTest::addColumn<localgames::Row>("row");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::addColumn<bool>("shown");

    // The central record itself stays: its own name is still expected, and what the row fails to
    // do is mark the game as present.
    QTest::newRow("central game, downver 0: dropped")
        << row(12345, QStringLiteral("本地名"), 0) << false << QStringLiteral("剑网三")
        << QStringLiteral("jws") << true;
    // The local name replaces the central one, but the initials stay those of the central name:
    // "jws" is from 剑网三, not from 本地名.
    QTest::newRow("central game, downver 3: merged")
        << row(12345, QStringLiteral("本地名"), 3) << true << QStringLiteral("本地名")
        << QStringLiteral("jws") << true;
    // For a custom game downver 0 is no reason to drop the row. The record had neither name nor
    // initials before, so "wbgj" comes from the row's name, and the game becomes shown.
    QTest::newRow("custom game, downver 0: added")
        << row(10000, QStringLiteral("网吧工具"), 0) << true << QStringLiteral("网吧工具")
        << QStringLiteral("wbgj") << true;
    // A game the central list does not know gets a new record when its row has a version, but
    // without initials and not shown.
    QTest::newRow("unlisted game with a version")
        << row(23456, QStringLiteral("老游戏"), 1) << true << QStringLiteral("老游戏") << QString() << false;
    // No record is made. The test reads a default record for the missing gid, hence the empty name
    // and initials.
    QTest::newRow("unlisted game without a version")
        << row(23456, QStringLiteral("老游戏"), 0) << false << QString() << QString() << false;
}

void TestGameListParse::mergeRows()
{
    QFETCH(localgames::Row, row);
    QFETCH(bool, present);
    QFETCH(QString, name);
    QFETCH(QString, initials);
    QFETCH(bool, shown);

    GameMap games;
    GameRecord central;
    central.gid = 12345;
    central.cid = 77;
    central.gname = QStringLiteral("剑网三");
    central.nameInitials = QStringLiteral("jws");
    central.categoryShown = true;
    central.idcclick = 777;
    games.insert(12345, central);
    GameRecord custom;
    custom.gid = 10000;
    // Set so that the check of idcdelete at the end means something: merging the row of the custom
    // game has to clear the mark.
    custom.idcdelete = 1;
    games.insert(10000, custom);

    localgames::MergeLocalRow(games, row);
    const GameRecord g = games.value(row.GID);
    // "Present" in the table means this local state, not that the map has a record: the dropped
    // central game has a record and counts as not present.
    QCOMPARE(g.localState == GameRecord::kPresent, present);
    QCOMPARE(g.gname, name);
    QCOMPARE(g.nameInitials, initials);
    QCOMPARE(g.categoryShown, shown);
    if (!present)
        return;
    QCOMPARE(g.downpath, row.downpath);
    QCOMPARE(g.syncver, 9u);
    QVERIFY(g.autoupdate);
    QCOMPARE(g.svrclick, 40u);
    QCOMPARE(g.p2pTask, 0u);
    QCOMPARE(g.idcdelete, 0u);
    if (row.GID == 12345)
        QCOMPARE(g.idcclick, 777u); // the central fields stay
}

void TestGameListParse::serverRows_data()
{
    QTest::addColumn<bool>("console");
    QTest::addColumn<quint32>("gid");
    QTest::addColumn<quint32>("downver");
    QTest::addColumn<quint32>("sizeKb");
    QTest::addColumn<bool>("stored");
    QTest::newRow("console copy") << true << 30001u << 4u << 0u << true;
    QTest::newRow("other server's copy") << false << 30001u << 4u << 0u << true;
    QTest::newRow("size only") << false << 30001u << 0u << 8u << true;
    QTest::newRow("neither version nor size") << false << 30001u << 0u << 0u << false;
    QTest::newRow("game not present") << false << 30002u << 4u << 8u << false;
}

// Starts from the console's present games, as PresentGames copies them for one server, and merges
// one row of that server. The console flag decides which paths the row may set.
void TestGameListParse::serverRows()
{
    QFETCH(bool, console);
    QFETCH(quint32, gid);
    QFETCH(quint32, downver);
    QFETCH(quint32, sizeKb);
    QFETCH(bool, stored);

    GameMap games;
    GameRecord present;
    present.gid = 30001;
    present.localState = GameRecord::kPresent;
    present.downpath = QStringLiteral("E:\\games\\a");
    present.syncpath = QStringLiteral("console sync");
    present.syncver = 7;
    games.insert(30001, present);
    // A queued game is not on the disk yet, so PresentGames leaves it out; the row for 30002 then
    // has no record to go into.
    GameRecord queued;
    queued.gid = 30002;
    queued.localState = GameRecord::kQueued;
    games.insert(30002, queued);

    GameMap serverGames = localgames::PresentGames(games);
    QCOMPARE(keys(serverGames), QVector<quint32>{30001});
    QVERIFY(serverGames.value(30001).syncpath.isEmpty());
    // Serves as a marker: a row that is stored sets it back to 0, a row that is ignored leaves the
    // 1.
    serverGames[30001].updateTask = 1;

    localgames::Row r = row(gid, QStringLiteral("副本"), downver, sizeKb);
    r.downpath = QStringLiteral("F:\\copy");
    localgames::MergeServerRow(serverGames, r, console);
    const GameRecord g = serverGames.value(30001);
    // For an ignored row two things must hold: the record of 30001 is untouched, and no record is
    // made for 30002, since a server row can only fill in a game already in the map.
    if (!stored || gid != 30001) {
        QCOMPARE(g.gname, present.gname);
        QCOMPARE(g.updateTask, 1u);
        QVERIFY(!serverGames.contains(30002));
        return;
    }
    QCOMPARE(g.gname, QStringLiteral("副本"));
    QCOMPARE(g.updateTask, 0u);
    // The row gives KB and the record keeps bytes: 8 becomes 8192. The factor is widened to 64
    // bits first, because a size of 4 GiB or more would overflow 32 bits.
    QCOMPARE(g.localSize, quint64(sizeKb) * 1024);
    if (console) {
        QCOMPARE(g.downpath, QStringLiteral("F:\\copy"));
        QCOMPARE(g.syncpath, QStringLiteral("sync"));
        QCOMPARE(g.syncver, 9u);
    } else {
        // On another server the game's own path stays the console's, and the place of the copy
        // becomes the sync path with the copy's downver as sync version. The row's own syncpath
        // and syncver 9 are not used.
        QCOMPARE(g.downpath, present.downpath);
        QCOMPARE(g.syncpath, QStringLiteral("F:\\copy"));
        QCOMPARE(g.syncver, downver);
    }
}

// The test class is declared in a .cpp file, so its moc output has to be included here, after the
// class, for the slots to be found.
QTEST_GUILESS_MAIN(TestGameListParse)
#include "tst_gamelistparse.moc"
