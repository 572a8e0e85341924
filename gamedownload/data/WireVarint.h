#pragma once

#include <QtGlobal>

// The longest varint the wire format has (a 64-bit value).
constexpr int kMaxVarintBytes = 10;

// A varint of the protobuf wire format at p, of at most maxBytes bytes, moving
// p past it; false when it is longer or the data ends inside it. For the
// readers that look at a message's fields in place without parsing it.
inline bool ReadWireVarint(const uchar *&p, const uchar *end, int maxBytes, quint64 &value)
{
    value = 0;
    for (int i = 0; i < maxBytes && p != end; ++i) {
        const uchar byte = *p++;
        value |= quint64(byte & 0x7f) << (7 * i);
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}
