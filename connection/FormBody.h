#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace FormBody {

// "k1=v1&k2=v2" as application/x-www-form-urlencoded: the UTF-8 bytes of every
// key and value percent-encoded, only unreserved characters (A-Z a-z 0-9 - . _ ~)
// kept, so a "+" of Base64 or a blank of a CPU name arrives unchanged.
QByteArray encode(const QList<QPair<QString, QString>> &fields);

} // namespace FormBody
