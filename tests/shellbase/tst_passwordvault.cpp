/*
 * Checks the two stored forms of a password that PasswordVault reads: the "v1:" form, which
 * protect() seals under a key file and an address, and plain Base64, which unprotect() decodes up
 * to a character limit. Qt Test runs init() and cleanup() around every data row, so each row
 * starts in a new temporary folder without a key, and the first protect() call of a row creates
 * one. Tests that need an existing key therefore seal a value before they touch the file. An
 * unreadable sealed value is expected to give an empty password, not an error code.
 */
#include "shell/platform/PasswordVault.h"

#include "CommonUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

namespace {

const QString kAddress = QStringLiteral("127.7.0.1");
const QString kOtherAddress = QStringLiteral("127.7.0.2");

// Repeats a to z, so a shorter result is a prefix of a longer one: asciiPassword(44) equals the
// first 44 characters of asciiPassword(50). The plain-form rows rely on this to state what a cut
// value decodes to.
QString asciiPassword(int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar('a' + i % 26);
    return text;
}

} // namespace

class TestPasswordVault : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void protectedFormHidesThePassword();
    void plainForm_data();
    void plainForm();
    void tampered_data();
    void tampered();
    void boundToTheAddress_data();
    void boundToTheAddress();
    void keyFileIsPrivate();
    void lostKey();
    void unusableKeyFile_data();
    void unusableKeyFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_keyFile;
};

void TestPasswordVault::init()
{
    // Assigning the new folder deletes the one of the previous row, together with any key in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The two subfolders don't exist yet, so protect() has to create them as well as the key.
    m_keyFile = m_dir->filePath("config/blassistant/key");
    PasswordVault::setKeyFilePathForTest(m_keyFile);
}

void TestPasswordVault::cleanup()
{
    // The path override outlives the test object's functions, so it is replaced after every row,
    // even one that failed half-way.
    PasswordVault::setKeyFilePathForTest(QString());
}

void TestPasswordVault::roundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("ascii") << "s3cret!";
    QTest::newRow("chinese") << "柏岭密码一二三";
    QTest::newRow("twenty characters") << asciiPassword(20);
    // 300 characters exceed even the 259 that the automatic login reads of a plain value, so a
    // limit wrongly applied to the sealed form would show here.
    QTest::newRow("longer than a plain-form read") << asciiPassword(300);
    // An empty password still has to yield a sealed value, which differs from storing nothing.
    QTest::newRow("empty") << "";
}

void TestPasswordVault::roundTrip()
{
    QFETCH(QString, password);
    QString error;
    const QString stored = PasswordVault::protect(password, kAddress, &error);
    QVERIFY2(PasswordVault::isProtectedForm(stored), qPrintable(error));
    // Starts as the opposite of the expected result, so the check below also fails if unprotect()
    // leaves the flag unwritten.
    bool wasPlain = true;
    // The plain-form limits never cut a protected value.
    QCOMPARE(PasswordVault::unprotect(stored, kAddress, PasswordVault::kDialogPlainChars, &wasPlain), password);
    QVERIFY(!wasPlain);
}

void TestPasswordVault::protectedFormHidesThePassword()
{
    const QString password = QStringLiteral("abcabcabc");
    const QString first = PasswordVault::protect(password, kAddress);
    const QString second = PasswordVault::protect(password, kAddress);
    QVERIFY(first.startsWith("v1:"));
    QVERIFY(first != second); // a fresh nonce each time
    for (const QString &stored : {first, second}) {
        QVERIFY(!stored.contains(password));
        // Base64 text of the password would appear as such only where it starts on a three-byte
        // boundary. The next check decodes the value after the three characters of "v1:" and so
        // finds the raw bytes at any offset.
        QVERIFY(!stored.contains(CommonUtil::toBase64(password)));
        QVERIFY(!QByteArray::fromBase64(stored.mid(3).toLatin1()).contains(password.toUtf8()));
    }
}

