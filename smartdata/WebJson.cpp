/*
 * Parses a reply body as JSON up to its first NUL, with a second try on re-encoded text if the
 * parser finds illegal UTF-8.
 */
#include "WebJson.h"

#include <QString>

namespace webjson {

QByteArray text(const QByteArray &body)
{
    const int nul = body.indexOf('\0');
    // The result points into body's memory, so body must outlive it.
    return QByteArray::fromRawData(body.constData(), nul >= 0 ? nul : body.size());
}

QJsonDocument read(const QByteArray &body, QJsonParseError *error)
{
    const QByteArray utf8 = text(body);
    QJsonDocument document = QJsonDocument::fromJson(utf8, error);
    // error is read here, so it must not be null.
    if (error->error == QJsonParseError::IllegalUTF8String)
        document = QJsonDocument::fromJson(QString::fromUtf8(utf8).toUtf8(), error);
    return document;
}

} // namespace webjson
