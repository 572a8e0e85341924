/*
 * Hands the work to Qt's encoder; empty input gives empty output.
 */
#include "Base64.h"

QByteArray Base64Encode(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64Encoding);
}
