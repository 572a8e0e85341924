#include "OnlineHistory.h"

#include "WebJson.h"

#include "connection/Base64.h"
#include "connection/FormBody.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace onlinehistory {

namespace {

// The text of a JSON string holding an array, read as an array; false for
// anything else. The array's quotes may be escaped once more: then the text
// is first read as the inside of a JSON string, so that escapes such as \u0000
// keep their meaning instead of losing their backslash. Each step lets go of
// what it no longer needs: the text can be megabytes long.
bool innerArray(QString text, QJsonArray *array)
{
    QByteArray utf8 = text.toUtf8();
    text = QString();
    QJsonDocument inner = QJsonDocument::fromJson(utf8);
    if (!inner.isArray()) {
        utf8 = QJsonDocument::fromJson("[\"" + utf8 + "\"]").array().at(0).toString().toUtf8();
        inner = QJsonDocument::fromJson(utf8);
    }
    if (!inner.isArray())
        return false;
    *array = inner.array();
    return true;
}

History refused(const QString &problem)
{
    History history;
    history.problem = problem;
    return history;
}

int digits(const QString &text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// "yyyy-MM-dd", read by hand: a reply may hold a great many dates.
QDate dayOf(const QString &text)
{
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return QDate();
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return QDate();
    return QDate(year, month, day); // invalid for a day the calendar lacks
}

} // namespace

History parse(const QByteArray &body, const QDate &windowStart, int windowDays)
{
    History history;
    QJsonParseError error;
    QJsonDocument document = webjson::read(body, &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return refused(
            QStringLiteral("unreadable JSON, %1 at byte %2").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        return refused(QStringLiteral("no JSON object"));
    QString dateText;
    QString numText;
    bool hasNum = false;
    {
        const QJsonObject object = document.object();
        if (!object.contains(QLatin1String("date")))
            return refused(QStringLiteral("no \"date\" member"));
        dateText = object.value(QLatin1String("date")).toString();
        hasNum = object.contains(QLatin1String("num"));
        numText = object.value(QLatin1String("num")).toString();
    }
    document = QJsonDocument();
    QJsonArray dates;
    if (!innerArray(std::move(dateText), &dates))
        return refused(QStringLiteral("\"date\" holds no array"));
    QJsonArray numbers;
    if (hasNum && !innerArray(std::move(numText), &numbers))
        return refused(QStringLiteral("\"num\" holds no array"));
    if (windowDays <= 0)
        return history;
    QVector<OnlinePoint> days(windowDays);
    QVector<bool> taken(windowDays, false);
    int position = 0; // among the dates that are strings: the position of the date's number
    for (const QJsonValue &date : dates) {
        if (!date.isString())
            continue; // shifts the later numbers one point earlier
        const QJsonValue number = numbers.at(position++);
        const QString shown = date.toString();
        const QDate day = dayOf(shown);
        const qint64 offset = day.isValid() ? windowStart.daysTo(day) : -1;
        if (offset < 0 || offset >= windowDays)
            continue;
        int num = 0; // not a number: the day stays at 0
        if (number.isDouble()) {
            const double value = number.toDouble();
            if (value < 0 || value > kMaxCount)
                continue;
            num = value == std::floor(value) ? int(value) : 0; // a fraction reads as 0
        }
        days[int(offset)] = OnlinePoint{shown, num};
        taken[int(offset)] = true;
    }
    for (int i = 0; i < windowDays; ++i) {
        if (!taken[i])
            continue;
        history.points.append(days[i]);
        history.maximum = qMax(history.maximum, days[i].num);
    }
    return history;
}

QByteArray requestBody(const QString &userId)
{
    return FormBody::encode({{QStringLiteral("id"), QString::fromLatin1(Base64Encode(userId.toUtf8()))}});
}

} // namespace onlinehistory
