/*
 * Checks the functions that turn a machine's CPU and video card texts into a rank query, and a
 * rank reply into rows and a level picture. Most reply tests build a document with cpuReply() and
 * rankList(), give it to parseReply() and look at the ranking that comes back. readReply() takes
 * the reply's bytes instead, and readReplyAgrees() holds it to parseReply() over the same data
 * rows, so a row added to parseReply_data() tests both ways in. The tests share no state and can
 * run in any order.
 */
#include "smartdata/RankQuery.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using rankquery::Part;

namespace {

// A ranking list of n entries with the ranks given (1..n when empty).
QJsonArray rankList(int n, QVector<int> ranks = {})
{
    // The entry's number from 0 goes into its name and id, so an entry can still be told by its
    // place when its rank is set by hand. A list of ranks that is not empty must hold at least n
    // values: rankList(3, {0, 2, 0}) gives three entries with sort 0, 2 and 0.
    QJsonArray list;
    for (int i = 0; i < n; ++i) {
        const int sort = ranks.isEmpty() ? i + 1 : ranks[i];
        list.append(QJsonObject{{"brand", "Intel"}, {"version", "Core"}, {"center_version", QString("i%1").arg(i)},
                                {"sort", sort}, {"id", i}});
    }
    return list;
}

// QJsonValue::Undefined leaves a member out of the reply altogether, which is not the same as a
// member holding null or an empty array. ownSort goes one level down, as "sort" inside "cpuInfo".
QJsonDocument cpuReply(const QJsonValue &isCpu, const QJsonValue &ownSort, const QJsonValue &list)
{
    QJsonObject o;
    if (!isCpu.isUndefined())
        o.insert("is_cpu", isCpu);
    if (!ownSort.isUndefined())
        o.insert("cpuInfo", QJsonObject{{"sort", ownSort}});
    if (!list.isUndefined())
        o.insert("cpuRanks", list);
    return QJsonDocument(o);
}

// A ranking as text, for comparing two whole.
QString describe(const rankquery::Ranking &r)
{
    // Comparing text rather than fields lets a failed QCOMPARE print both rankings in full.
    QStringList rows;
    // Name and mark go in with one arg() call, so a name that itself holds "%3" is not taken for a
    // place to fill.
    for (const RankEntry &row : r.rows)
        rows << QString("%1 %2%3").arg(row.sort).arg(row.name, row.current ? " *" : "");
    return QString("ranked %1, own %2, list %3: %4")
        .arg(r.ranked)
        .arg(r.ownRank)
        .arg(r.hasList)
        .arg(rows.join("; "));
}

} // namespace

class TestRankQuery : public QObject
{
    Q_OBJECT

private slots:
    void cpuQueryName_data()
    {
        QTest::addColumn<QString>("cpu");
        QTest::addColumn<QString>("query");

        // A query that is made has four fields and so three bars, even where fields are empty. An
        // empty text means that the CPU gives no query.
        QTest::newRow("i5-4590") << "Intel(R) Core(TM) i5-4590 CPU @ 3.30GHz" << "intel|core|i5|4590";
        // With three words left, the model still belongs in the fourth field and the third stays
        // empty.
        QTest::newRow("three words") << "Intel(R) Pentium(R) CPU G4560 @ 3.50GHz" << "intel|pentium||g4560";
        // An Intel text has to begin with the maker's name, spelled "Intel": this row, the
        // lower-case one and the one with a leading blank all give no query.
        QTest::newRow("11th Gen") << "11th Gen Intel(R) Core(TM) i7-11700 @ 2.50GHz" << "";
        QTest::newRow("Xeon") << "Intel(R) Xeon(R) CPU E5-2680 0 @ 2.70GHz" << "intel|xeon|e5-2680|0";
        QTest::newRow("AMD") << "AMD Ryzen 5 3600 6-Core Processor" << "amd|ryzen|5|3600";
        // AMD texts fill the fields from the left, so a single word leaves three empty ones behind
        // it.
        QTest::newRow("AMD one word") << "AMD" << "amd|||";
        // The text holds both makers' names; it is filled from the left as an AMD text, with
        // "amd-intel" as one word.
        QTest::newRow("AMD before Intel") << "AMD-Intel X" << "amd-intel|x||";
        // Without the markers, "CPU" and the clock only two words remain, too few for an Intel
        // query.
        QTest::newRow("Celeron 2GHz") << "Intel(R) Celeron(R) CPU @ 2GHz" << "";
        QTest::newRow("lower-case markers") << "Intel(r) Core(tm) i5-4590 cpu @ 3.30GHz" << "intel|core|i5|4590";
        QTest::newRow("lower-case intel") << "intel(R) Core(TM) i5-4590 CPU @ 3.30GHz" << "";
        // Only some words are split at the hyphen: "i5-4590" becomes "i5" and "4590", while
        // "I5-4590" and "i4-1234" stay whole and, as third words, land in the fourth field.
        QTest::newRow("I5-4590 stays whole") << "Intel Core I5-4590" << "intel|core||i5-4590";
        QTest::newRow("i5- stays whole") << "Intel Core i5- X" << "intel|core|i5-|x";
        QTest::newRow("i4-1234 stays whole") << "Intel Core i4-1234" << "intel|core||i4-1234";
        QTest::newRow("leading blank") << " Intel Core i5-4590" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("neither maker") << "VIA Nano" << "";
        QTest::newRow("demo machine") << "Intel Core i5-12400F" << "intel|core|i5|12400f";
    }

