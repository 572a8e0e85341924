// The packet reader's bound checks and the SQL reply reader built on it.

#include "ByteWriter.h"

#include "connection/PacketReader.h"
#include "connection/SqlPacket.h"

#include "common/OutOfRange.h"

#include <QtTest>

#include <limits>
#include <stdexcept>
#include <vector>

namespace {
using outofrange::kOverrun;
using outofrange::kTooLong;

using outofrange::textOf;

// A reply of two rows with the columns (text, u32, text), the first row's last cell empty.
QByteArray twoRowReply()
{
    // The reply is 114 bytes: 40 of header, 8 for the two counts, 24 for the first row (14 + 4 +
    // 6) and 42 for the second (16 + 4 + 22). Adding or resizing a cell changes what sqlReply()
    // and the walkers below must read.
    return ByteWriter()
        .header(0x102)
        .u32(2)
        .u32(3)
        .text(QStringLiteral("服务器A")).u32(0x0100007F).text(QString())
        .text(QStringLiteral("srv-b")).u32(0xFFFFFFFF).text(QStringLiteral("00-11-22"))
        .bytes();
}

// Walks a two-row (text, u32, text) reply to its end.
void walkTwoRows(SqlReply &reply)
{
    // The counts are checked before any cell is read, because the loop has the cell types
    // hard-coded. Other counts raise logic_error, a different type from the out_of_range that the
    // bound checks throw.
    const quint32 rows = reply.rowCount();
    const quint32 columns = reply.columnCount();
    if (rows != 2 || columns != 3)
        throw std::logic_error("unexpected counts");
    for (quint32 r = 0; r < rows; ++r) {
        reply.readText();
        reply.readU32();
        reply.readText();
    }
}

// The same six cells through the bare reader. It reads neither header nor counts, so the caller
// must place the cursor at 48, where the first cell starts.
void walkTwoRows(PacketReader &reader)
{
    for (int r = 0; r < 2; ++r) {
        reader.ReadText();
        reader.ReadU32();
        reader.ReadText();
    }
}
} // namespace

// Most tests here run a read inside textOf(), which hands back the text of the error thrown, or an
// empty string if the read went through. That lets one comparison cover success, kTooLong (the
// count does not fit the caller's limit) and kOverrun (the bytes are not there). Failed reads are
// also expected to leave the cursor and the destination as they were.
class TestPacketReader : public QObject
{
    Q_OBJECT

private slots:
    void readString_data();
    void readString();
    void hugeCount_data();
    void hugeCount();
    void readU32AtEnd_data();
    void readU32AtEnd();
    void readWCharsOverrun();
    void textEndsAtFirstZero();
    void sqlReply();
    void emptyReply();
    void errorReply_data();
    void errorReply();
    void shortHeader();
    void truncationSweep();
};

// The limit includes the terminator, so the largest accepted count is limit - 1: 259 units fit a
// limit of 260, while 260 units do not.
void TestPacketReader::readString_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("error");

    const int limits[] = {260, 1040, 64, 18};
    for (int limit : limits) {
        QTest::newRow(qPrintable(QStringLiteral("%1: n=%2").arg(limit).arg(limit - 1)))
            << limit << limit - 1 << QString();
        QTest::newRow(qPrintable(QStringLiteral("%1: n=%2").arg(limit).arg(limit)))
            << limit << limit << kTooLong;
    }
    QTest::newRow("260: n=0") << 260 << 0 << QString();
}

