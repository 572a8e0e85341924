/*
 * Joins the fields in list order, encoding each key and value first, so an "&" inside a value
 * becomes %26 and cannot end its field.
 */
#include "FormBody.h"

#include <QUrl>

namespace FormBody {

QByteArray encode(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const QPair<QString, QString> &field : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(field.first);
        body += '=';
        body += QUrl::toPercentEncoding(field.second);
    }
    return body;
}

} // namespace FormBody
