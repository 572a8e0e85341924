#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <string>

// A serialized protobuf message behind the header: a u32 byte count n at 40 and the
// n bytes from 44; 44 + n bytes. Status 0 and version 256.
QByteArray BuildMessagePacket(quint32 command, quint32 flag, const char *message, std::size_t size);
QByteArray BuildMessagePacket(quint32 command, quint32 flag, const std::string &message);
QByteArray BuildMessagePacket(quint32 command, quint32 flag, const QByteArray &message);

// A request without a message: the bare 40-byte header.
QByteArray BuildBareRequest(quint32 command, quint32 flag = 1);

// The message bytes of a reply (count at 40, bytes from 44). Throws
// std::out_of_range("packageex out of range") when the count or the bytes it
// announces pass the packet's end (length field, never beyond the received bytes).
// The status is the caller's to check first: an error reply holds no message.
QByteArray ReadMessageBytes(const char *reply, std::size_t received);
QByteArray ReadMessageBytes(const QByteArray &reply);
