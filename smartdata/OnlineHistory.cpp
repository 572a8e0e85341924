#include "OnlineHistory.h"

#include "connection/Base64.h"
#include "connection/FormBody.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace onlinehistory {

namespace {

// A member whose value is a JSON string holding an array; anything else reads
// as no array.
QJsonArray innerArray(const QJsonObject &object, const QString &name)
{
    QString text = object.value(name).toString();
    text.remove(QLatin1Char('\\'));
    const QJsonDocument inner = QJsonDocument::fromJson(text.toUtf8());
    return inner.isArray() ? inner.array() : QJsonArray();
}

} // namespace

History parse(const QByteArray &body)
{
    History history;
    QString text = QString::fromUtf8(body.constData(), body.size());
    const int nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull() || !document.isObject())
        return history;
    const QJsonObject object = document.object();
    if (object.isEmpty())
        return history;

    if (object.contains(QLatin1String("date"))) {
        const QJsonArray dates = innerArray(object, QStringLiteral("date"));
        for (const QJsonValue &date : dates) {
            if (date.isString())
                history.points.append(OnlinePoint{date.toString(), 0});
        }
    }
    if (object.contains(QLatin1String("num"))) {
        const QJsonArray numbers = innerArray(object, QStringLiteral("num"));
        const int paired = qMin(numbers.size(), history.points.size());
        for (int j = 0; j < paired; ++j) {
            const QJsonValue number = numbers.at(j);
            if (!number.isDouble())
                continue;
            const int value = number.toInt(0); // a fraction reads as 0
            history.points[j].num = value;
            history.maximum = qMax(history.maximum, value);
        }
    }
    return history;
}

QByteArray requestBody(const QString &userId)
{
    return FormBody::encode({{QStringLiteral("id"), QString::fromLatin1(Base64Encode(userId.toUtf8()))}});
}

} // namespace onlinehistory