void TestPacketReader::readString()
{
    QFETCH(int, limit);
    QFETCH(int, count);
    QFETCH(QString, error);

    // The text is complete on the wire even when its count equals the limit, so only the limit can
    // cause the failure. The trailing 7 is there to prove that the next read starts in the right
    // place.
    const QByteArray packet = ByteWriter().header(0x102).longText(quint32(count)).u32(7).bytes();
    const auto exact = exactCopy(packet, packet.size());
    PacketReader reader = PacketReader::forPacket(exact.get(), size_t(packet.size()), 40);

    // One unit past the limit shows whether anything beyond it was written.
    std::vector<char16_t> dest(size_t(limit) + 1, char16_t(0xAAAA));
    const QString got = textOf([&] { reader.ReadString(dest.data(), size_t(limit)); });
    QCOMPARE(got, error);
    QCOMPARE(dest[size_t(limit)], char16_t(0xAAAA));
    if (error.isEmpty()) {
        // The cursor moves over the count, the units and the terminator: for 259 units, 40 + 4 + 2
        // * 260 = 564.
        QCOMPARE(reader.cursor(), size_t(40 + 4 + 2 * (count + 1)));
        QCOMPARE(dest[size_t(count)], char16_t(0));
        if (count > 0)
            QCOMPARE(dest[size_t(count - 1)], char16_t('x'));
        QCOMPARE(reader.ReadU32(), 7u);   // chained reads go on after the text
    } else {
        // The cursor is back at the count, not behind it, so a refused text can be read again, for
        // instance with a larger limit.
        QCOMPARE(reader.cursor(), size_t(40));
        QCOMPARE(dest[0], char16_t(0xAAAA));
    }

    // The QString form applies the same checks.
    PacketReader again = PacketReader::forPacket(exact.get(), size_t(packet.size()), 40);
    QString text;
    QCOMPARE(textOf([&] { again.ReadText(text, size_t(limit)); }), error);
    // A refused read must leave the QString empty, not partly filled.
    QCOMPARE(text.size(), error.isEmpty() ? count : 0);
}

void TestPacketReader::hugeCount_data()
{
    QTest::addColumn<qulonglong>("limit");
    QTest::addColumn<QString>("error");
    // The bytes are missing in this case too, yet kTooLong is expected: the limit is checked
    // before the remaining bytes.
    QTest::newRow("260") << qulonglong(260) << kTooLong;
    QTest::newRow("18") << qulonglong(18) << kTooLong;
    // With no practical limit the count must still not wrap: 2^32 units are not there.
    QTest::newRow("unlimited") << qulonglong(std::numeric_limits<size_t>::max()) << kOverrun;
}

void TestPacketReader::hugeCount()
{
    QFETCH(qulonglong, limit);
    QFETCH(QString, error);

    // Only 4 bytes follow the count. Adding the terminator to 0xFFFFFFFF in 32 bits would give 0
    // units, which would seem to fit.
    const QByteArray packet = ByteWriter().header(0x102).u32(0xFFFFFFFFu).u16(0).u16(0).bytes();
    const auto exact = exactCopy(packet, packet.size());
    PacketReader reader = PacketReader::forPacket(exact.get(), size_t(packet.size()), 40);
    // The limits passed are larger than these four units, so the test depends on the check
    // throwing before anything is stored.
    char16_t dest[4] = {0x5555, 0x5555, 0x5555, 0x5555};
    QCOMPARE(textOf([&] { reader.ReadString(dest, size_t(limit)); }), error);
    QCOMPARE(reader.cursor(), size_t(40));
    QCOMPARE(dest[0], char16_t(0x5555));
    // Needs no new reader, since the failed read above left the cursor on the count.
    QCOMPARE(textOf([&] { reader.ReadText(size_t(limit)); }), error);
}

// The readable end is the smaller of the bytes that arrived and the length field; the rows make
// each of them the limiting one in turn.
void TestPacketReader::readU32AtEnd_data()
{
    QTest::addColumn<int>("arrived");
    QTest::addColumn<int>("lengthField");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("error");

    QTest::newRow("4 bytes left") << 44 << 44 << 40 << QString();
    QTest::newRow("3 bytes left") << 43 << 43 << 40 << kOverrun;
    QTest::newRow("3 bytes left by the length field") << 48 << 43 << 40 << kOverrun;
    QTest::newRow("3 bytes arrived, length field 48") << 43 << 48 << 40 << kOverrun;
    // The end (20) lies before the cursor (40). An unsigned 20 - 40 would wrap to a huge number of
    // remaining bytes, so the two must be compared without such a subtraction.
    QTest::newRow("length field 20, first read at 40") << 48 << 20 << 40 << kOverrun;
    QTest::newRow("cursor past the end") << 48 << 48 << 60 << kOverrun;
    QTest::newRow("length field 0") << 48 << 0 << 0 << kOverrun;
}

void TestPacketReader::readU32AtEnd()
{
    QFETCH(int, arrived);
    QFETCH(int, lengthField);
    QFETCH(int, cursor);
    QFETCH(QString, error);

    // The packet is always built with 48 bytes and then cut to the number that arrived, so no row
    // may ask for more than 48.
    const QByteArray packet = ByteWriter().header(0x102).u32(0x11223344).u32(5).bytes(lengthField);
    const auto exact = exactCopy(packet, arrived);
    PacketReader reader = PacketReader::forPacket(exact.get(), size_t(arrived), size_t(cursor));
    quint32 out = 0xDEADBEEF;
    QCOMPARE(textOf([&] { reader.ReadU32(out); }), error);
    if (error.isEmpty()) {
        QCOMPARE(out, 0x11223344u);
        QCOMPARE(reader.cursor(), size_t(cursor + 4));
    } else {
        // The marker value must survive, which means that nothing is assigned before the bound
        // check passes.
        QCOMPARE(out, 0xDEADBEEFu);
        QCOMPARE(reader.cursor(), size_t(cursor));
    }
}

