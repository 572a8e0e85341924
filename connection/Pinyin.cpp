#include "Pinyin.h"

#include <QTextCodec>

extern const char kPinyinLevel2Initials[3008];

namespace {

// First area-position code of each initial among the level-1 characters,
// which GB2312 orders by reading.
struct Level1Boundary {
    int code;
    char letter;
};

const Level1Boundary kLevel1Boundaries[] = {
    {1601, 'a'}, {1637, 'b'}, {1833, 'c'}, {2078, 'd'}, {2274, 'e'}, {2302, 'f'},
    {2433, 'g'}, {2594, 'h'}, {2787, 'j'}, {3106, 'k'}, {3212, 'l'}, {3472, 'm'},
    {3635, 'n'}, {3722, 'o'}, {3730, 'p'}, {3858, 'q'}, {4027, 'r'}, {4086, 's'},
    {4390, 't'}, {4558, 'w'}, {4684, 'x'}, {4925, 'y'}, {5249, 'z'},
};

constexpr int kLevel1First = 1601;
constexpr int kLevel1Last = 5589;
constexpr int kLevel2Entries = 3008;

char level1Initial(int code)
{
    for (int i = int(sizeof kLevel1Boundaries / sizeof kLevel1Boundaries[0]) - 1; i >= 0; --i) {
        if (code >= kLevel1Boundaries[i].code)
            return kLevel1Boundaries[i].letter;
    }
    return kLevel1Boundaries[0].letter; // not reached: callers pass 1601 or above
}

} // namespace

QByteArray GetPinyinInitials(const char *name)
{
    QByteArray result;
    if (!name)
        return result;
    const auto *p = reinterpret_cast<const unsigned char *>(name);
    while (*p) {
        const unsigned char b1 = p[0];
        const unsigned char b2 = p[1]; // the terminating zero when b1 is the last byte
        if (b1 < 0xA1 || b2 < 0xA1) {
            result.append(char(b1));
            ++p;
            continue;
        }
        const int code = (b1 - 160) * 100 + (b2 - 160);
        const int level2 = (b1 - 0xD8) * 94 + (b2 - 0xA1);
        if (code >= kLevel1First && code <= kLevel1Last) {
            result.append(level1Initial(code));
        } else if (level2 >= 0 && level2 < kLevel2Entries) {
            result.append(kPinyinLevel2Initials[level2]);
        } else {
            result.append(char(b1));
            result.append(char(b2));
        }
        p += 2;
    }
    for (char &c : result) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return result;
}

QByteArray GetPinyinInitials(const QByteArray &name)
{
    // constData() is always zero-terminated.
    return GetPinyinInitials(name.constData());
}

QByteArray GetPinyinInitials(const QString &name)
{
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    // Qt always has GBK; without it at least the ASCII part of the name survives.
    return GetPinyinInitials(gbk ? gbk->fromUnicode(name) : name.toLatin1());
}
