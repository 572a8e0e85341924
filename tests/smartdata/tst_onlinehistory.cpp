/*
 * Checks, without network or widgets, how a history reply becomes a list of points and how a user
 * id becomes a request body. The parse tests hand raw bytes, a first day and a number of days to
 * onlinehistory::parse and compare the points, the maximum and the problem text it returns. An
 * empty problem means that the reply was read, even if no day is left. The table slots supply the
 * rows for the test slots of the same name.
 */
#include "smartdata/OnlineHistory.h"

#include <QtTest>

namespace {

// JSON written with ' for " so that the rows stay readable.
QByteArray json(const char *text)
{
    // Replaces every apostrophe, so a body cannot contain one of its own. In the rows below, \\'
    // in the source becomes \" in the JSON, a quote inside a string.
    return QByteArray(text).replace('\'', '"');
}

} // namespace

// Reading the web statistics service's history reply, and the request body.
class TestOnlineHistory : public QObject
{
    Q_OBJECT

private slots:
    // Dates and numbers are paired by position. The rows also fix the range of a count: 0 and
    // 100000 are kept, while -5 and 100001 drop their day.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QList<int>>("nums");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("problem"); // how it begins; empty: the reply is read

        // The window is 2021-11-01 .. 2021-11-30 (d1 .. d30 below).
        // The strings' values hold backslashes before their inner quotes.
        QTest::newRow("escaped quotes")
            << json("{'date':'[\\\\\\'2021-11-01\\\\\\',\\\\\\'2021-11-02\\\\\\']','num':'[5,7]'}")
            << QStringList{"2021-11-01", "2021-11-02"} << QList<int>{5, 7} << 7 << QString();
        // The same arrays, the strings' values without backslashes.
        QTest::newRow("without escapes")
            << json("{'date':'[\\'2021-11-01\\',\\'2021-11-02\\']','num':'[5,7]'}")
            << QStringList{"2021-11-01", "2021-11-02"} << QList<int>{5, 7} << 7 << QString();
        // Without quotes the date is no JSON value, so the inner text cannot be read as an array
        // although the outer object is valid.
        QTest::newRow("inner text is no array")
            << json("{'date':'[2021-11-01]','num':'[5]'}") << QStringList() << QList<int>() << 0
            << QString("\"date\" holds no array");
        // The 99 has no date beside it, so the maximum is 3.
        QTest::newRow("extra numbers ignored for the maximum")
            << json("{'date':'[\\'2021-11-01\\']','num':'[3,99]'}") << QStringList{"2021-11-01"}
            << QList<int>{3} << 3 << QString();
        // A value that is no whole number counts as 0, but its day stays in the history.
        QTest::newRow("3.5 and \"8\" give 0")
            << json("{'date':'[\\'2021-11-01\\',\\'2021-11-02\\',\\'2021-11-03\\']','num':'[3.5,\\'8\\',4]'}")
            << QStringList{"2021-11-01", "2021-11-02", "2021-11-03"} << QList<int>{0, 0, 4} << 4 << QString();
        // The 1 is taken out before the pairing, so 2021-11-03 gets the second number, 2, and the
        // 3 is left over.
        QTest::newRow("a date that is no string shifts the numbers")
            << json("{'date':'[\\'2021-11-01\\',1,\\'2021-11-03\\']','num':'[1,2,3]'}")
            << QStringList{"2021-11-01", "2021-11-03"} << QList<int>{1, 2} << 2 << QString();
        // A missing num is no problem and gives the day a count of 0; a missing date, in the next
        // row, is one.
        QTest::newRow("no num") << json("{'date':'[\\'2021-11-05\\']'}") << QStringList{"2021-11-05"}
                                << QList<int>{0} << 0 << QString();
        QTest::newRow("no date") << json("{'num':'[1]'}") << QStringList() << QList<int>() << 0
                                 << QString("no \"date\" member");
        const QByteArray nul(1, '\0');
        // Reading stops at the first NUL. The text before it is a complete object here, so the
        // garbage does no harm; in the next row the object is still open at that point.
        QTest::newRow("NUL cuts the body")
            << json("{'date':'[\\'2021-11-01\\']','num':'[6]'}") + nul + QByteArray("garbage")
            << QStringList{"2021-11-01"} << QList<int>{6} << 6 << QString();
        QTest::newRow("NUL in the middle")
            << json("{'date':'[\\'2021-11-01\\']'") + nul + json(",'num':'[6]'}") << QStringList()
            << QList<int>() << 0 << QString("unreadable JSON");
        QTest::newRow("invalid JSON")
            << QByteArray("{\"date\":") << QStringList() << QList<int>() << 0 << QString("unreadable JSON");
        // Valid JSON, but the outermost value must be an object, hence a problem text different
        // from that for broken JSON.
        QTest::newRow("an array") << QByteArray("[1,2]") << QStringList() << QList<int>() << 0
                                  << QString("no JSON object");
        QTest::newRow("empty object")
            << QByteArray("{}") << QStringList() << QList<int>() << 0 << QString("no \"date\" member");
        // The member has to be a string holding an array; a real array in its place is refused.
        QTest::newRow("date not a string") << json("{'date':['2021-11-01'],'num':'[1]'}") << QStringList()
                                           << QList<int>() << 0 << QString("\"date\" holds no array");
        // A num that is present but broken refuses the whole reply, dates included, unlike a num
        // that is absent.
        QTest::newRow("num cut") << json("{'date':'[\\'2021-11-01\\']','num':'[6'}") << QStringList()
                                 << QList<int>() << 0 << QString("\"num\" holds no array");
        QTest::newRow("100 000 nested arrays")
            << QByteArray(100000, '[') + QByteArray(100000, ']') << QStringList() << QList<int>() << 0
            << QString("unreadable JSON");
        // Two empty arrays are a good reply without days, so there is no problem text and the
        // maximum is 0.
        QTest::newRow("no days") << json("{'date':'[]','num':'[]'}") << QStringList() << QList<int>() << 0
                                 << QString();

