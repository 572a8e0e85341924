#pragma once

#include "PacketReader.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// SQL text for a service to run against its own database: header with command 0x102,
// a u32 unit count n at 40, the n UTF-16 units and a zero unit; 46 + 2n bytes.
QByteArray BuildSqlRequest(const QString &statement);

// Reads the reply to an SQL request. Status 0: row count at 40, column count at 44 and
// the cells from 48, which the caller walks in the statement's column order with
// readText() and readU32(). Any other status: an error text at 40.
// Every read throws std::out_of_range as PacketReader does.
class SqlReply
{
public:
    // Keeps a (shared) copy of the bytes; throws when the header's status is not there.
    explicit SqlReply(const QByteArray &reply);
    // Copies the received bytes (at most up to the header's length field).
    SqlReply(const char *data, std::size_t received);

    quint32 status() const { return m_status; }
    bool ok() const { return m_status == 0; }

    // The error text of a reply whose status is not 0 (260-unit destination).
    QString errorText() const;

    quint32 rowCount() const;
    quint32 columnCount() const;

    // Cells in row order, then column order.
    QString readText(std::size_t limit = PacketReader::kTextLimit);
    quint32 readU32();

    std::size_t cursor() const { return m_cells.cursor(); }

private:
    PacketReader readerAt(std::size_t offset) const;

    QByteArray m_bytes;
    quint32 m_status = 0;
    PacketReader m_cells;
};

// "'" + value with single quotes doubled + "'": the one quoting rule for a value
// from outside inside SQL text. Callers refuse values holding a NUL first (the
// service reads the text only up to its first zero unit).
QString SqlQuoted(const QString &value);