void TestPacketReader::readWCharsOverrun()
{
    const QByteArray packet = ByteWriter().header(0x102).u16('a').u16('b').u16('c').bytes();
    const auto exact = exactCopy(packet, packet.size());
    PacketReader reader(exact.get(), quint64(packet.size()), size_t(packet.size()), 40);
    char16_t dest[4] = {1, 1, 1, 1};
    // Four units need 8 bytes and only 6 are left. Not even the three units that are present may
    // be copied.
    QCOMPARE(textOf([&] { reader.ReadWChars(dest, 4); }), kOverrun);
    QCOMPARE(dest[0], char16_t(1));
    QCOMPARE(reader.cursor(), size_t(40));
    // Doubling 2^63 + 1 wraps to 2 in 64 bits, which would fit the 6 bytes left, so the count must
    // be checked before it is turned into bytes.
    QCOMPARE(textOf([&] { reader.ReadWChars(dest, (quint64(1) << 63) + 1); }), kOverrun);
    // Reading exactly what is left succeeds, and it can only start at 'a' because the two failures
    // did not move the cursor.
    reader.ReadWChars(dest, 3);
    QCOMPARE(dest[2], char16_t('c'));
    QCOMPARE(reader.remaining(), size_t(0));
}

void TestPacketReader::textEndsAtFirstZero()
{
    // n = 3 with a zero as the second unit: the destination holds "a".
    const QByteArray packet =
        ByteWriter().header(0x102).u32(3).u16('a').u16(0).u16('b').u16(0).bytes();
    PacketReader reader = PacketReader::forPacket(packet.constData(), size_t(packet.size()), 40);
    QCOMPARE(reader.ReadText(), QStringLiteral("a"));
    // The cursor advances by the count, not by the text kept: 4 + 3 * 2 + 2 = 12 bytes are
    // consumed although the string has one character. Otherwise the next cell would start in the
    // middle of this one.
    QCOMPARE(reader.remaining(), size_t(0));
}

void TestPacketReader::sqlReply()
{
    const QByteArray bytes = twoRowReply();
    SqlReply reply(bytes);
    QVERIFY(reply.ok());
    QCOMPARE(reply.rowCount(), 2u);
    QCOMPARE(reply.columnCount(), 3u);
    // The cells start after the 40-byte header and the two 4-byte counts.
    QCOMPARE(reply.cursor(), size_t(48));
    QCOMPARE(reply.readText(), QStringLiteral("服务器A"));
    QCOMPARE(reply.readU32(), 0x0100007Fu);
    const size_t before = reply.cursor();
    QCOMPARE(reply.readText(), QString());
    QCOMPARE(reply.cursor() - before, size_t(6));   // an empty text cell takes 6 bytes
    QCOMPARE(reply.readText(), QStringLiteral("srv-b"));
    QCOMPARE(reply.readU32(), 0xFFFFFFFFu);
    QCOMPARE(reply.readText(64), QStringLiteral("00-11-22"));
    QCOMPARE(reply.cursor(), size_t(bytes.size()));
    // The reader stands exactly at the end here, so even a reply that was read correctly must
    // refuse one more cell.
    QCOMPARE(textOf([&] { reply.readU32(); }), kOverrun);
}

void TestPacketReader::emptyReply()
{
    // Zero rows do not imply zero columns: the column count is still reported, but no cell follows
    // it.
    const QByteArray bytes = ByteWriter().header(0x102).u32(0).u32(5).bytes();
    QCOMPARE(bytes.size(), 48);
    const auto exact = exactCopy(bytes, 48);
    SqlReply reply(exact.get(), 48);
    QCOMPARE(reply.status(), 0u);
    QCOMPARE(reply.rowCount(), 0u);
    QCOMPARE(reply.columnCount(), 5u);
    QCOMPARE(textOf([&] { reply.readText(); }), kOverrun);
}

