/*
 * Checks Base64Encode() against fixed pairs of input and text, and against Qt's own decoder. The
 * table covers the three remainders of the length divided by 3, which decide the padding, and a
 * separate 100-byte input pins down the length and the absence of line breaks.
 */
#include "Base64.h"

#include <QtTest>

class Base64Test : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void longInputHasNoLineBreaks();
};

void Base64Test::encode_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("f") << QByteArray("f") << QByteArray("Zg==");
    QTest::newRow("fo") << QByteArray("fo") << QByteArray("Zm8=");
    QTest::newRow("foo") << QByteArray("foo") << QByteArray("Zm9v");
    QTest::newRow("foob") << QByteArray("foob") << QByteArray("Zm9vYg==");
    QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("Zm9vYmE=");
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("Zm9vYmFy");
    QTest::newRow("zero byte") << QByteArray(1, '\0') << QByteArray("AA==");
    // The bits of fb ff split into 62, 63 and 60, which give '+', '/' and '8'; one '=' fills the
    // group.
    QTest::newRow("plus and slash") << QByteArray::fromHex("fbff") << QByteArray("+/8=");
    QTest::newRow("high bytes") << QByteArray::fromHex("ffffff") << QByteArray("////");
    QTest::newRow("utf-8 text") << QStringLiteral("网吧01").toUtf8() << QByteArray("572R5ZCnMDE=");
}

void Base64Test::encode()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, text);
    QCOMPARE(Base64Encode(input), text);
}

void Base64Test::longInputHasNoLineBreaks()
{
    const QByteArray input(100, 'x');
    const QByteArray text = Base64Encode(input);
    // 100 bytes make 34 groups, the last one partial, so 136 characters.
    QCOMPARE(text.size(), 4 * ((input.size() + 2) / 3));
    QVERIFY(!text.contains('\n'));
    QCOMPARE(QByteArray::fromBase64(text), input);
}

QTEST_GUILESS_MAIN(Base64Test)
#include "Base64Test.moc"