        // Days outside the window and dates that are no dates are dropped, and
        // the rest come in day order, one per day: the later in the reply wins.
        QTest::newRow("outside the window")
            << json("{'date':'[\\'2021-10-31\\',\\'2021-11-30\\',\\'2021-12-01\\',\\'2021-11-02\\']',"
                    "'num':'[90,4,91,6]'}")
            << QStringList{"2021-11-02", "2021-11-30"} << QList<int>{6, 4} << 6 << QString();
        // For 2021-11-03 the 2 replaces the 8, and the maximum is taken from what remains: 5, not
        // 8.
        QTest::newRow("one point per day, the later wins")
            << json("{'date':'[\\'2021-11-03\\',\\'2021-11-03\\',\\'2021-11-01\\']','num':'[8,2,5]'}")
            << QStringList{"2021-11-01", "2021-11-03"} << QList<int>{5, 2} << 5 << QString();
        // A string that is no date still uses up its number, unlike the non-string above, so
        // 2021-11-04 gets the fifth number, 5. A day written with one digit is no date either.
        QTest::newRow("no date, no point")
            << json("{'date':'[\\'x\\',\\'2021-13-01\\',\\'2021-11-31\\',\\'2021-11-4\\',\\'2021-11-04\\']',"
                    "'num':'[1,2,3,4,5]'}")
            << QStringList{"2021-11-04"} << QList<int>{5} << 5 << QString();
        // An escaped NUL is a NUL in the date, not the letters u0000.
        QTest::newRow("escaped NUL in a date")
            << json(
                   "{'date':'[\\\\\\'2021-11-0\\\\\\\\u0000\\\\\\',\\\\\\'2021-11-06\\\\\\']','num':'[1,2]'}")
            << QStringList{"2021-11-06"} << QList<int>{2} << 2 << QString();
        QTest::newRow("escaped NUL, quotes not escaped")
            << json("{'date':'[\\'2021-11-0\\\\u0000\\',\\'2021-11-06\\']','num':'[1,2]'}")
            << QStringList{"2021-11-06"} << QList<int>{2} << 2 << QString();
        // Counts no cafe has drop their day; they never wrap.
        QTest::newRow("counts out of range")
            << json("{'date':'[\\'2021-11-01\\',\\'2021-11-02\\',\\'2021-11-03\\',\\'2021-11-04\\',\\'2021-"
                    "11-05\\']',"
                    "'num':'[2147483647,-5,1e12,100000,100001]'}")
            << QStringList{"2021-11-04"} << QList<int>{100000} << 100000 << QString();
    }

    void parse()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, dates);
        QFETCH(QList<int>, nums);
        QFETCH(int, maximum);
        QFETCH(QString, problem);

        const onlinehistory::History history = onlinehistory::parse(body, QDate(2021, 11, 1), 30);
        // Splitting the points into two lists lets a failed comparison name the position where
        // dates or counts differ.
        QStringList gotDates;
        QList<int> gotNums;
        for (const OnlinePoint &p : history.points) {
            gotDates << p.date;
            gotNums << p.num;
        }
        QCOMPARE(gotDates, dates);
        QCOMPARE(gotNums, nums);
        QCOMPARE(history.maximum, maximum);
        // The expected text is only a beginning, so any detail after it may vary. The empty case
        // needs its own branch, because any string starts with an empty one.
        if (problem.isEmpty())
            QVERIFY2(history.problem.isEmpty(), qPrintable(history.problem));
        else
            QVERIFY2(history.problem.startsWith(problem), qPrintable(history.problem));
    }

    // However long the reply, the history holds the window's days only.
    void longReplyKeepsTheWindow()
    {
        QStringList dates;
        QStringList nums;
        // 100000 days from here end in 2073, so the years keep the four digits that the date
        // format needs.
        const QDate first(1800, 1, 1);
        for (int i = 0; i < 100000; ++i) {
            dates << QStringLiteral("\\\"%1\\\"").arg(first.addDays(i).toString("yyyy-MM-dd"));
            // The remainder keeps the counts between 0 and 499, within the accepted range, so no
            // day is dropped for its count.
            nums << QString::number(i % 500);
        }
        const QByteArray body = QStringLiteral("{\"date\":\"[%1]\",\"num\":\"[%2]\"}")
                                    .arg(dates.join(','), nums.join(','))
                                    .toUtf8();
        // The window begins in the middle of the reply, so there are surplus days on both sides of
        // it. Its 30 days are numbers 50000 to 50029.
        const QDate start = first.addDays(50000);
        const onlinehistory::History history = onlinehistory::parse(body, start, 30);
        QCOMPARE(history.points.size(), 30);
        QCOMPARE(history.points.first().date, start.toString("yyyy-MM-dd"));
        QCOMPARE(history.points.first().num, 50000 % 500);
        QCOMPARE(history.points.last().date, start.addDays(29).toString("yyyy-MM-dd"));
    }

    void requestBody_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("empty") << QString() << QByteArray("id=");
        // Twelve bytes encode to sixteen Base64 characters without padding, so nothing has to be
        // percent-encoded.
        QTest::newRow("ascii") << QStringLiteral("BL-DEMO-0001") << QByteArray("id=QkwtREVNTy0wMDAx");
        // UTF-8 e7 bd 91 e5 90 a7 → "572R5ZCn"
        QTest::newRow("non-ASCII") << QStringLiteral("网吧") << QByteArray("id=572R5ZCn");
        // Base64 "Pz8/Pz8+Pw==": "/", "+" and "=" each percent-encoded
        QTest::newRow("plus, slash and padding") << QStringLiteral("????" "?>?")
                                                 << QByteArray("id=Pz8%2FPz8%2BPw%3D%3D");
    }

    // The id is turned into UTF-8, then Base64, then percent-encoded. Only the value is treated
    // so; the equals sign after the name id stays as it is.
    void requestBody()
    {
        QFETCH(QString, userId);
        QFETCH(QByteArray, body);
        QCOMPARE(onlinehistory::requestBody(userId), body);
    }
};

// No widget is used, so an application without a GUI is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestOnlineHistory)
#include "tst_onlinehistory.moc"
