/*
 * Checks the arithmetic of the history chart with plain numbers, without drawing anything, which
 * is why an application without a GUI is enough. The functions take everything they need as
 * arguments, today's date included, so no test depends on the clock or on another test. Most cases
 * sit on the borders where a result switches.
 */
#include "smartdata/HistoryChartMath.h"

#include <QtTest>

// The chart's arithmetic: count axis, day positions, the marked day and the tip.
class TestHistoryChart : public QObject
{
    Q_OBJECT

private slots:
    // The top of the axis is the first multiple of the step above the maximum, and the ticks
    // include zero. For 120 the step is 11, 120 / 11 gives 10, so the top is 11 * 11 = 121 with 12
    // ticks. At 121 the quotient would be 11, so the step grows to 21 and the top is 6 * 21 = 126.
    void countAxis_data()
    {
        QTest::addColumn<int>("maximum");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<int>("ticks");

        QTest::newRow("no reply yet") << -1 << qint64(1) << qint64(11) << 12;
        QTest::newRow("0") << 0 << qint64(1) << qint64(1) << 2;
        QTest::newRow("7") << 7 << qint64(1) << qint64(8) << 9;
        QTest::newRow("10") << 10 << qint64(1) << qint64(11) << 12;
        QTest::newRow("11") << 11 << qint64(11) << qint64(22) << 3;
        QTest::newRow("100") << 100 << qint64(11) << qint64(110) << 11;
        QTest::newRow("120") << 120 << qint64(11) << qint64(121) << 12;
        QTest::newRow("121") << 121 << qint64(21) << qint64(126) << 7;
        QTest::newRow("1000") << 1000 << qint64(91) << qint64(1001) << 12;
        // The top lies 54 above INT_MAX, so step and top have to be 64-bit.
        QTest::newRow("INT_MAX") << INT_MAX << qint64(195225791) << qint64(2147483701) << 12;
    }

    void countAxis()
    {
        QFETCH(int, maximum);
        QFETCH(qint64, step);
        QFETCH(qint64, max);
        QFETCH(int, ticks);
        const historychart::CountAxis axis = historychart::countAxis(maximum);
        QCOMPARE(axis.step, step);
        QCOMPARE(axis.max, max);
        QCOMPARE(axis.ticks, ticks);
    }

    void countAxisMatchesCountingUp()
    {
        // The closed form against the counting loop it replaces.
        for (int m = 0; m < 5000; ++m) {
            // The step runs through 1, 11, 21 and so on until the whole-number quotient is at most
            // 10. For 4999 it stops at 461, because 4999 / 451 is still 11.
            int step = 1;
            if (m > 10) {
                while (m / step > 10)
                    step += 10;
            }
            QCOMPARE(historychart::countAxis(m).step, qint64(step));
        }
    }

    // A date before the axis gives a negative position, while one that cannot be read falls on day
    // 0, the same as the first day.
    void dayPosition_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("x");

        // The chart drawn on 2021-12-01: day 0 is 2021-11-01.
        QTest::newRow("first day") << "2021-11-01" << 0;
        QTest::newRow("yesterday") << "2021-11-30" << 29;
        QTest::newRow("today") << "2021-12-01" << 30;
        QTest::newRow("before the axis") << "2021-10-30" << -2;
        QTest::newRow("bad date") << "2021-13-01" << 0;
        QTest::newRow("no date") << "yesterday" << 0;
        QTest::newRow("other format") << "2021/11/05" << 0;
    }

    void dayPosition()
    {
        QFETCH(QString, date);
        QFETCH(int, x);
        const QDate start = historychart::axisStart(QDate(2021, 12, 1));
        QCOMPARE(start, QDate(2021, 11, 1));
        QCOMPARE(historychart::dayPosition(start, date), x);
    }

    // The last label is day 29, not day 30, so the labels are not evenly spaced to the end.
    void dateLabels()
    {
        const auto labels = historychart::dateLabels(QDate(2021, 11, 1));
        QCOMPARE(labels.size(), 7);
        QCOMPARE(labels.first(), qMakePair(0, QString("21-11-01")));
        QCOMPARE(labels[5], qMakePair(25, QString("21-11-26")));
        QCOMPARE(labels.last(), qMakePair(29, QString("21-11-30")));
    }

    // At 1.5 the points 1 and 2 are both half a day away, and the later wins. At 3.5 the nearest
    // ones are 1.5 days off, so none is marked.
    void pointOnEnter()
    {
        const QVector<QPointF> points{{0, 1}, {1, 2}, {2, 3}, {5, 1}};
        QCOMPARE(historychart::pointOnEnter(points, 1.5), 2); // the last one less than a day away
        QCOMPARE(historychart::pointOnEnter(points, 0.2), 1);
        QCOMPARE(historychart::pointOnEnter(points, 3.5), -1);
        QCOMPARE(historychart::pointOnEnter({}, 1), -1);
    }

    // Unlike on entering, some point is found however far the pointer is. At 3.6 the distances 0.6
    // and 0.4 both count as 0 whole days, so the first point wins although the second is nearer.
    void pointOnMove()
    {
        const QVector<QPointF> points{{3, 1}, {4, 2}, {8, 3}};
        QCOMPARE(historychart::pointOnMove(points, -20), 0); // far left: the first point
        QCOMPARE(historychart::pointOnMove(points, 3.6), 0);  // first of the nearest in whole days
        QCOMPARE(historychart::pointOnMove(points, 5.5), 1);
        QCOMPARE(historychart::pointOnMove(points, 7.5), 2);
        QCOMPARE(historychart::pointOnMove({}, 1), -1);
    }

    // Centred means 500 - 120 / 2 = 440, and left of the pointer 500 - 120 = 380. Both borders, 4
    // and 26, still belong to the centred range.
    void tipSide_data()
    {
        QTest::addColumn<qreal>("x");
        QTest::addColumn<int>("left");

        // Pointer at 500, tip 120 wide.
        QTest::newRow("3.9: right of the pointer") << 3.9 << 500;
        QTest::newRow("4: centred") << 4.0 << 440;
        QTest::newRow("15: centred") << 15.0 << 440;
        QTest::newRow("26: centred") << 26.0 << 440;
        QTest::newRow("26.5: left of the pointer") << 26.5 << 380;
    }

    void tipSide()
    {
        QFETCH(qreal, x);
        QFETCH(int, left);
        QCOMPARE(historychart::tipLeft(500, 120, x), left);
        QCOMPARE(historychart::tipTop(300, 40), 240);
    }
};

QTEST_GUILESS_MAIN(TestHistoryChart)
#include "tst_historychart.moc"
