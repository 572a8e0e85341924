#include "GameListBuffer.h"

#include <algorithm>
#include <cstring>

GameListBuffer &GameListBuffer::instance()
{
    static GameListBuffer buffer;
    return buffer;
}

GameListCopy GameListBuffer::copy() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_current;
}

void GameListBuffer::publish(const QByteArray &bytes, const QByteArray &md5)
{
    GameListCopy next;
    next.bytes = bytes;
    next.md5 = md5;
    std::lock_guard<std::mutex> lock(m_lock);
    next.generation = ++m_generation;
    std::swap(m_current, next);
    // The old list goes when `next` does; a reader's copy keeps its bytes alive.
}

void GameListBuffer::clearForTest()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_current = GameListCopy();
}

GameListCopy CopyGameListBuffer()
{
    return GameListBuffer::instance().copy();
}

void GameListAssembly::reset(quint32 size)
{
    // Every byte is written before the list is taken: no need to clear megabytes first.
    m_bytes = QByteArray(int(size), Qt::Uninitialized);
    m_used = 0;
}

quint32 GameListAssembly::append(const char *data, quint32 n)
{
    const quint32 taken = std::min(n, missing());
    if (taken != 0)
        std::memcpy(m_bytes.data() + m_used, data, taken);
    m_used += taken;
    return taken;
}

QByteArray GameListAssembly::take()
{
    QByteArray bytes;
    bytes.swap(m_bytes);
    m_used = 0;
    return bytes;
}
