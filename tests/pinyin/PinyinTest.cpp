/*
 * Checks the three overloads of GetPinyinInitials(), which take a QString, a QByteArray or a C
 * string and turn each GB2312 character into the first letter of its reading. Named examples run
 * through all three overloads, while raw byte rows cover ASCII, symbols, unpaired bytes and the
 * edges of the code ranges. Level 1 is tested at the first and last code of each letter. Level 2
 * is converted as a whole by level2Initials(), and the last three slots look into that one string
 * by position or by letter count.
 */
#include "Pinyin.h"

#include <QMap>
#include <QTextCodec>
#include <QtTest>

#include <cstdlib>

namespace {

// 32 lead bytes, D8 to F7, times 94 trail bytes, A1 to FE.
constexpr int kLevel2Entries = 3008;

// Position of a level-2 code, given as four hex digits, in the string from level2Initials(). D8A1
// gives 0, and F7FE gives 31 * 94 + 93 = 3007, the last entry. Codes outside level 2 give no valid
// position.
int level2Index(const char *code)
{
    const QByteArray bytes = QByteArray::fromHex(code);
    return (quint8(bytes[0]) - 0xD8) * 94 + (quint8(bytes[1]) - 0xA1);
}

// Initials of every level-2 character, in code order, read through the public function.
QByteArray level2Initials()
{
    // The index holds only if each two-byte code shrinks to one letter. A code that was copied
    // instead would add a byte and shift all entries after it, which is why
    // level2FirstRowAndLast() compares the size before it looks at positions.
    QByteArray all;
    for (int lead = 0xD8; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            all.append(char(lead));
            all.append(char(trail));
        }
    }
    return GetPinyinInitials(all);
}

} // namespace

class PinyinTest : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void bytes_data();
    void bytes();
    void nullPointerGivesEmpty();
    void level1Boundaries_data();
    void level1Boundaries();
    void level2FirstRowAndLast();
    void level2RadicalForms();
    void level2LetterCounts();
};

void PinyinTest::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("initials");
    QTest::newRow("level-1 only") << QStringLiteral("英雄联盟") << QByteArray("yxlm");
    QTest::newRow("level-1 only 2") << QStringLiteral("穿越火线") << QByteArray("cyhx");
    QTest::newRow("mixed with capitals") << QStringLiteral("魔兽WAR3") << QByteArray("mswar3");
    QTest::newRow("level-2 and level-1") << QStringLiteral("骁龙") << QByteArray("xl");
    QTest::newRow("level-2") << QStringLiteral("鑫琪淼") << QByteArray("xqm");
    QTest::newRow("t, y, m and d") << QStringLiteral("天涯明月刀") << QByteArray("tymyd");
    QTest::newRow("empty") << QString() << QByteArray();
}

void PinyinTest::names()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, initials);
    QCOMPARE(GetPinyinInitials(name), initials);
    // The same through the byte interfaces, given the GBK bytes.
    const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(name);
    QCOMPARE(GetPinyinInitials(gbk), initials);
    QCOMPARE(GetPinyinInitials(gbk.constData()), initials);
}