    void cpuQueryName()
    {
        QFETCH(QString, cpu);
        QFETCH(QString, query);
        QCOMPARE(rankquery::cpuQueryName(cpu), query);
    }

    void gpuQueryName_data()
    {
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("query");

        // Only the word "GeForce" is taken out, not the blanks around it, so two blanks in a row
        // are expected here.
        QTest::newRow("GeForce") << "NVIDIA GeForce GTX 1060 6GB" << "nvidia  gtx 1060 6gb";
        QTest::newRow("Radeon") << "AMD Radeon RX 6600" << "amd radeon rx 6600";
        QTest::newRow("only GeForce") << "GeForce" << "";
        QTest::newRow("empty") << "" << "";
    }

    void gpuQueryName()
    {
        QFETCH(QString, video);
        QFETCH(QString, query);
        QCOMPARE(rankquery::gpuQueryName(video), query);
    }

    void shownText_data()
    {
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("shown");

        // An empty changed text stands for "nothing changed" and falls back to the current one;
        // any other text wins, even if only its case differs.
        QTest::newRow("no change") << "" << "A" << "A";
        QTest::newRow("same text") << "A" << "A" << "A";
        QTest::newRow("other text") << "B" << "A" << "B";
        QTest::newRow("case differs") << "a" << "A" << "a";
    }

    void shownText()
    {
        QFETCH(QString, changed);
        QFETCH(QString, current);
        QFETCH(QString, shown);
        QCOMPARE(rankquery::shownText(changed, current), shown);
    }

    void requestBody()
    {
        // Blanks and "|" percent-encoded; "&" and "=" inside a text cannot add fields.
        QCOMPARE(rankquery::requestBody("intel|core|i5|4590", "nvidia  gtx 1060 6gb"),
                 QByteArray("cpu=intel%7Ccore%7Ci5%7C4590&gpu=nvidia%20%20gtx%201060%206gb"));
        // "%1" has to arrive as plain text, with its percent sign encoded, and not be taken for an
        // arg() place.
        QCOMPARE(rankquery::requestBody("a&gpu=x", "%1"), QByteArray("cpu=a%26gpu%3Dx&gpu=%251"));
    }

