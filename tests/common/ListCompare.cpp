/*
 * Turns two lists into a failure text by aligning them on their longest common subsequence, so one
 * inserted entry doesn't make all later ones differ. Pairs too large for that table are compared
 * index by index. Either way an empty line list means equality and gives an empty string.
 */
#include "common/ListCompare.h"

#include <vector>

namespace listcompare {
namespace {

constexpr int kMaxLines = 20;
// Above this many cells the entries are paired by position instead of by the
// longest common part.
constexpr long kMaxCells = 4000000;

QString shortened(const QString &text)
{
    constexpr int kMax = 300;
    return text.size() <= kMax ? text : text.left(kMax) + QStringLiteral("...");
}

} // namespace

QString differences(const QStringList &actual, const QStringList &expected,
                    const std::function<bool(int, int)> &same, const char *actualText,
                    const char *expectedText)
{
    const int n = actual.size();
    const int m = expected.size();
    QStringList lines;
    if (long(n + 1) * long(m + 1) <= kMaxCells) {
        // Longest common subsequence: what is left over on either side differs.
        std::vector<std::vector<int>> common(std::size_t(n + 1), std::vector<int>(std::size_t(m + 1), 0));
        // Filled from the end: common[i][j] is the longest match between actual from i and
        // expected from j. The extra zero row and column stand for an exhausted list.
        for (int i = n - 1; i >= 0; --i) {
            for (int j = m - 1; j >= 0; --j) {
                common[i][j] = same(i, j) ? common[i + 1][j + 1] + 1 : qMax(common[i + 1][j], common[i][j + 1]);
            }
        }
        int i = 0;
        int j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && same(i, j)) {
                ++i;
                ++j;
            } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
                lines << QStringLiteral("   expected[%1] only: %2").arg(j).arg(shortened(expected[j]));
                ++j;
            } else {
                lines << QStringLiteral("   actual[%1] only: %2").arg(i).arg(shortened(actual[i]));
                ++i;
            }
        }
    } else {
        for (int k = 0; k < qMax(n, m); ++k) {
            if (k >= m)
                lines << QStringLiteral("   actual[%1] only: %2").arg(k).arg(shortened(actual[k]));
            else if (k >= n)
                lines << QStringLiteral("   expected[%1] only: %2").arg(k).arg(shortened(expected[k]));
            else if (!same(k, k))
                lines << QStringLiteral("   [%1]: %2, expected %3").arg(k).arg(shortened(actual[k]), shortened(expected[k]));
        }
    }
    if (lines.isEmpty())
        return QString();
    // Counted before the cut: 25 lines become 20 plus "... and 5 more".
    const int all = lines.size();
    if (all > kMaxLines) {
        lines = lines.mid(0, kMaxLines);
        lines << QStringLiteral("   ... and %1 more").arg(all - kMaxLines);
    }
    return QStringLiteral("Compared lists differ: %1 has %2 entries, %3 has %4\n")
               .arg(QString::fromLatin1(actualText))
               .arg(n)
               .arg(QString::fromLatin1(expectedText))
               .arg(m)
           + lines.join(QLatin1Char('\n'));
}

} // namespace listcompare