void TestPasswordVault::plainForm_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("wasPlain");

    const int dialog = PasswordVault::kDialogPlainChars;
    const int autoLogin = PasswordVault::kAutoLoginPlainChars;
    QTest::newRow("dialog") << CommonUtil::toBase64("secret") << dialog << "secret" << true;
    QTest::newRow("utf-8") << CommonUtil::toBase64("密码") << dialog << "密码" << true;
    // 59 characters: 14 groups of four (42 bytes) and three more (2 bytes).
    QTest::newRow("dialog reads 59 characters")
        << CommonUtil::toBase64(asciiPassword(50)) << dialog << asciiPassword(44) << true;
    // 50 bytes make 68 Base64 characters: more than the dialog's 59, but within the automatic
    // login's 259, so nothing is cut.
    QTest::newRow("automatic login reads the same whole")
        << CommonUtil::toBase64(asciiPassword(50)) << autoLogin << asciiPassword(50) << true;
    // 259 characters: 64 groups (192 bytes) and three more (2 bytes).
    QTest::newRow("automatic login reads 259 characters")
        << CommonUtil::toBase64(asciiPassword(200)) << autoLogin << asciiPassword(194) << true;
    // The explicit length 7 keeps the bytes after the zero in the array; without it the
    // constructor would stop at "abc" and the row would test nothing.
    QTest::newRow("up to the first zero byte")
        << QString::fromLatin1(QByteArray("abc\0def", 7).toBase64()) << dialog << "abc" << true;
    // A value that is present but decodes to nothing still counts as plain, while the empty value
    // in the next row does not. The password is empty in both, so the flag is what tells them
    // apart.
    QTest::newRow("nothing decodes") << "!!!!" << dialog << "" << true;
    QTest::newRow("empty value") << "" << dialog << "" << false;
}

void TestPasswordVault::plainForm()
{
    QFETCH(QString, stored);
    QFETCH(int, limit);
    QFETCH(QString, password);
    QFETCH(bool, wasPlain);

    bool plain = !wasPlain;
    QCOMPARE(PasswordVault::unprotect(stored, kAddress, limit, &plain), password);
    QCOMPARE(plain, wasPlain);
    QVERIFY(!QFileInfo::exists(m_keyFile)); // reading never makes a key
}

// Each row changes a sealed value of "correct horse": replace the character
// at a position (negative counts from the end), cut it, or rewrite it.
void TestPasswordVault::tampered_data()
{
    // Each change is an action and a position, split at the blank by tampered(). Positions count
    // from the start of the whole string, so the three characters of "v1:" are included: "flip 5"
    // hits the third Base64 character.
    QTest::addColumn<QString>("change");

    QTest::newRow("nonce") << "flip 5";
    QTest::newRow("cipher text") << "flip 40";
    QTest::newRow("tag") << "flip -3";
    QTest::newRow("cut short") << "cut 20";
    QTest::newRow("last characters dropped") << "cut -2";
    // Cutting at 3 leaves just "v1:". It must still be taken for a sealed value, not for plain
    // Base64.
    QTest::newRow("marker only") << "cut 3";
    QTest::newRow("not base64") << "flip-to-star 10";
}

void TestPasswordVault::tampered()
{
    QFETCH(QString, change);
    QString stored = PasswordVault::protect(QStringLiteral("correct horse"), kAddress);
    QVERIFY(PasswordVault::isProtectedForm(stored));

    const QStringList parts = change.split(' ');
    int at = parts.at(1).toInt();
    // A negative position becomes an index from the front: with 75 characters, -3 would give 72.
    // "cut -2" likewise keeps all but the last two characters.
    if (at < 0)
        at += stored.size();
    if (parts.at(0) == "cut") {
        stored.truncate(at);
    } else {
        // Another value of the character's high bit, which always carries data.
        static const QString alphabet =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
        // Fails the row if the position falls on "=" padding or the marker's colon, where a flip
        // would have no defined meaning.
        const int value = alphabet.indexOf(stored.at(at));
        QVERIFY(value >= 0);
        // XOR with 0x20 moves the character 32 places within the alphabet: A (0) becomes g (32),
        // and g becomes A. The low bits of a last, partly filled character may be ignored by a
        // decoder, so changing those could leave the bytes as they were.
        stored[at] = parts.at(0) == "flip-to-star" ? QChar('*') : alphabet.at(value ^ 0x20);
    }
    bool wasPlain = true;
    QCOMPARE(PasswordVault::unprotect(stored, kAddress, PasswordVault::kAutoLoginPlainChars, &wasPlain),
             QString());
    // A damaged sealed value must not fall back to the plain reading, or a caller would get
    // decoded rubbish as a password.
    QVERIFY(!wasPlain);
}

