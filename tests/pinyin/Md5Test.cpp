/*
 * Checks Md5Digest() in two data-driven slots: known digests for valid input, and a null result
 * with an untouched buffer for invalid arguments. Both fill the 16-byte output with 0xEE first, so
 * that bytes the function did not write can be told from a result.
 */
#include "Md5.h"

#include <QtTest>

#include <cstring>

class Md5Test : public QObject
{
    Q_OBJECT

private slots:
    void rfc1321Suite_data();
    void rfc1321Suite();
    void invalidArguments_data();
    void invalidArguments();
};

void Md5Test::rfc1321Suite_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("digest");
    QTest::newRow("empty") << QByteArray("") << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
    QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("message digest") << QByteArray("message digest")
                                    << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
    QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                              << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
    QTest::newRow("alphanumeric")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
        << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
    // 80 bytes do not fit one 64-byte block, so the state has to carry over. The 62 bytes of the
    // row above do fit, but the padding byte and the 8-byte length push them into a second block.
    QTest::newRow("digits x8")
        << QByteArray("1234567890").repeated(8) << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
}

void Md5Test::rfc1321Suite()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, digest);
    unsigned char out[16];
    std::memset(out, 0xEE, sizeof out);
    // constData() is a valid pointer even for the empty input.
    const auto *data = reinterpret_cast<const unsigned char *>(input.constData());
    // The return value has to be the caller's own buffer, not merely a non-null pointer.
    QCOMPARE(Md5Digest(data, input.size(), out), out);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 16).toHex(), digest);
}

void Md5Test::invalidArguments_data()
{
    QTest::addColumn<bool>("nullData");
    QTest::addColumn<bool>("nullDigest");
    QTest::addColumn<int>("length");
    QTest::newRow("no data") << true << false << 3;
    // Null data is refused even at length 0, whereas the empty input of the suite above passes a
    // valid pointer and gets a digest.
    QTest::newRow("no data, empty") << true << false << 0;
    QTest::newRow("no digest") << false << true << 3;
    QTest::newRow("neither") << true << true << 3;
    QTest::newRow("negative length") << false << false << -1;
}

void Md5Test::invalidArguments()
{
    QFETCH(bool, nullData);
    QFETCH(bool, nullDigest);
    QFETCH(int, length);
    const unsigned char input[] = {'a', 'b', 'c'};
    unsigned char out[16];
    std::memset(out, 0xEE, sizeof out);
    QCOMPARE(Md5Digest(nullData ? nullptr : input, length, nullDigest ? nullptr : out),
             static_cast<unsigned char *>(nullptr));
    // In the rows without a digest pointer out was never passed, so this check says something only
    // about the others.
    for (unsigned char b : out)
        QCOMPARE(b, static_cast<unsigned char>(0xEE)); // nothing computed
}

QTEST_GUILESS_MAIN(Md5Test)
#include "Md5Test.moc"
