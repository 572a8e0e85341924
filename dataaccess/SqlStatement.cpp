/*
 * Each call appends to one growing text and notes a refusal without stopping, so pieces can be
 * chained freely and ok() or error() asked once, after the last piece and before toString() is
 * used.
 */
#include "SqlStatement.h"

SqlStatement::SqlStatement(const char *fixedText)
    : m_text(QString::fromLatin1(fixedText))
{
}

SqlStatement::SqlStatement(const QString &fixedText)
    : m_text(fixedText)
{
    if (m_text.contains(QChar(0)))
        m_refusal = QStringLiteral("statement holds a NUL character");
}

SqlStatement &SqlStatement::text(const char *fixedText)
{
    m_text += QLatin1String(fixedText);
    return *this;
}

SqlStatement &SqlStatement::quoted(const QString &value, const char *what)
{
    // The first refusal is kept, and the value is appended regardless, so toString() returns text
    // even for a refused statement.
    if (value.contains(QChar(0)) && m_refusal.isEmpty())
        m_refusal = QStringLiteral("%1 holds a NUL character").arg(QLatin1String(what));
    m_text += SqlQuoted(value);
    return *this;
}

SqlStatement &SqlStatement::number(quint64 value)
{
    m_text += QString::number(value);
    return *this;
}

SqlStatement &SqlStatement::number(qint64 value)
{
    m_text += QString::number(value);
    return *this;
}

bool SqlStatement::ok() const
{
    return error().isEmpty();
}

QString SqlStatement::error() const
{
    // A NUL refusal is reported ahead of the length.
    if (!m_refusal.isEmpty())
        return m_refusal;
    if (m_text.size() > kMaxUnits)
        return QStringLiteral("statement of %1 units is longer than the %2 a request can carry")
            .arg(m_text.size())
            .arg(kMaxUnits);
    return QString();
}