    void parseReply_data()
    {
        QTest::addColumn<QJsonDocument>("reply");
        QTest::addColumn<bool>("hasList");
        QTest::addColumn<int>("rows");
        // The indexes, from 0, of the rows marked as the machine's own. An empty vector asks that
        // no row is marked.
        QTest::addColumn<QVector<int>>("currentRows");
        // The rank of the last row; -1 is the row added for a machine that is not ranked. It is
        // not looked at when no rows are expected.
        QTest::addColumn<int>("lastSort");
        QTest::addColumn<QString>("picture");

        // Of 30 entries the first 15 are shown, and rank 7 sits at index 6 among them.
        QTest::newRow("ranked 7 of 30") << cpuReply(true, 7, rankList(30)) << true << 15 << QVector<int>{6} << 15
                                        << ":/AI/images/AI/clq-1.png";
        QVector<int> ranks;
        // The 25th entry gets rank 40, past the 15 rows shown anyway. It is added as a 16th row,
        // at index 15, and rank 40 is still on the first level.
        for (int i = 1; i <= 30; ++i)
            ranks << (i == 25 ? 40 : i);
        QTest::newRow("ranked 40 further down")
            << cpuReply(true, 40, rankList(30, ranks)) << true << 16 << QVector<int>{15} << 40
            << ":/AI/images/AI/clq-1.png";
        // The three entries do not include rank 51, so no row is marked, yet the level still
        // follows from the own rank.
        QTest::newRow("ranked 51") << cpuReply(true, 51, rankList(3)) << true << 3 << QVector<int>() << 3
                                   << ":/AI/images/AI/clq-2.png";
        QTest::newRow("ranked 100") << cpuReply(true, 100, rankList(3)) << true << 3 << QVector<int>() << 3
                                    << ":/AI/images/AI/clq-2.png";
        QTest::newRow("ranked 101") << cpuReply(true, 101, rankList(3)) << true << 3 << QVector<int>() << 3
                                    << ":/AI/images/AI/clq-3.png";
        QTest::newRow("ranked, own rank not listed")
            << cpuReply(true, 99, rankList(30)) << true << 15 << QVector<int>() << 15 << ":/AI/images/AI/clq-2.png";
        // With is_cpu false the own rank 3 is ignored: the 15 first rows are followed by the
        // machine's own at index 15, with rank -1.
        QTest::newRow("not ranked, 20 entries") << cpuReply(false, 3, rankList(20)) << true << 16
                                                << QVector<int>{15} << -1 << ":/AI/images/AI/null.png";
        // An empty array still counts as a list, so the machine's own row is shown alone.
        QTest::newRow("not ranked, empty list") << cpuReply(false, QJsonValue::Undefined, QJsonArray()) << true << 1
                                                << QVector<int>{0} << -1 << ":/AI/images/AI/null.png";
        // The number 1 is not the JSON value true, so the machine counts as not ranked and its row
        // follows the three entries.
        QTest::newRow("is_cpu 1 is false") << cpuReply(1, 3, rankList(3)) << true << 4 << QVector<int>{3} << -1
                                           << ":/AI/images/AI/null.png";
        // Without a known own rank no row is the machine's and no level is shown;
        // entries without a rank from 1 up are left out.
        QTest::newRow("ranked without cpuInfo")
            << cpuReply(true, QJsonValue::Undefined, rankList(3, {0, 2, 0})) << true << 1 << QVector<int>() << 2
            << ":/AI/images/AI/null.png";
        // Cutting 2.5 down to 2 would mark the row of rank 2; a fraction has to count as no rank
        // at all.
        QTest::newRow("fraction own rank") << cpuReply(true, 2.5, rankList(3, {0, 2, 3})) << true << 2
                                           << QVector<int>() << 3 << ":/AI/images/AI/null.png";
        // Text is not turned into a number: a rank of 7 would show clq-1.png here.
        QTest::newRow("own rank as text") << cpuReply(true, "7", rankList(3)) << true << 3 << QVector<int>() << 3
                                          << ":/AI/images/AI/null.png";
        // Eight elements in the end: three good entries, a null and a bare number in front, and
        // three objects behind whose sort is too large for an int, negative, or text. Only the
        // three good ones become rows.
        QJsonArray mixed = rankList(3);
        mixed.prepend(7);
        mixed.prepend(QJsonValue::Null);
        mixed.append(QJsonObject{{"brand", "Intel"}, {"sort", 1099511627776.0}});
        mixed.append(QJsonObject{{"brand", "Intel"}, {"sort", -5}});
        mixed.append(QJsonObject{{"brand", "Intel"}, {"sort", "4"}});
        QTest::newRow("entries no object or without rank left out")
            << cpuReply(true, "x", mixed) << true << 3 << QVector<int>() << 3 << ":/AI/images/AI/null.png";
        QTest::newRow("sort 2^40 is no rank") << cpuReply(true, 1099511627776.0, rankList(2)) << true << 2
                                              << QVector<int>() << 2 << ":/AI/images/AI/null.png";
        // The level does not need the list: own rank 3 still gives the first picture while there
        // are no rows.
        QTest::newRow("no list") << cpuReply(true, 3, QJsonValue::Undefined) << false << 0 << QVector<int>() << 0
                                 << ":/AI/images/AI/clq-1.png";
        QTest::newRow("list is no array") << cpuReply(true, 3, "x") << false << 0 << QVector<int>() << 0
                                          << ":/AI/images/AI/clq-1.png";
        QTest::newRow("empty object") << QJsonDocument(QJsonObject()) << false << 0 << QVector<int>() << 0
                                      << ":/AI/images/AI/null.png";
        QTest::newRow("array document") << QJsonDocument(QJsonArray{1}) << false << 0 << QVector<int>() << 0
                                        << ":/AI/images/AI/null.png";
    }