void PinyinTest::bytes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("initials");
    auto hex = [](const char *h) { return QByteArray::fromHex(h); };
    QTest::newRow("ascii lower-cased") << QByteArray("CS GO 2") << QByteArray("cs go 2");
    // The four-digit numbers are lead and trail byte, each less A0, written in decimal: B0A1 gives
    // 16 and 01, B0C4 gives 16 and 36.
    QTest::newRow("level-1 first, 1601") << hex("B0A1") << QByteArray("a");
    QTest::newRow("last a, 1636") << hex("B0C4") << QByteArray("a");
    QTest::newRow("first b, 1637") << hex("B0C5") << QByteArray("b");
    QTest::newRow("level-1 last, 5589") << hex("D7F9") << QByteArray("z");
    QTest::newRow("unassigned after level 1") << hex("D7FA") << hex("D7FA");
    QTest::newRow("level-2 first") << hex("D8A1") << QByteArray("c");
    QTest::newRow("level-2 second") << hex("D8A2") << QByteArray("j");
    // A character that is only a radical form yields '[' in place of a letter.
    QTest::newRow("radical form") << hex("D8AD") << QByteArray("[");
    QTest::newRow("level-2 last") << hex("F7FE") << QByteArray("z");
    QTest::newRow("beyond level 2") << hex("F8A1") << hex("F8A1");
    QTest::newRow("full-width symbol copied") << hex("A1A1") << hex("A1A1");
    QTest::newRow("symbol between letters") << hex("41A3A1B0A1") << (QByteArray("a") + hex("A3A1") + "a");
    QTest::newRow("gbk pair copied") << hex("8140B0A1") << (hex("8140") + "a");
    // 95 is copied by itself, so B0 is still free to open the pair B0A1. Treating 95B0 as one GBK
    // character would lose the 'a'.
    QTest::newRow("gbk trail pairs with next byte") << hex("95B0A1") << (hex("95") + "a");
    // A1 cannot pair with 41, so both high bytes are copied singly and 41 is lower-cased as the
    // letter 'A'.
    QTest::newRow("gbk trail alone") << hex("95A141") << hex("95A161");
    // 41 is not taken as a trail byte, so it changes to 61 like a plain ASCII 'A'.
    QTest::newRow("gbk low trail lower-cased") << hex("AA41") << hex("AA61");
    QTest::newRow("trailing high byte") << hex("B0A1B0") << (QByteArray("a") + hex("B0"));
    QTest::newRow("single high byte") << hex("FE") << hex("FE");
    // The explicit length keeps the zero byte and "CD" in the input; without it the QByteArray
    // would already end at "AB" and the row would prove nothing.
    QTest::newRow("stops at zero byte") << QByteArray("AB\0CD", 5) << QByteArray("ab");
}

void PinyinTest::bytes()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, initials);
    QCOMPARE(GetPinyinInitials(name), initials);
}

void PinyinTest::nullPointerGivesEmpty()
{
    QCOMPARE(GetPinyinInitials(static_cast<const char *>(nullptr)), QByteArray());
}

// GB2312 orders its level-1 characters by reading: the first and the last code
// of each initial, as characters whose readings are known (i, u and v start no
// reading). The code column keeps each row on its boundary.
void PinyinTest::level1Boundaries_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("code");
    QTest::addColumn<char>("initial");
    // The ranges join without a gap: 'a' ends at 1636 and 'b' starts at 1637, up to 'z', which
    // ends at 5589. An edge moved by one character therefore fails in one of the two neighbouring
    // rows.
    const struct {
        const char *first;
        int firstCode;
        const char *last;
        int lastCode;
        char initial;
    } rows[] = {
        {"啊", 1601, "澳", 1636, 'a'}, {"芭", 1637, "怖", 1832, 'b'}, {"擦", 1833, "错", 2077, 'c'},
        {"搭", 2078, "堕", 2273, 'd'}, {"蛾", 2274, "贰", 2301, 'e'}, {"发", 2302, "咐", 2432, 'f'},
        {"噶", 2433, "过", 2593, 'g'}, {"哈", 2594, "祸", 2786, 'h'}, {"击", 2787, "骏", 3105, 'j'},
        {"喀", 3106, "阔", 3211, 'k'}, {"垃", 3212, "络", 3471, 'l'}, {"妈", 3472, "穆", 3634, 'm'},
        {"拿", 3635, "诺", 3721, 'n'}, {"哦", 3722, "沤", 3729, 'o'}, {"啪", 3730, "瀑", 3857, 'p'},
        {"期", 3858, "群", 4026, 'q'}, {"然", 4027, "弱", 4085, 'r'}, {"撒", 4086, "所", 4389, 's'},
        {"塌", 4390, "唾", 4557, 't'}, {"挖", 4558, "误", 4683, 'w'}, {"昔", 4684, "迅", 4924, 'x'},
        {"压", 4925, "孕", 5248, 'y'}, {"匝", 5249, "座", 5589, 'z'},
    };
    for (const auto &row : rows) {
        QTest::addRow("first %c, %d", row.initial, row.firstCode)
            << QString::fromUtf8(row.first) << row.firstCode << row.initial;
        QTest::addRow("last %c, %d", row.initial, row.lastCode)
            << QString::fromUtf8(row.last) << row.lastCode << row.initial;
    }
}

