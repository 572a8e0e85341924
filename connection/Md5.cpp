#include "Md5.h"

#include <QCryptographicHash>

#include <cstring>

unsigned char *Md5Digest(const unsigned char *data, int length, unsigned char digest[16])
{
    // A negative length would be read as a huge count of bytes.
    if (!data || !digest || length < 0)
        return nullptr;
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(reinterpret_cast<const char *>(data), length);
    const QByteArray result = hash.result();
    std::memcpy(digest, result.constData(), 16);
    return digest;
}
