// The shared test support itself: the loopback block and the list differences.
#include "common/ListCompare.h"
#include "common/Loopback.h"

#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

class TestSupportTest : public QObject
{
    Q_OBJECT

private slots:
    void loopbackBlockIsOneAndClaimed()
    {
        // This first call of prefix also makes the claim that the bind further down has to run
        // into.
        const QStringList parts = loopback::prefix().split(QLatin1Char('.'));
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0], QStringLiteral("127"));
        QVERIFY(parts[1].toInt() >= 32 && parts[1].toInt() <= 249);
        QCOMPARE(loopback::address(7), loopback::prefix() + QStringLiteral(".7"));
        QCOMPARE(loopback::latin1(254), loopback::address(254).toLatin1());
        // inet_addr already gives network byte order, so a missing or doubled htonl in value would
        // show here.
        QCOMPARE(loopback::value(7), quint32(::inet_addr(loopback::latin1(7).constData())));

        // The claim on 127.a.b.0 holds: another process's bind there fails.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(loopback::kClaimPort);
        sa.sin_addr.s_addr = ::inet_addr(qPrintable(loopback::prefix() + QStringLiteral(".0")));
        const int bound = ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        // Read before close, which may change errno.
        const int error = errno;
        ::close(fd);
        // The conflict is one of address and port, so a second socket in this same process meets
        // it just as another process's would.
        QCOMPARE(bound, -1);
        QCOMPARE(error, EADDRINUSE);
    }

    void listDifferences_data()
    {
        QTest::addColumn<QStringList>("actual");
        QTest::addColumn<QStringList>("expected");
        // The text expected after the headline; empty means that no differences, and so no
        // headline either, are expected.
        QTest::addColumn<QString>("lines");
        const QStringList abc{"a", "b", "c"};
        QTest::newRow("equal") << abc << abc << QString();
        QTest::newRow("both empty") << QStringList() << QStringList() << QString();
        // An index counts within the list it names: x stands at 1 in actual, and the entries moved
        // behind it are not reported.
        QTest::newRow("one more") << QStringList{"a", "x", "b", "c"} << abc << "   actual[1] only: x";
        QTest::newRow("one less") << QStringList{"a", "c"} << abc << "   expected[1] only: b";
        // There is no line for a change: it shows as the lost entry of expected followed by the
        // new one of actual.
        QTest::newRow("one changed") << QStringList{"a", "B", "c"} << abc
                                     << "   expected[1] only: b\n   actual[1] only: B";
        QTest::newRow("all missing") << QStringList() << QStringList{"a", "b"}
                                     << "   expected[0] only: a\n   expected[1] only: b";
    }
    void listDifferences()
    {
        QFETCH(QStringList, actual);
        QFETCH(QStringList, expected);
        QFETCH(QString, lines);
        const QString text = listcompare::differences(
            actual, expected, [&](int i, int j) { return actual[i] == expected[j]; }, "actual", "expected");
        // Equal lists give an empty text, so there is no first line to split off below.
        if (lines.isEmpty()) {
            QCOMPARE(text, QString());
            return;
        }
        // Section 0 is the headline with both sizes; everything from section 1 on is the list of
        // entries.
        QCOMPARE(text.section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Compared lists differ: actual has %1 entries, expected has %2")
                     .arg(actual.size())
                     .arg(expected.size()));
        QCOMPARE(text.section(QLatin1Char('\n'), 1), lines);
    }

    void entriesShownAsQDebugWritesThem()
    {
        QCOMPARE(listcompare::describe(QStringLiteral("x")), QStringLiteral("\"x\""));
        QCOMPARE(listcompare::describe(61), QStringLiteral("61"));
        // A pair shows that describe also takes composite types, with the string inside still
        // quoted.
        QCOMPARE(listcompare::describe(qMakePair(QStringLiteral("flush"), 0)), QStringLiteral("QPair(\"flush\",0)"));
    }

    void longListsNameAtMostTwentyEntries()
    {
        QStringList actual;
        QStringList expected;
        // No entry is common to both lists, so 30 + 30 give 60 differences.
        for (int i = 0; i < 30; ++i) {
            actual << QStringLiteral("a%1").arg(i);
            expected << QStringLiteral("e%1").arg(i);
        }
        const QString text = listcompare::differences(
            actual, expected, [&](int i, int j) { return actual[i] == expected[j]; }, "actual", "expected");
        // The headline, 20 named entries and the closing line make 22 lines, hence 21 line breaks
        // and none at the end. The closing line counts the other 60 - 20 = 40.
        QCOMPARE(text.count(QLatin1Char('\n')), 21);
        QVERIFY(text.endsWith(QStringLiteral("... and 40 more")));
    }
};

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestSupportTest)
#include "tst_testsupport.moc"
