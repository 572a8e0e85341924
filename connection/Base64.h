#pragma once

#include <QByteArray>

// Standard Base64 (RFC 4648): "+" and "/", "=" fill, no line breaks.
QByteArray Base64Encode(const QByteArray &bytes);
