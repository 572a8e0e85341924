#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// One day of the online history, as the web statistics service reports it.
struct OnlinePoint
{
    QString date; // "yyyy-MM-dd" as the reply gives it; only the chart reads it as a date
    int num = 0;  // machines online that day
};

// The web statistics service's history of machines online per day.
namespace onlinehistory {

struct History
{
    QVector<OnlinePoint> points; // in the order of the reply's "date" array
    int maximum = 0;             // the largest "num" that pairs with a date
};

// Reads a reply body. "date" and "num" are JSON strings holding arrays (their
// inner quotes escaped once more); every backslash is dropped before the arrays
// are read. A body that is no JSON object, or an empty one, gives no points.
History parse(const QByteArray &body);

// The request's form body: "id=" and the Base64 of the UTF-8 user id,
// percent-encoded as the form type requires ("+" would arrive as a blank).
QByteArray requestBody(const QString &userId);

} // namespace onlinehistory
