#pragma once

// COMPARE_LISTS(actual, expected): QCOMPARE for lists and vectors that, when they
// differ, names the entries that differ instead of "Compared values are not the
// same" or two sizes. Entries are shown as QDebug writes them; the sequences
// need size(), operator[] and an element operator==.
//
//   COMPARE_LISTS(sent(), expected);
//   FAIL! : Compared lists differ: sent() has 3 entries, expected 2
//      actual[1] only: "select count(*) from tPcHdInfo"

#include <QDebug>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <functional>

namespace listcompare {

// The failure text for two sequences of the given sizes whose entries compare
// by same(i, j) and read as the given texts; empty when they are equal.
QString differences(const QStringList &actual, const QStringList &expected,
                    const std::function<bool(int, int)> &same, const char *actualText,
                    const char *expectedText);

template <typename T>
QString describe(const T &value)
{
    QString text;
    QDebug(&text).nospace() << value;
    return text;
}

template <typename A, typename B>
bool compare(const A &actual, const B &expected, const char *actualText, const char *expectedText,
             const char *file, int line)
{
    QStringList actualTexts;
    QStringList expectedTexts;
    for (int i = 0; i < int(actual.size()); ++i)
        actualTexts << describe(actual[i]);
    for (int j = 0; j < int(expected.size()); ++j)
        expectedTexts << describe(expected[j]);
    const QString failure = differences(
        actualTexts, expectedTexts, [&](int i, int j) { return actual[i] == expected[j]; }, actualText,
        expectedText);
    if (failure.isEmpty())
        return QTest::qVerify(true, actualText, "", file, line);
    QTest::qFail(qPrintable(failure), file, line);
    return false;
}

} // namespace listcompare

#define COMPARE_LISTS(actual, expected)                                                                    \
    do {                                                                                                   \
        if (!listcompare::compare((actual), (expected), #actual, #expected, __FILE__, __LINE__))          \
            return;                                                                                        \
    } while (false)