    void parseReply()
    {
        QFETCH(QJsonDocument, reply);
        QFETCH(bool, hasList);
        QFETCH(int, rows);
        QFETCH(QVector<int>, currentRows);
        QFETCH(int, lastSort);
        QFETCH(QString, picture);

        const rankquery::Ranking r = rankquery::parseReply(reply, Part::Cpu, "my cpu");
        QCOMPARE(r.hasList, hasList);
        QCOMPARE(r.rows.size(), rows);
        // Gathering all marked indexes also catches a second marked row, which a search for the
        // first would miss.
        QVector<int> current;
        for (int i = 0; i < r.rows.size(); ++i) {
            if (r.rows[i].current)
                current << i;
        }
        QCOMPARE(current, currentRows);
        // last() must not be called on an empty list; the size check above has made sure that rows
        // is the real count.
        if (rows > 0)
            QCOMPARE(r.rows.last().sort, lastSort);
        if (rows > 0 && lastSort == -1)
            QCOMPARE(r.rows.last().name, QString("my cpu"));
        // The picture is worked out from the parsed values, so a wrong ranked or ownRank shows up
        // here too.
        QCOMPARE(rankquery::levelPicture(Part::Cpu, r.ranked, r.ownRank), picture);
    }

    void readReplyAgrees_data() { parseReply_data(); }

    // The reply's bytes read with their lists a run at a time give what the
    // whole document gives, for both parts.
    void readReplyAgrees()
    {
        QFETCH(QJsonDocument, reply);
        // None of these rows holds card members, so the comparison for the card covers a part that
        // is absent from the reply.
        const rankquery::Rankings r = rankquery::readReply(reply.toJson(), "my cpu", "my card");
        // Being read means that the bytes were valid JSON; an empty object or an array document
        // counts as well.
        QVERIFY(r.read);
        QCOMPARE(describe(r.cpu), describe(rankquery::parseReply(reply, Part::Cpu, "my cpu")));
        QCOMPARE(describe(r.gpu), describe(rankquery::parseReply(reply, Part::Gpu, "my card")));
    }

    void entryNames()
    {
        // The same list serves both parts, so any difference in the names comes from the part
        // alone.
        const QJsonArray list{
            QJsonObject{{"brand", "Intel"}, {"version", "Core"}, {"center_version", "i5"}, {"sort", 1}},
            QJsonObject{{"version", "Core"}, {"sort", 2}},
            QJsonObject{{"brand", 5}, {"version", "X"}, {"small_version", "Y"}, {"sort", 3}},
            QJsonObject{{"brand", "NVIDIA"}, {"version", "GTX 1060"}, {"center_version", "Z"}, {"sort", 4}},
            QJsonObject{{"sort", 5}}};
        const QJsonDocument reply(QJsonObject{{"cpuRanks", list}, {"gpuRanks", list}});
        const auto cpu = rankquery::parseReply(reply, Part::Cpu, QString());
        QCOMPARE(cpu.rows[0].name, QString("Intel Core i5"));
        // A missing brand keeps the blank after it, while missing later words add none. A brand
        // that is no text, as in the third entry, counts as missing.
        QCOMPARE(cpu.rows[1].name, QString(" Core"));
        QCOMPARE(cpu.rows[2].name, QString(" X Y"));
        QCOMPARE(cpu.rows[3].name, QString("NVIDIA GTX 1060 Z"));
        QCOMPARE(cpu.rows[4].name, QString());
        const auto gpu = rankquery::parseReply(reply, Part::Gpu, QString());
        // A card's name is made of brand and version only, so "i5" and "Z" are dropped.
        QCOMPARE(gpu.rows[0].name, QString("Intel Core"));
        QCOMPARE(gpu.rows[3].name, QString("NVIDIA GTX 1060"));
    }

    void gpuReadsItsOwnMembers()
    {
        const QJsonDocument cpuOnly = cpuReply(true, 1, rankList(3));
        const auto gpu = rankquery::parseReply(cpuOnly, Part::Gpu, "card");
        QVERIFY(!gpu.hasList);
        QVERIFY(!gpu.ranked);
        const QJsonDocument gpuReply(QJsonObject{{"is_gpu", false}, {"gpuRanks", rankList(3)}});
        const auto notRanked = rankquery::parseReply(gpuReply, Part::Gpu, "card");
        QCOMPARE(notRanked.rows.size(), 4);
        QCOMPARE(notRanked.rows.last().name, QString("card"));
    }

