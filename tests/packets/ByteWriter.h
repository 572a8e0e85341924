#pragma once

// Writes wire bytes by hand, independently of the packet code under test.

#include <QByteArray>
#include <QString>

#include <cstring>
#include <memory>

class ByteWriter
{
public:
    ByteWriter &u16(quint16 v)
    {
        m_bytes.append(char(v & 0xFF));
        m_bytes.append(char(v >> 8));
        return *this;
    }
    ByteWriter &u32(quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    // "btr.", length (patched by bytes()), command, flag, version 256, status, 16 zero bytes.
    ByteWriter &header(quint32 command, quint32 status = 0, quint32 flag = 1)
    {
        m_bytes.append("btr.", 4);
        u32(0).u32(command).u32(flag).u32(256).u32(status);
        m_bytes.append(QByteArray(16, '\0'));
        return *this;
    }
    // Count n, the n units and a zero unit.
    ByteWriter &text(const QString &s)
    {
        u32(quint32(s.size()));
        for (QChar c : s)
            u16(c.unicode());
        return u16(0);
    }
    // A count followed by count + 1 units 'x' (the last one zero).
    ByteWriter &longText(quint32 count)
    {
        u32(count);
        for (quint32 i = 0; i < count; ++i)
            u16('x');
        return u16(0);
    }
    // The bytes with the length field set to their size (or to lengthField when >= 0).
    QByteArray bytes(qint64 lengthField = -1) const
    {
        QByteArray out = m_bytes;
        if (out.size() >= 8) {
            const quint32 len = lengthField >= 0 ? quint32(lengthField) : quint32(out.size());
            for (int i = 0; i < 4; ++i)
                out[4 + i] = char((len >> (8 * i)) & 0xFF);
        }
        return out;
    }

private:
    QByteArray m_bytes;
};

// A heap copy of exactly n bytes, so that AddressSanitizer catches any read past them.
inline std::unique_ptr<char[]> exactCopy(const QByteArray &bytes, int n)
{
    std::unique_ptr<char[]> copy(new char[size_t(n)]);
    if (n > 0)
        std::memcpy(copy.get(), bytes.constData(), size_t(n));
    return copy;
}
