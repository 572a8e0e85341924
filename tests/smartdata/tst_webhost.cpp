/*
 * Checks that a host setting passes only as a host name or IPv4 address with an optional port, and
 * that a URL is built only from one that passes. The validity rows each go through
 * webhost::isValid. The URL test works on process-wide state, the executable directory and the
 * problem log, so it redirects the one and resets the other before its first call.
 */
#include "smartdata/WebHost.h"

#include "connection/ConfigFile.h"
#include "dataaccess/ReplyProblemLog.h"
#include "platform/ExecutablePath.h"

#include <QTemporaryDir>
#include <QtTest>

class TestWebHost : public QObject
{
    Q_OBJECT

private slots:
    void isValid_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("valid");

        QTest::newRow("IPv4") << "127.0.0.1" << true;
        QTest::newRow("IPv4 with port") << "127.0.0.1:8080" << true;
        QTest::newRow("host name") << "stats.example.test" << true;
        QTest::newRow("host name with port") << "stats.example.test:80" << true;
        QTest::newRow("single label") << "localhost" << true;
        QTest::newRow("digits and hyphens") << "a-1.b2" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("port only") << ":80" << false;
        QTest::newRow("port 0") << "host:0" << false;
        QTest::newRow("port 65536") << "host:65536" << false;
        QTest::newRow("port not a number") << "host:8o" << false;
        QTest::newRow("empty port") << "host:" << false;
        // Both this and "1.2.3" would pass as dotted labels; a name made only of numbers must be a
        // full IPv4 address.
        QTest::newRow("octet above 255") << "256.1.1.1" << false;
        QTest::newRow("three numbers") << "1.2.3" << false;
        QTest::newRow("path") << "host/rank" << false;
        QTest::newRow("query") << "host?x=1" << false;
        QTest::newRow("user info") << "user@host" << false;
        QTest::newRow("blank") << "host name" << false;
        QTest::newRow("scheme") << "http://host" << false;
        QTest::newRow("leading hyphen") << "-host" << false;
        QTest::newRow("empty label") << "a..b" << false;
        QTest::newRow("trailing dot") << "host." << false;
        QTest::newRow("two ports") << "host:1:2" << false;
        // A DNS label holds at most 63 characters, so 64 is the first length refused.
        QTest::newRow("label of 64") << QString(64, 'a') << false;
    }

    void isValid()
    {
        QFETCH(QString, value);
        QFETCH(bool, valid);
        QCOMPARE(webhost::isValid(value), valid);
    }

    void urlFromSettingLogsOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        platform::setExecutableDirOverride(dir.path());
        QVERIFY(QDir(dir.path()).mkpath("config"));
        ReplyProblemLog::resetForTest();

        // Nothing is written yet, so this is the default host.
        QCOMPARE(webhost::url(ConfigKey::RankServer, "/rank?"), QString("http://127.0.0.1/rank?"));
        QVERIFY(WriteConfigString(ConfigKey::RankServer, "ranks.example.test:81"));
        QCOMPARE(webhost::url(ConfigKey::RankServer, "/rank?"), QString("http://ranks.example.test:81/rank?"));

        // Put before "/netbar?", this value would change the URL's path, so no URL comes back at
        // all.
        QVERIFY(WriteConfigString(ConfigKey::WebServer, "evil/x?"));
        QCOMPARE(webhost::url(ConfigKey::WebServer, "/netbar?"), QString());
        QVERIFY(ReplyProblemLog::wasReported("web host:web_server=evil/x?"));
        // A key is reported once; false here means url() used up this key.
        QVERIFY(!ReplyProblemLog::report("web host:web_server=evil/x?", "again")); // already logged
        platform::setExecutableDirOverride(QString());
    }
};

QTEST_GUILESS_MAIN(TestWebHost)
#include "tst_webhost.moc"
