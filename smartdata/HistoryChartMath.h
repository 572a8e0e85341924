#pragma once

#include <QDate>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QVector>

// The arithmetic of the online-history chart, apart from the widgets: the
// count axis, the day positions on the date axis, the day the pointer marks
// and where the tip goes.
namespace historychart {

// Days on the date axis: the 30 days that end yesterday.
constexpr int kAxisDays = 30;

struct CountAxis
{
    qint64 step = 1;
    qint64 max = 0;   // top of the axis, a multiple of step above the maximum
    int ticks = 0;    // on the multiples of step from 0 to max
};

// The count axis for the history's maximum (-1: no reply read yet, drawn as
// for 10). The steps are 1, 11, 21, 31, ...: the smallest that leaves at most
// 10 steps below the maximum.
CountAxis countAxis(int maximum);

// Day 0 of the date axis for the chart drawn at `now`.
QDate axisStart(const QDate &today);

// The seven labels of the date axis: (position, "yy-MM-dd") at the days 0, 5,
// ..., 25 and 29.
QVector<QPair<int, QString>> dateLabels(const QDate &start);

// Position of a day of the history on the date axis: the days from start to
// the date; 0 for a text that is no "yyyy-MM-dd" date.
int dayPosition(const QDate &start, const QString &dateText);

// The point the pointer marks when it enters the chart at x: the last point
// less than one day away, or -1.
int pointOnEnter(const QVector<QPointF> &points, qreal x);
// The point the pointer marks while it moves: the first of the points nearest
// to x in whole days, or -1 when there are none.
int pointOnMove(const QVector<QPointF> &points, qreal x);

// Left edge of the tip for the pointer at cursorX and a marked day x: right of
// the pointer near the axis start, left of it near the end, centred between.
int tipLeft(int cursorX, int tipWidth, qreal x);
// Top edge: one and a half tip heights above the pointer.
int tipTop(int cursorY, int tipHeight);

} // namespace historychart
