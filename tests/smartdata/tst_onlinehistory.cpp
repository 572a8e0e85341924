#include "smartdata/OnlineHistory.h"

#include <QtTest>

namespace {

// JSON written with ' for " so that the rows stay readable.
QByteArray json(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

} // namespace

// Reading the web statistics service's history reply, and the request body.
class TestOnlineHistory : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QList<int>>("nums");
        QTest::addColumn<int>("maximum");

        // The strings' values hold backslashes before their inner quotes.
        QTest::newRow("escaped quotes")
            << json("{'date':'[\\\\\\'2021-11-01\\\\\\',\\\\\\'2021-11-02\\\\\\']','num':'[5,7]'}")
            << QStringList{"2021-11-01", "2021-11-02"} << QList<int>{5, 7} << 7;
        // The same arrays, the strings' values without backslashes.
        QTest::newRow("without escapes")
            << json("{'date':'[\\'2021-11-01\\',\\'2021-11-02\\']','num':'[5,7]'}")
            << QStringList{"2021-11-01", "2021-11-02"} << QList<int>{5, 7} << 7;
        QTest::newRow("inner text is no array") << json("{'date':'[2021-11-01]','num':'[5]'}")
                                               << QStringList() << QList<int>() << 0;
        QTest::newRow("extra numbers ignored for the maximum")
            << json("{'date':'[\\'2021-11-01\\']','num':'[3,99]'}") << QStringList{"2021-11-01"}
            << QList<int>{3} << 3;
        QTest::newRow("3.5 and \"8\" give 0")
            << json("{'date':'[\\'a\\',\\'b\\',\\'c\\']','num':'[3.5,\\'8\\',4]'}")
            << QStringList{"a", "b", "c"} << QList<int>{0, 0, 4} << 4;
        QTest::newRow("a date that is no string shifts the numbers")
            << json("{'date':'[\\'a\\',1,\\'c\\']','num':'[1,2,3]'}") << QStringList{"a", "c"}
            << QList<int>{1, 2} << 2;
        QTest::newRow("no num") << json("{'date':'[\\'a\\']'}") << QStringList{"a"} << QList<int>{0} << 0;
        QTest::newRow("no date") << json("{'num':'[1]'}") << QStringList() << QList<int>() << 0;
        const QByteArray nul(1, '\0');
        QTest::newRow("NUL cuts the body")
            << json("{'date':'[\\'a\\']','num':'[6]'}") + nul + QByteArray("garbage") << QStringList{"a"}
            << QList<int>{6} << 6;
        QTest::newRow("NUL in the middle") << json("{'date':'[\\'a\\']'") + nul + json(",'num':'[6]'}")
                                           << QStringList() << QList<int>() << 0;
        QTest::newRow("invalid JSON") << QByteArray("{\"date\":") << QStringList() << QList<int>() << 0;
        QTest::newRow("an array") << QByteArray("[1,2]") << QStringList() << QList<int>() << 0;
        QTest::newRow("empty object") << QByteArray("{}") << QStringList() << QList<int>() << 0;
        QTest::newRow("date not a string") << json("{'date':['a'],'num':'[1]'}") << QStringList()
                                           << QList<int>() << 0;
        QTest::newRow("huge number reads as 0") << json("{'date':'[\\'a\\']','num':'[1e12]'}")
                                                << QStringList{"a"} << QList<int>{0} << 0;
    }

    void parse()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, dates);
        QFETCH(QList<int>, nums);
        QFETCH(int, maximum);

        const onlinehistory::History history = onlinehistory::parse(body);
        QStringList gotDates;
        QList<int> gotNums;
        for (const OnlinePoint &p : history.points) {
            gotDates << p.date;
            gotNums << p.num;
        }
        QCOMPARE(gotDates, dates);
        QCOMPARE(gotNums, nums);
        QCOMPARE(history.maximum, maximum);
    }

    void requestBody_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("empty") << QString() << QByteArray("id=");
        QTest::newRow("ascii") << QStringLiteral("BL-DEMO-0001") << QByteArray("id=QkwtREVNTy0wMDAx");
        // UTF-8 e7 bd 91 e5 90 a7 → "572R5ZCn"
        QTest::newRow("non-ASCII") << QStringLiteral("网吧") << QByteArray("id=572R5ZCn");
        // Base64 "Pz8/Pz8+Pw==": "/", "+" and "=" each percent-encoded
        QTest::newRow("plus, slash and padding") << QStringLiteral("????" "?>?")
                                                 << QByteArray("id=Pz8%2FPz8%2BPw%3D%3D");
    }

    void requestBody()
    {
        QFETCH(QString, userId);
        QFETCH(QByteArray, body);
        QCOMPARE(onlinehistory::requestBody(userId), body);
    }
};

QTEST_GUILESS_MAIN(TestOnlineHistory)
#include "tst_onlinehistory.moc"
