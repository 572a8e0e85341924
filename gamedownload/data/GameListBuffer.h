#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <mutex>

// A copy of the central game list as the synchronisation last published it.
struct GameListCopy
{
    QByteArray bytes;       // the serialized list; empty when none was received
    QByteArray md5;         // its 16-byte digest
    quint64 generation = 0; // changes with every publication; 0: none yet
};

// The process-wide copy of the central game list: the only way the list passes
// from the synchronisation thread to the rest of the program. Only whole lists
// whose length and digest were checked are published, so a reader never sees a
// partial one. Publishing and copying each hold the lock for a moment only;
// copies share the bytes.
class GameListBuffer
{
public:
    static GameListBuffer &instance();

    GameListCopy copy() const;
    void publish(const QByteArray &bytes, const QByteArray &md5);
    void clearForTest();

private:
    mutable std::mutex m_lock;
    GameListCopy m_current;
    quint64 m_generation = 0;
};

// The list as published now (CopyGameListBuffer).
GameListCopy CopyGameListBuffer();

// The side buffer that one transfer fills. It never grows past the size given
// to reset(): append() takes at most what is still missing.
class GameListAssembly
{
public:
    void reset(quint32 size);
    // Copies at most n bytes and returns how many it took.
    quint32 append(const char *data, quint32 n);
    quint32 used() const { return m_used; }
    quint32 size() const { return quint32(m_bytes.size()); }
    quint32 missing() const { return size() - m_used; }
    bool complete() const { return m_used == size(); }
    const QByteArray &bytes() const { return m_bytes; }
    // Hands the bytes over and empties the buffer.
    QByteArray take();

private:
    QByteArray m_bytes;
    quint32 m_used = 0;
};
