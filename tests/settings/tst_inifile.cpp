/*
 * Pins down IniFile, the reader and writer for ini files, down to the exact bytes on disk. Each
 * test gets an empty temporary folder from init(); writeRaw() puts the starting bytes there,
 * IniFile works on the path, and readRaw() shows what is left. Reading covers how names are
 * matched and how values are cut and turned into numbers. Writing covers what must stay untouched,
 * which input is refused, the file mode and parallel writers.
 */
#include "platform/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <memory>
#include <thread>
#include <vector>

using platform::IniFile;

class TestIniFile : public QObject
{
    Q_OBJECT

private:
    // Only forms the path; the file exists once writeRaw() or a write through IniFile has made it.
    QString iniPath() const { return m_dir->filePath(QStringLiteral("config.ini")); }

    // Opened without the Text flag, so line ends, a byte order mark and invalid UTF-8 reach the
    // disk exactly as given.
    void writeRaw(const QByteArray &bytes)
    {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

    // A missing file and an empty one look the same to the caller.
    QByteArray readRaw() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init()
    {
        // Replacing the pointer deletes the previous test's folder with all its content, so no
        // file carries over.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void readString_data()
    {
        // The difference between null and empty matters here: readString() writes no file at all
        // for null.
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("defaultValue");
        QTest::addColumn<QString>("expected");

        const QByteArray plain("[config]\nserverip=10.0.0.1\n");
        QTest::newRow("missing file") << QByteArray() << "config" << "serverip" << 260 << "127.0.0.1" << "127.0.0.1";
        QTest::newRow("missing section") << plain << "other" << "serverip" << 260 << "d" << "d";
        QTest::newRow("missing key") << plain << "config" << "password" << 260 << "d" << "d";
        QTest::newRow("found") << plain << "config" << "serverip" << 260 << "d" << "10.0.0.1";
        QTest::newRow("names ignore case") << QByteArray("[Config]\nServerIP=10.0.0.1\n") << "CONFIG"
                                           << "serverIp" << 260 << "d" << "10.0.0.1";
        QTest::newRow("blanks around names and values")
            << QByteArray("  [ config ]  \n\t serverip \t=  10.0.0.1 \t\n") << "config" << "serverip" << 260 << "d"
            << "10.0.0.1";
        // The size includes the closing zero, so 5 leaves 4 characters: 10.0 out of 10.0.0.1.
        QTest::newRow("value cut to size - 1") << plain << "config" << "serverip" << 5 << "d" << "10.0";
        // The default is cut by the same rule as a stored value: size 4 leaves 127.
        QTest::newRow("default cut to size - 1") << QByteArray() << "config" << "serverip" << 4 << "127.0.0.1" << "127";
        QTest::newRow("size 1 holds only the terminator") << plain << "config" << "serverip" << 1 << "d" << "";
        // No room even for the closing zero; the answer is empty text and not the default.
        QTest::newRow("size 0") << plain << "config" << "serverip" << 0 << "d" << "";
        // A key that is present but empty counts as found. readInt() differs here and returns its
        // default for an empty value.
        QTest::newRow("empty value is not the default") << QByteArray("[config]\nserverip=\n") << "config"
                                                        << "serverip" << 260 << "d" << "";
        // If the mark were kept, the first line would not begin with a bracket and the section
        // would be missed.
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF[config]\nserverip=10.0.0.1\n") << "config"
                                   << "serverip" << 260 << "d" << "10.0.0.1";
        // The carriage return belongs to the line end and must not stay at the end of the value.
        QTest::newRow("CRLF line ends") << QByteArray("[config]\r\nserverip=10.0.0.1\r\nx=1\r\n") << "config"
                                        << "serverip" << 260 << "d" << "10.0.0.1";
        QTest::newRow("UTF-8 names and values") << QByteArray("[网吧]\n名称=柏岭 一号\n") << "网吧" << "名称" << 260
                                                << "d" << QStringLiteral("柏岭 一号");
        // Only the first equals sign divides name and value; base64 text such as YWI= depends on
        // this.
        QTest::newRow("value keeps inner equals sign") << QByteArray("[config]\npassword=YWI=\n") << "config"
                                                       << "password" << 260 << "d" << "YWI=";
        // The search ends with the first section of that name, so a key that stands only in the
        // second one yields the default.
        QTest::newRow("first section wins") << QByteArray("[config]\na=1\n[config]\nserverip=2\n") << "config"
                                            << "serverip" << 260 << "d" << "d";
        QTest::newRow("first key wins") << QByteArray("[config]\nserverip=1\nserverip=2\n") << "config"
                                        << "serverip" << 260 << "d" << "1";
        // Lines ahead of the first section header belong to no section and cannot be reached by
        // any name.
        QTest::newRow("key before any section") << QByteArray("serverip=1\n[config]\n") << "config" << "serverip"
                                                << 260 << "d" << "d";
        QTest::newRow("key of another section") << QByteArray("[a]\nserverip=1\n[config]\nx=2\n") << "config"
                                                << "serverip" << 260 << "d" << "d";
        // Both the semicolon and the hash sign start a comment.
        QTest::newRow("commented key") << QByteArray("[config]\n;serverip=1\n# serverip=2\n") << "config"
                                       << "serverip" << 260 << "d" << "d";
        QTest::newRow("no line end at the end") << QByteArray("[config]\nserverip=10.0.0.1") << "config"
                                                << "serverip" << 260 << "d" << "10.0.0.1";
    }

    void readString()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(int, units);
        QFETCH(QString, defaultValue);
        QFETCH(QString, expected);
        // Leaves the folder empty for the rows that test a missing file.
        if (!content.isNull())
            writeRaw(content);
        QCOMPARE(IniFile(iniPath()).readString(section, key, units, defaultValue), expected);
    }

    void readInt_data()
    {
        QTest::addColumn<QByteArray>("line"); // null: key missing
        QTest::addColumn<int>("defaultValue");
        QTest::addColumn<int>("expected");

        QTest::newRow("missing") << QByteArray() << 8001 << 8001;
        QTest::newRow("number") << QByteArray("port=8002") << 8001 << 8002;
        QTest::newRow("negative") << QByteArray("port=-5") << 1 << -5;
        QTest::newRow("plus sign") << QByteArray("port=+7") << 1 << 7;
        // Reading stops at the first character that is not a digit and keeps what it has so far.
        QTest::newRow("digits then text") << QByteArray("port=12abc") << 1 << 12;
        // Text without leading digits gives 0 and not the default, which applies only to a missing
        // or empty value.
        QTest::newRow("not a number reads 0") << QByteArray("port=abc") << 1 << 0;
        QTest::newRow("sign alone reads 0") << QByteArray("port=-") << 1 << 0;
        QTest::newRow("empty value gives the default") << QByteArray("port=") << 6060 << 6060;
        QTest::newRow("blanks around") << QByteArray("port =  300  ") << 1 << 300;
        // The digits are taken modulo 2^32: 4294967295 is 2^32 - 1, which as a signed int is -1.
        QTest::newRow("wraps like the profile function") << QByteArray("port=4294967295") << 1 << -1;
        // Reading stops at the x, so only the leading 0 counts.
        QTest::newRow("hex is not read") << QByteArray("port=0x10") << 1 << 0;
    }

    void readInt()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, defaultValue);
        QFETCH(int, expected);
        // For a null line the file holds just the section header, which makes the key missing.
        writeRaw("[vservice]\n" + (line.isNull() ? QByteArray() : line + '\n'));
        QCOMPARE(IniFile(iniPath()).readInt(QStringLiteral("vservice"), QStringLiteral("port"), defaultValue),
                 expected);
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("before"); // null: no file
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("creates the file, UTF-8 without BOM")
            << QByteArray() << "config" << "serverip" << "10.0.0.1" << QByteArray("[config]\nserverip=10.0.0.1\n");
        // The blanks around the equals sign and at the end of the old line survive, which shows
        // that existing lines are copied and not formatted anew.
        QTest::newRow("appends a new section, keeps the rest")
            << QByteArray("; top comment\n[a]\nx = 1 \n") << "config" << "serverip" << "v"
            << QByteArray("; top comment\n[a]\nx = 1 \n[config]\nserverip=v\n");
        // The replaced line is written afresh, so its own blanks go. The key of the same name in
        // section b keeps its 3.
        QTest::newRow("replaces the value, every other line byte for byte")
            << QByteArray("; c\n[config]\n  serverip = old  \n# note\nother=2\n\n[b]\nserverip=3\n") << "config"
            << "serverip" << "new"
            << QByteArray("; c\n[config]\nserverip=new\n# note\nother=2\n\n[b]\nserverip=3\n");
        // The names on disk win over the caller's: the line stays ServerIP and no second key is
        // added.
        QTest::newRow("key found ignoring case keeps the file's spelling")
            << QByteArray("[Config]\nServerIP=old\n") << "config" << "serverip" << "new"
            << QByteArray("[Config]\nServerIP=new\n");
        // The new line goes directly after a=1, ahead of the blank line, so the comment about b
        // stays next to its section.
        QTest::newRow("new key goes behind the section's last key")
            << QByteArray("[config]\na=1\n\n; about b\n[b]\nc=2\n") << "config" << "k" << "v"
            << QByteArray("[config]\na=1\nk=v\n\n; about b\n[b]\nc=2\n");
        QTest::newRow("new key in a section without keys")
            << QByteArray("[config]\n[b]\n") << "config" << "k" << "v" << QByteArray("[config]\nk=v\n[b]\n");
        // New lines take over the line end that the file already uses, so it does not end up with
        // a mixture.
        QTest::newRow("CRLF style kept")
            << QByteArray("[config]\r\na=1\r\n") << "other" << "k" << "v"
            << QByteArray("[config]\r\na=1\r\n[other]\r\nk=v\r\n");
        QTest::newRow("BOM kept") << QByteArray("\xEF\xBB\xBF[config]\na=1\n") << "config" << "k" << "v"
                                  << QByteArray("\xEF\xBB\xBF[config]\na=1\nk=v\n");
        // The missing line end has to be added first, or the two keys would merge into a=1k=v.
        QTest::newRow("last line without line end")
            << QByteArray("[config]\na=1") << "config" << "k" << "v" << QByteArray("[config]\na=1\nk=v\n");
        // FF and FE never occur in valid UTF-8. Decoding the whole file and encoding it again
        // would change them, so untouched lines have to be kept as bytes.
        QTest::newRow("unknown and undecodable lines kept")
            << QByteArray("junk line\n[x]\n\xFF\xFE bytes\n=odd\nk=old\n") << "x" << "k" << "new"
            << QByteArray("junk line\n[x]\n\xFF\xFE bytes\n=odd\nk=new\n");
        QTest::newRow("UTF-8 value") << QByteArray() << "config" << "name" << QStringLiteral("柏岭")
                                     << QByteArray("[config]\nname=柏岭\n");
    }

    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (!before.isNull())
            writeRaw(before);
        const IniFile ini(iniPath());
        QString error;
        // The error text becomes the failure message.
        QVERIFY2(ini.writeString(section, key, value, &error), qPrintable(error));
        QCOMPARE(readRaw(), after);
        // Reads the value back through the same object, so writer and reader must agree on names
        // and encoding.
        QCOMPARE(ini.readString(section, key, 260, QStringLiteral("missing")), value);
    }

    void writeRejectsLineInjection_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");

        // Written as it stands, this value would end its line early and add a section with a key
        // of its own.
        QTest::newRow("line break in value") << "config" << "serverip" << "1.2.3.4\n[vservice]\ndbtport=1";
        QTest::newRow("carriage return in value") << "config" << "serverip" << "1.2.3.4\rx";
        // Would be read back as key a with the value b=v.
        QTest::newRow("equals sign in key") << "config" << "a=b" << "v";
        QTest::newRow("bracket in section") << "con]fig" << "k" << "v";
        // A single blank; names are trimmed when read, so nothing would be left of it.
        QTest::newRow("empty key") << "config" << " " << "v";
        QTest::newRow("empty section") << "" << "k" << "v";
    }

    void writeRejectsLineInjection()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before("[config]\nserverip=10.0.0.1\n");
        writeRaw(before);
        QString error;
        QVERIFY(!IniFile(iniPath()).writeString(section, key, value, &error));
        QVERIFY(!error.isEmpty());
        // A refused write leaves the file as it was, byte for byte.
        QCOMPARE(readRaw(), before);
    }

    void writeIsAtomicWithMode0600_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("existing file of mode 0644") << true;
    }

    void writeIsAtomicWithMode0600()
    {
        QFETCH(bool, existing);
        if (existing) {
            writeRaw("[config]\na=1\n");
            // Gives the old file mode 0644, so the check below proves that a write narrows the
            // mode and does not carry it over.
            QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                         | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        }
        const IniFile ini(iniPath());
        // Several writes in a row, so that a file left behind by any of them shows up in the
        // listing below.
        for (int i = 0; i < 3; ++i)
            QVERIFY(ini.writeString(QStringLiteral("config"), QStringLiteral("k%1").arg(i), QStringLiteral("v")));
        // Hidden entries are listed as well: neither a temporary file nor a lock file may remain
        // beside the ini file.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("config.ini")});
        // The keyword struct is needed because a function of the same name hides the type.
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(iniPath()).constData(), &info), 0);
        // The mask removes the file type bits and leaves only the permissions.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }

    void writeNeedsTheFolder()
    {
        const QString path = m_dir->filePath(QStringLiteral("config/config.ini"));
        QString error;
        QVERIFY(!IniFile(path).writeString(QStringLiteral("config"), QStringLiteral("k"), QStringLiteral("v"),
                                           &error));
        // The message has to name the path, so that a user can tell which file could not be
        // written.
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("config"))));
    }

    // Writes from several threads are read-modify-write cycles on one file: none
    // may lose another's key.
    void concurrentWritesLoseNothing()
    {
        // All threads share this one object by reference, so it has to outlive them; the joins
        // below see to that.
        const IniFile ini(iniPath());
        const int threads = 4;
        const int keysEach = 25;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&ini, t] {
                // Threads 0 and 2 write to section s0, threads 1 and 3 to s1, so they meet both in
                // the file and within a section. The result is not checked here, since a failed or
                // lost write shows up in the reads below.
                for (int k = 0; k < keysEach; ++k)
                    ini.writeString(QStringLiteral("s%1").arg(t % 2), QStringLiteral("t%1k%2").arg(t).arg(k),
                                    QString::number(k));
            });
        }
        // Every thread must be joined before the reads, and before the vector goes: destroying a
        // std::thread that is still joinable ends the program.
        for (std::thread &worker : workers)
            worker.join();
        for (int t = 0; t < threads; ++t) {
            // Looks for all 100 keys. The stored values run from 0 to 24, so the default of -1
            // cannot pass for one of them.
            for (int k = 0; k < keysEach; ++k)
                QCOMPARE(ini.readInt(QStringLiteral("s%1").arg(t % 2), QStringLiteral("t%1k%2").arg(t).arg(k), -1),
                         k);
        }
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
