#pragma once

#include "connection/SqlPacket.h" // SqlQuoted

#include <QString>
#include <QtGlobal>

// An SQL text for a service, built from fixed text, quoted outside values and
// integers. Every value that comes from outside (a machine name, a hardware text,
// a server name, a log text) goes in through quoted(): single quotes are doubled
// and a value holding a NUL refuses the whole statement, because the service
// reads the text only up to its first zero unit. Numbers go in only as integers.
// A statement longer than the request packet can carry is refused, never cut.
class SqlStatement
{
public:
    // 46 + 2n bytes must fit the 65536-byte request buffer.
    static constexpr int kMaxUnits = 32745;

    SqlStatement() = default;
    SqlStatement(const char *fixedText); // NOLINT: fixed statements convert implicitly
    explicit SqlStatement(const QString &fixedText);

    SqlStatement &text(const char *fixedText);
    // 'value' with each ' doubled; `what` names the value in the refusal text.
    SqlStatement &quoted(const QString &value, const char *what);
    SqlStatement &number(quint64 value);
    SqlStatement &number(qint64 value);
    SqlStatement &number(quint32 value) { return number(quint64(value)); }
    SqlStatement &number(int value) { return number(qint64(value)); }

    // False when a value was refused or the text is too long.
    bool ok() const;
    // Why the statement is refused; empty when it is not.
    QString error() const;
    const QString &toString() const { return m_text; }

private:
    QString m_text;
    QString m_refusal;
};
