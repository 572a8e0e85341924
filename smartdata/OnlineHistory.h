#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>

// One day of the online history, as the web statistics service reports it.
struct OnlinePoint
{
    QString date; // "yyyy-MM-dd" as the reply gives it; only the chart reads it as a date
    int num = 0;  // machines online that day

    bool operator==(const OnlinePoint &other) const { return date == other.date && num == other.num; }
    bool operator!=(const OnlinePoint &other) const { return !(*this == other); }
};

// The web statistics service's history of machines online per day.
namespace onlinehistory {

// A day's count above this is no count of one cafe's machines: the day is
// dropped rather than drawn.
constexpr int kMaxCount = 100000;

struct History
{
    QVector<OnlinePoint> points; // one per day of the window, in day order
    int maximum = 0;             // the largest "num" among the points
    // Why the reply could not be read (then there are no points); empty when
    // it was. Not part of what a history is equal to.
    QString problem;

    bool operator==(const History &other) const { return maximum == other.maximum && points == other.points; }
    bool operator!=(const History &other) const { return !(*this == other); }
};

// Reads a reply body into the days [windowStart, windowStart + windowDays):
// "date" and "num" are JSON strings holding arrays (their inner quotes maybe
// escaped once more), the numbers paired with the dates by position. Only
// points of the window are kept, one per day: of two points of one day the
// later in the reply wins. A date that is no "yyyy-MM-dd" date, or a count
// below 0 or above kMaxCount, drops its point; a reply without "num" gives
// every day 0. A body that is no JSON object, one without a "date" array, or
// one whose "num" is there but holds no array, is not read: it gives a
// problem and no points. However long the arrays, the result holds at most
// windowDays points.
History parse(const QByteArray &body, const QDate &windowStart, int windowDays);

// The request's form body: "id=" and the Base64 of the UTF-8 user id,
// percent-encoded as the form type requires ("+" would arrive as a blank).
QByteArray requestBody(const QString &userId);

} // namespace onlinehistory
