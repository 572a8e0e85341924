#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>

// A cursor over one received packet that tests every read against the packet's end.
// The end is the header's length field, but never beyond the bytes that arrived.
// A read past the end throws std::out_of_range("packageex out of range"); a text
// longer than its destination throws std::out_of_range("package out of range").
// A failing read copies nothing and leaves the cursor where it was.
class PacketReader
{
public:
    // Fixed text destinations, in UTF-16 units with the terminator.
    static constexpr std::size_t kTextLimit = 260;        // text cell, error text
    static constexpr std::size_t kOptionValueLimit = 1040;
    static constexpr std::size_t kServerNameLimit = 64;
    static constexpr std::size_t kMacLimit = 18;

    static constexpr std::size_t kRowsOffset = 48;
    static constexpr std::size_t kErrorTextOffset = 40;

    // lengthField: the header's length; received: the bytes really present at data.
    PacketReader(const char *data, quint64 lengthField, std::size_t received, std::size_t cursor);

    // Takes the length field from offset 4 of the packet (none when fewer than 8 bytes arrived).
    static PacketReader forPacket(const char *data, std::size_t received, std::size_t cursor);

    // Stores the value in out and returns it.
    quint32 ReadU32(quint32 &out);
    quint32 ReadU32();

    // Copies m UTF-16 units.
    PacketReader &ReadWChars(char16_t *dest, quint64 m);

    // A u32 count n, then n + 1 units (terminator included) into dest of limit units.
    PacketReader &ReadString(char16_t *dest, std::size_t limit = kTextLimit);

    // ReadString as a QString: the units before the first zero.
    PacketReader &ReadText(QString &out, std::size_t limit = kTextLimit);
    QString ReadText(std::size_t limit = kTextLimit);

    std::size_t cursor() const { return m_cursor; }
    void setCursor(std::size_t cursor) { m_cursor = cursor; }
    std::size_t end() const { return m_end; }
    std::size_t remaining() const { return m_cursor < m_end ? m_end - m_cursor : 0; }

private:
    // Throws "packageex out of range" unless bytes are left after offset.
    void need(std::size_t offset, quint64 bytes) const;
    quint32 peekU32(std::size_t offset) const;
    std::size_t checkedText(std::size_t limit) const;   // validates count and units; returns n

    const char *m_data;
    std::size_t m_end;
    std::size_t m_cursor;
};