    void readReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("cpuName");

        // The reply has no is_gpu, so the card counts as not ranked, while the CPU's own rank 1 is
        // in its list.
        const QByteArray reply =
            R"({"is_cpu":true,"cpuInfo":{"sort":1},"cpuRanks":[{"brand":"Intel","version":"Core","sort":1}],)"
            R"("gpuRanks":[{"brand":"NVIDIA","version":"GTX","sort":1}]})";
        QTest::newRow("both lists") << reply << true << "Intel Core";
        QTest::newRow("cut at the first NUL")
            << reply + QByteArray(1, '\0') + "garbage" << true << "Intel Core";
        // The first 20 bytes end inside the name "cpuInfo", so what is left before the NUL is no
        // complete JSON.
        QTest::newRow("NUL inside") << reply.left(20) + QByteArray(1, '\0') + reply.mid(20) << false << "";
        // The byte 0xff cannot occur in UTF-8. The escape ends before "r", which is no hex digit.
        QByteArray badUtf8 = reply;
        badUtf8.replace("Core", "Co\xffre");
        QTest::newRow("no UTF-8 reads as U+FFFD")
            << badUtf8 << true << QString("Intel Co") + QChar(0xfffd) + "re";
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << false << "";
        QTest::newRow("empty") << QByteArray() << false << "";
    }

    // Both parts from one body, each with its own text.
    void readReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        QFETCH(QString, cpuName);
        const rankquery::Rankings r = rankquery::readReply(body, "my cpu", "my card");
        QCOMPARE(r.read, read);
        // The problem text is empty exactly when the reply was read.
        QVERIFY2(r.problem.isEmpty() == read, qPrintable(r.problem));
        if (!read) {
            QVERIFY(!r.cpu.hasList && !r.gpu.hasList);
            return;
        }
        QCOMPARE(r.cpu.rows.size(), 1);
        QCOMPARE(r.cpu.rows[0].name, cpuName);
        QVERIFY(r.cpu.rows[0].current);
        // The card is not ranked: its own row carries the card's text.
        QCOMPARE(r.gpu.rows.size(), 2);
        QCOMPARE(r.gpu.rows[0].name, QString("NVIDIA GTX"));
        QCOMPARE(r.gpu.rows[1].name, QString("my card"));
    }

    void levelThresholds_data()
    {
        // The part travels as an int and is cast back in the test, so the enum needs no meta-type
        // of its own.
        QTest::addColumn<int>("part");
        QTest::addColumn<int>("rank");
        QTest::addColumn<QString>("picture");

        const int cpu = int(Part::Cpu);
        const int gpu = int(Part::Gpu);
        // Each level includes its upper end: 50 and 100 for a CPU, 25 and 50 for a card. Rank 50
        // is thus first level for a CPU but second for a card.
        QTest::newRow("cpu 50") << cpu << 50 << ":/AI/images/AI/clq-1.png";
        QTest::newRow("cpu 51") << cpu << 51 << ":/AI/images/AI/clq-2.png";
        QTest::newRow("cpu 100") << cpu << 100 << ":/AI/images/AI/clq-2.png";
        QTest::newRow("cpu 101") << cpu << 101 << ":/AI/images/AI/clq-3.png";
        QTest::newRow("gpu 25") << gpu << 25 << ":/AI/images/AI/xk-1.png";
        QTest::newRow("gpu 26") << gpu << 26 << ":/AI/images/AI/xk-2.png";
        QTest::newRow("gpu 50") << gpu << 50 << ":/AI/images/AI/xk-2.png";
        QTest::newRow("gpu 51") << gpu << 51 << ":/AI/images/AI/xk-3.png";
    }

    void levelThresholds()
    {
        QFETCH(int, part);
        QFETCH(int, rank);
        QFETCH(QString, picture);
        QCOMPARE(rankquery::levelPicture(Part(part), true, rank), picture);
        // Without a ranking the rank given does not matter.
        QCOMPARE(rankquery::levelPicture(Part(part), false, rank), QString(":/AI/images/AI/null.png"));
    }
};

// Picture paths are compared as text and no picture is loaded, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestRankQuery)
#include "tst_rankquery.moc"