void TestPasswordVault::boundToTheAddress_data()
{
    QTest::addColumn<QString>("readAddress");
    QTest::addColumn<bool>("opens");

    QTest::newRow("same address") << kAddress << true;
    // Blanks around the address must not matter, so an address typed with stray spaces still opens
    // the value.
    QTest::newRow("blanks around it") << " " + kAddress + " " << true;
    QTest::newRow("another address") << kOtherAddress << false;
    QTest::newRow("no address") << "" << false;
}

void TestPasswordVault::boundToTheAddress()
{
    QFETCH(QString, readAddress);
    QFETCH(bool, opens);
    const QString stored = PasswordVault::protect(QStringLiteral("pw-127"), kAddress);
    QCOMPARE(PasswordVault::unprotect(stored, readAddress, PasswordVault::kDialogPlainChars),
             opens ? QStringLiteral("pw-127") : QString());
}

void TestPasswordVault::keyFileIsPrivate()
{
    QVERIFY(!QFileInfo::exists(m_keyFile));
    QVERIFY(!PasswordVault::protect(QStringLiteral("x"), kAddress).isEmpty());
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(m_keyFile).constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    // The mask drops the file-type bits that st_mode also holds; the line above has already
    // checked the type.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    QCOMPARE(info.st_size, off_t(32));
    // Nothing is left beside it.
    QCOMPARE(QDir(QFileInfo(m_keyFile).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"key"});

    // Later values use the same key.
    QFile file(m_keyFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are kept for comparison, because a key silently rewritten by the second protect()
    // would make all earlier values unreadable.
    const QByteArray key = file.readAll();
    file.close();
    const QString stored = PasswordVault::protect(QStringLiteral("y"), kAddress);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), key);
    // A limit of 0 characters would leave nothing of a plain value; the sealed form ignores it.
    QCOMPARE(PasswordVault::unprotect(stored, kAddress, 0), QStringLiteral("y"));
}

void TestPasswordVault::lostKey()
{
    const QString stored = PasswordVault::protect(QStringLiteral("gone"), kAddress);
    QVERIFY(QFile::remove(m_keyFile));
    // Reading without the key gives an empty password.
    QCOMPARE(PasswordVault::unprotect(stored, kAddress, 0), QString());
    // A new key is made for the next value; the old one stays unreadable.
    const QString next = PasswordVault::protect(QStringLiteral("new"), kAddress);
    QCOMPARE(PasswordVault::unprotect(next, kAddress, 0), QStringLiteral("new"));
    // Read again now that a key exists: having some key isn't enough, it must be the one that
    // sealed the value.
    QCOMPARE(PasswordVault::unprotect(stored, kAddress, 0), QString());
}

void TestPasswordVault::unusableKeyFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("readable by others") << "mode 0644";
    QTest::newRow("wrong size") << "short";
    QTest::newRow("a folder") << "folder";
}

void TestPasswordVault::unusableKeyFile()
{
    QFETCH(QString, kind);
    // Sealing first creates a good key, which the branches below then spoil in one respect each.
    const QString stored = PasswordVault::protect(QStringLiteral("kept"), kAddress);
    if (kind == "mode 0644") {
        // The key bytes stay correct here, so the refusals below can come only from the file's
        // mode.
        QCOMPARE(::chmod(QFile::encodeName(m_keyFile).constData(), 0644), 0);
    } else {
        // The file has to go first, since mkpath() can't make a folder where a file of that name
        // exists.
        QVERIFY(QFile::remove(m_keyFile));
        if (kind == "folder") {
            QVERIFY(QDir().mkpath(m_keyFile));
        } else {
            QFile file(m_keyFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("short");
            file.close();
            // Owner-only access leaves the size, 5 bytes instead of 32, as the one thing wrong
            // with this file.
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
    }
    QString error;
    // protect() must refuse rather than replace the file, and its message must name the path so
    // that the user can find it.
    QCOMPARE(PasswordVault::protect(QStringLiteral("kept"), kAddress, &error), QString());
    QVERIFY2(error.contains(m_keyFile), qPrintable(error));
    QCOMPARE(PasswordVault::unprotect(stored, kAddress, 0), QString());
}

QTEST_GUILESS_MAIN(TestPasswordVault)
#include "tst_passwordvault.moc"
