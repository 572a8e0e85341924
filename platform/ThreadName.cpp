#include "ThreadName.h"

#include <pthread.h>

namespace platform {

QByteArray threadNameBytes(const QString &name)
{
    QByteArray bytes = name.toUtf8();
    if (bytes.size() <= kThreadNameBytes)
        return bytes;
    int end = kThreadNameBytes;
    // Back up over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (quint8(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

QString threadName(const QString &name)
{
    return QString::fromUtf8(threadNameBytes(name));
}

void setCurrentThreadName(const QString &name)
{
    pthread_setname_np(pthread_self(), threadNameBytes(name).constData());
}

} // namespace platform
