#pragma once

#include <QByteArray>
#include <QJsonDocument>

// The web services' replies as JSON.
namespace webjson {

// The part of a body that is read: up to its first NUL. Shares the body's bytes.
QByteArray text(const QByteArray &body);

// The body's text as a JSON document. Bytes that are no UTF-8 are read as
// their decoding gives them (U+FFFD) rather than failing the reply, as the
// services' replies were always read; only such a text is decoded and encoded
// again, a valid one is read as it came.
QJsonDocument read(const QByteArray &body, QJsonParseError *error);

} // namespace webjson
