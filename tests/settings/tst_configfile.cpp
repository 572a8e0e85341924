/*
 * Checks how settings are read from and written to config/config.ini beside the executable, and
 * what the version functions return. init() gives each test a new temporary settings folder in
 * which the config folder is still missing, so a test starts from the defaults until writeConfig()
 * or mkpath() creates it. Reads go either by section and name with a default from the caller, or
 * by ConfigKey, where the key table supplies section, name, type and default. Several tests depend
 * on that order: first the default, then the file.
 */
#include "CommonUtil.h"
#include "ConfigFile.h"
#include "platform/ExecutablePath.h"

#include "common/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// QTest columns hold their values as QVariant, which needs the enum declared as a meta-type.
Q_DECLARE_METATYPE(ConfigKey)

class TestConfigFile : public QObject
{
    Q_OBJECT

private:
    // Usable only between init() and cleanup(), while m_settings points to an object.
    QString configDir() const { return m_settings->filePath(QStringLiteral("config")); }

    // Replaces the whole file and creates the folder if needed. The file object closes on return,
    // so the bytes are on disk before the caller reads them.
    void writeConfig(const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(configDir()));
        QFile file(configDir() + QStringLiteral("/config.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Gives the same empty result for a missing file and for an empty one.
    QByteArray readConfig() const
    {
        QFile file(configDir() + QStringLiteral("/config.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<TempSettings> m_settings;

private slots:
    void init()
    {
        // The old object has to go first. With the assignment alone, its destructor would run
        // after the constructor of the new one and could undo what that had set up.
        m_settings.reset();
        m_settings = std::make_unique<TempSettings>(TempSettings::ConfigFolder::Missing);
        QVERIFY(m_settings->isValid());
    }

    void cleanup() { m_settings.reset(); }

    void pathIsBesideTheExecutable()
    {
        QCOMPARE(configFilePath(), m_settings->path() + QStringLiteral("/config/config.ini"));
    }

    void defaultsWithoutConfigFolder()
    {
        QCOMPARE(ReadConfigInt(QStringLiteral("vservice"), QStringLiteral("dbtport"), 8001), 8001);
        QCOMPARE(CommonUtil::serverIp(), QStringLiteral("127.0.0.1"));
        // A default passed by the caller wins over the one in the table: empty text comes back
        // here, not 127.0.0.1.
        QCOMPARE(ReadConfigString(QStringLiteral("config"), QStringLiteral("serverip"), 260, QString()), QString());
    }

    // Each key as the settings file spells it, with its documented default: a
    // typo in the table would read the default for ever.
    void keyTable_data()
    {
        QTest::addColumn<ConfigKey>("key");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("defaultValue");

        QTest::newRow("serverip") << ConfigKey::ServerIp << "config" << "serverip" << "127.0.0.1";
        QTest::newRow("password") << ConfigKey::Password << "config" << "password" << "";
        QTest::newRow("enable_remember_pwd") << ConfigKey::EnableRememberPwd << "config" << "enable_remember_pwd"
                                             << "0";
        QTest::newRow("enable_autologin") << ConfigKey::EnableAutoLogin << "config" << "enable_autologin" << "0";
        QTest::newRow("web_server") << ConfigKey::WebServer << "config" << "web_server" << "127.0.0.1";
        // The file spells this key differently from the enum; the spelling belongs to the file
        // format and has to stay.
        QTest::newRow("conectionnum") << ConfigKey::ConnectionNum << "vconsole" << "conectionnum" << "1";
        // The names externtport and dbtport occur in several sections, so only the pair of section
        // and name identifies a setting.
        QTest::newRow("vservice externtport") << ConfigKey::VServiceExternPort << "vservice" << "externtport"
                                              << "8000";
        QTest::newRow("vservice dbtport") << ConfigKey::VServiceDbPort << "vservice" << "dbtport" << "8001";
        QTest::newRow("vgamemgr externtport") << ConfigKey::VGameMgrExternPort << "vgamemgr" << "externtport"
                                              << "7000";
        QTest::newRow("vgamemgr dbtport") << ConfigKey::VGameMgrDbPort << "vgamemgr" << "dbtport" << "7001";
        QTest::newRow("vdiskless externtport") << ConfigKey::VDisklessExternPort << "vdiskless" << "externtport"
                                               << "6000";
        QTest::newRow("vdiskless dbtport") << ConfigKey::VDisklessDbPort << "vdiskless" << "dbtport" << "6001";
        QTest::newRow("vsafecenter externtport") << ConfigKey::VSafeCenterExternPort << "vsafecenter"
                                                 << "externtport" << "9400";
        QTest::newRow("vsafecenter dbtport") << ConfigKey::VSafeCenterDbPort << "vsafecenter" << "dbtport"
                                             << "9401";
        QTest::newRow("imagestarttport") << ConfigKey::ImageStartPort << "vdiskless" << "imagestarttport" << "6060";
        QTest::newRow("rank_server") << ConfigKey::RankServer << "config" << "rank_server" << "127.0.0.1";
    }

    void keyTable()
    {
        QFETCH(ConfigKey, key);
        QFETCH(QString, section);
        QFETCH(QString, name);
        QFETCH(QString, defaultValue);

        const ConfigKeyInfo &info = configKeyInfo(key);
        QCOMPARE(info.id, key);
        // Has to come before writeConfig() below: there is no file yet, so this read can only
        // return the default. Numbers are turned into text so that one column serves both kinds of
        // key.
        const QString readDefault =
            info.isNumber ? QString::number(ReadConfigInt(key)) : ReadConfigString(key);
        QCOMPARE(readDefault, defaultValue);

        // Written under the file's own spelling, read through the table.
        writeConfig(QStringLiteral("[%1]\n%2=42\n").arg(section, name).toUtf8());
        // No key has 42 as its default, so this value can only come from the file. A misspelt
        // section or name in the table would return the default again.
        const QString readBack = info.isNumber ? QString::number(ReadConfigInt(key)) : ReadConfigString(key);
        QCOMPARE(readBack, QStringLiteral("42"));
    }

    void tableRowsFollowTheEnum()
    {
        // The enum value doubles as the row index. A key inserted in the enum without a row at the
        // same place shifts the ids behind it and fails here.
        const ConfigKeyInfo *table = configKeyTable();
        for (int i = 0; i < static_cast<int>(ConfigKey::Count); ++i)
            QCOMPARE(static_cast<int>(table[i].id), i);
    }

    void writeIntRoundTrip_data()
    {
        QTest::addColumn<uint>("value");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("readBack");

        QTest::newRow("1") << 1u << QByteArray("enable_autologin=1") << 1;
        QTest::newRow("0") << 0u << QByteArray("enable_autologin=0") << 0;
        // The 32 bits of 4294967295 read as a signed int are -1, and that is the text that reaches
        // the file.
        QTest::newRow("above INT_MAX is stored signed") << 4294967295u << QByteArray("enable_autologin=-1") << -1;
    }

    void writeIntRoundTrip()
    {
        QFETCH(uint, value);
        QFETCH(QByteArray, stored);
        QFETCH(int, readBack);
        // The write functions do not create the folder, as writeWithoutConfigFolderFails() shows.
        QVERIFY(QDir().mkpath(configDir()));
        QVERIFY(WriteConfigInt(ConfigKey::EnableAutoLogin, value));
        // Compares the whole file, so an extra blank, line or byte order mark would fail too.
        QCOMPARE(readConfig(), QByteArray("[config]\n") + stored + '\n');
        QCOMPARE(ReadConfigInt(ConfigKey::EnableAutoLogin), readBack);
    }

    void writeStringKeepsOtherKeys()
    {
        writeConfig("; written by hand\n[config]\nserverip=10.0.0.1\npassword=YWI=\n[vconsole]\nconectionnum=3\n");
        QVERIFY(WriteConfigString(ConfigKey::ServerIp, QStringLiteral("10.0.0.2")));
        // Only the one value may differ; the comment, the order of the keys and the other section
        // stay as they were.
        QCOMPARE(readConfig(),
                 QByteArray("; written by hand\n[config]\nserverip=10.0.0.2\npassword=YWI=\n[vconsole]\nconectionnum=3\n"));
        QCOMPARE(CommonUtil::serverIp(), QStringLiteral("10.0.0.2"));
        QCOMPARE(ReadConfigInt(ConfigKey::ConnectionNum), 3);
    }

    void writeWithoutConfigFolderFails()
    {
        QVERIFY(!WriteConfigString(ConfigKey::ServerIp, QStringLiteral("10.0.0.1")));
        // A failed write must not leave a new empty folder behind either.
        QVERIFY(!QFileInfo::exists(configDir()));
    }

    // Nothing is cached: each call reads the file of the current folder.
    void everyCallReadsTheFileAnew()
    {
        writeConfig("[config]\nserverip=10.0.0.1\n");
        QCOMPARE(CommonUtil::serverIp(), QStringLiteral("10.0.0.1"));
        writeConfig("[config]\nserverip=10.0.0.3\n");
        QCOMPARE(CommonUtil::serverIp(), QStringLiteral("10.0.0.3"));

        QTemporaryDir other;
        platform::setExecutableDirOverride(other.path());
        QCOMPARE(CommonUtil::serverIp(), QStringLiteral("127.0.0.1"));
    }

    void readStringCutsToBuffer()
    {
        writeConfig("[config]\nweb_server=stats.example.test:8080\n");
        // The size counts the closing zero as in a C buffer: 6 leaves room for the 5 characters of
        // stats.
        QCOMPARE(ReadConfigString(ConfigKey::WebServer, 6), QStringLiteral("stats"));
        // This key is not in the file, and the caller's empty default replaces the table's, which
        // cut to size 4 would read 127.
        QCOMPARE(ReadConfigString(ConfigKey::ServerIp, 4, QString()), QString());
    }

    void fileVersion_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("expected"); // null: buffer too small

        QTest::newRow("buffer of 7 is too small") << 7 << QString();
        QTest::newRow("buffer of 8 holds it") << 8 << QStringLiteral("0.0.0.0");
        QTest::newRow("buffer of 260") << 260 << QStringLiteral("0.0.0.0");
    }

    void fileVersion()
    {
        QFETCH(int, units);
        QFETCH(QString, expected);
        // On Linux this path leads to the running test program itself, so the file is sure to
        // exist.
        const QString version = GetFileVersionString(QStringLiteral("/proc/self/exe"), units);
        // QString treats null and empty text as equal, so the next comparison alone could not tell
        // them apart.
        QCOMPARE(version.isNull(), expected.isNull());
        QCOMPARE(version, expected);
    }

    void appVersionIsTheBuildVersion()
    {
        // The macro has to expand to a string literal, since QStringLiteral accepts nothing else.
        QCOMPARE(CommonUtil::appVersion(), QStringLiteral(BL_EXPECTED_VERSION));
    }
};

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