void PinyinTest::level1Boundaries()
{
    QFETCH(QString, character);
    QFETCH(int, code);
    QFETCH(char, initial);
    const QByteArray gbk = QTextCodec::codecForName("GBK")->fromUnicode(character);
    QCOMPARE(gbk.size(), 2);
    // Ties the character to its number before the initial is compared, for example B0A1 to 16 *
    // 100 + 1 = 1601. A wrong character in the table fails here rather than passing with a letter
    // that happens to fit.
    QCOMPARE((quint8(gbk[0]) - 0xA0) * 100 + (quint8(gbk[1]) - 0xA0), code);
    QCOMPARE(GetPinyinInitials(character), QByteArray(1, initial));
}

void PinyinTest::level2FirstRowAndLast()
{
    const QByteArray all = level2Initials();
    QCOMPARE(all.size(), kLevel2Entries);
    // This row holds the 94 codes from D8A1 to D8FE. The first '[' is at position 12, which is
    // D8AD, the radical form also tested in bytes_data().
    QCOMPARE(all.left(94), QByteArray("cjwgnspgcgne[y[btyyzdxykygt[jnnjqmbsgzscyjsyy[pgkbzgy[ywjkgklj"
                                      "ywkpjqhy[w[dzlsgmrypywwcckznkyyg"));
    QCOMPARE(all.at(level2Index("F7FE")), 'z');
    // Limits the alphabet to the 23 letters that can start a reading, plus '['.
    for (int i = 0; i < all.size(); ++i) {
        const char c = all.at(i);
        QVERIFY2(c == '[' || (c >= 'a' && c <= 'z' && c != 'i' && c != 'u' && c != 'v'),
                 qPrintable(QStringLiteral("entry %1 is '%2'").arg(i).arg(QChar(c))));
    }
}

void PinyinTest::level2RadicalForms()
{
    const char *radicals[] = {
        "D8AD", "D8AF", "D8BC", "D8CE", "D8D6", "D8E7", "D8E9", "D9E8", "D9EF", "D9FB", "DAA2",
        "DAA5", "DAE0", "DAE2", "DBC8", "DBC9", "DCB3", "DEC3", "DED0", "E0ED", "E1DC", "E1EA",
        "E1EB", "E2BA", "E2BB", "E2E0", "E3DC", "E3DF", "E5B2", "E5C1", "E5E6", "E5F8", "E6F9",
        "EBB6", "ECE1", "ECEA", "EDB1", "EEC4", "F0DA", "F1C2", "F2AE",
    };
    const QByteArray all = level2Initials();
    for (const char *code : radicals)
        QVERIFY2(all.at(level2Index(code)) == '[', code);
    // The loop shows that the listed codes give '['; the equal total of 41 shows that no other
    // code does.
    QCOMPARE(all.count('['), int(sizeof radicals / sizeof radicals[0]));
}

void PinyinTest::level2LetterCounts()
{
    // Reference counts of a table built from other reading choices; characters with
    // several readings move a letter by at most 6, 32 in all.
    const QMap<char, int> reference = {
        {'a', 36}, {'b', 130}, {'c', 188}, {'d', 142}, {'e', 26}, {'f', 80}, {'g', 142},
        {'h', 143}, {'j', 227}, {'k', 97}, {'l', 225}, {'m', 130}, {'n', 82}, {'o', 5},
        {'p', 100}, {'q', 161}, {'r', 41}, {'s', 179}, {'t', 105}, {'w', 82}, {'x', 167},
        {'y', 264}, {'z', 215},
    };
    // The reference counts add up to 2967, which with the 41 radical forms makes the 3008 entries.
    const QByteArray all = level2Initials();
    int totalDifference = 0;
    for (auto it = reference.cbegin(); it != reference.cend(); ++it) {
        const int difference = all.count(it.key()) - it.value();
        QVERIFY2(std::abs(difference) <= 6,
                 qPrintable(QStringLiteral("%1: %2 entries").arg(QChar(it.key())).arg(all.count(it.key()))));
        // A character that moves from one letter to another changes two counts and so adds up to 2
        // to this sum.
        totalDifference += std::abs(difference);
    }
    QVERIFY2(totalDifference <= 32, qPrintable(QString::number(totalDifference)));
}

QTEST_GUILESS_MAIN(PinyinTest)
#include "PinyinTest.moc"