// With a non-zero status the body is a single text instead of counts and cells. The rows with 259
// and 260 units show that errorText() applies a limit of 260, terminator included.
void TestPacketReader::errorReply_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("text") << ByteWriter().header(0x102, 3).text(QStringLiteral("对象名 'tX' 无效。")).bytes()
                          << QStringLiteral("对象名 'tX' 无效。") << QString();
    QTest::newRow("empty text") << ByteWriter().header(0x102, 0xFFFFFFFF).text(QString()).bytes()
                                << QString() << QString();
    QTest::newRow("259 units") << ByteWriter().header(0x102, 1).longText(259).bytes()
                               << QString(259, QLatin1Char('x')) << QString();
    QTest::newRow("260 units") << ByteWriter().header(0x102, 1).longText(260).bytes()
                               << QString() << kTooLong;
    // The two bytes are removed after the length was patched, so the field still says 54 while 52
    // bytes arrive. The missing terminator must be noticed from the bytes that arrived.
    QTest::newRow("terminator missing") << ByteWriter().header(0x102, 1).longText(4).bytes().chopped(2)
                                        << QString() << kOverrun;
    QTest::newRow("no body") << ByteWriter().header(0x102, 1).bytes() << QString() << kOverrun;
}

void TestPacketReader::errorReply()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, error);

    const auto exact = exactCopy(bytes, bytes.size());
    // fromRawData() wraps the buffer without copying it, so the exact copy has to outlive the
    // reply; being declared first, it is destroyed last. A deep copy here would weaken the
    // AddressSanitizer check.
    SqlReply reply(QByteArray::fromRawData(exact.get(), bytes.size()));
    QVERIFY(!reply.ok());
    QString got;
    // If errorText() throws, the assignment does not happen and got stays empty, which is what the
    // failing rows list as text.
    QCOMPARE(textOf([&] { got = reply.errorText(); }), error);
    QCOMPARE(got, text);
}

void TestPacketReader::shortHeader()
{
    // The status word itself is missing.
    const QByteArray bytes = ByteWriter().header(0x102).bytes().left(23);
    const auto exact = exactCopy(bytes, 23);
    // Nothing is called on the reply: the constructor itself must throw, before a status could be
    // asked for.
    QCOMPARE(textOf([&] { SqlReply reply(exact.get(), 23); }), kOverrun);
    // The braces matter: with parentheses, this line would declare a function named reply and test
    // nothing.
    QCOMPARE(textOf([&] { SqlReply reply{QByteArray()}; }), kOverrun);
}

// Every cut of a valid reply, by the bytes that arrived or by its length field, fails
// with out_of_range and never reads past the bytes (AddressSanitizer watches the copies).
void TestPacketReader::truncationSweep()
{
    const QByteArray full = twoRowReply();
    const int size = full.size();
    {
        SqlReply whole(full);
        walkTwoRows(whole);
    }
    // Runs from 0 to 113 for the 114-byte reply. As the last cell ends on the last byte, even the
    // longest cut has to fail.
    for (int cut = 0; cut < size; ++cut) {
        const auto arrived = exactCopy(full, cut);
        const QString byBytes = textOf([&] {
            SqlReply reply(QByteArray::fromRawData(arrived.get(), cut));
            walkTwoRows(reply);
        });
        QVERIFY2(!byBytes.isEmpty(), qPrintable(QStringLiteral("cut at %1 bytes").arg(cut)));

        const QString byRawReader = textOf([&] {
            // For cuts below 48 the cursor starts beyond the end, so this also covers a reader
            // that is out of range before its first read.
            PacketReader reader = PacketReader::forPacket(arrived.get(), size_t(cut), 48);
            walkTwoRows(reader);
        });
        QVERIFY2(!byRawReader.isEmpty(), qPrintable(QStringLiteral("reader cut at %1").arg(cut)));

        // Takes the magic and a length field of cut from a fresh header and the rest from the full
        // reply. All 114 bytes are present, so only the field can make the read fail. A cut of 0
        // is written as 0, since bytes() replaces only negative values with the real size.
        const QByteArray shortField = ByteWriter().header(0).bytes(cut).left(8) + full.mid(8);
        const auto whole = exactCopy(shortField, size);
        const QString byField = textOf([&] {
            SqlReply reply(QByteArray::fromRawData(whole.get(), size));
            walkTwoRows(reply);
        });
        QVERIFY2(!byField.isEmpty(), qPrintable(QStringLiteral("length field %1").arg(cut)));
    }
}

QTEST_GUILESS_MAIN(TestPacketReader)
#include "tst_packetreader.moc"
