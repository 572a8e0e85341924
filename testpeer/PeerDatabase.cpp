/*
 * Runs SQL scripts on a SQLite database and turns the last result set into a reply body or a list
 * of rows. The public calls share one path: take the mutex, run the script statement by statement,
 * then use the collected table. Each column gets one wire kind, number or text, so that cells in a
 * column are encoded alike whatever a row holds. A failed open is remembered and reported by each
 * later call.
 */
#include "PeerDatabase.h"

#include "WireFormat.h"

#include <sqlite3.h>

namespace testpeer {

namespace {

enum class CellKind { Number, Text, Undecided };

// Declared types with integer, real or numeric affinity travel as u32, the rest as text;
// expressions (no declared type) by their values.
CellKind kindOfDeclaredType(const char *declType)
{
    if (!declType || !*declType)
        return CellKind::Undecided;
    const QByteArray t = QByteArray(declType).toUpper();
    // INT is tested first, as in SQLite's affinity rules, so it wins over the text names.
    // VARCHAR(20) becomes text; REAL and DATETIME fall through to number.
    if (t.contains("INT"))
        return CellKind::Number;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT") || t.contains("BLOB"))
        return CellKind::Text;
    return CellKind::Number;
}

std::uint32_t numberOf(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::LongLong: return std::uint32_t(v.toLongLong());
    case QMetaType::Double: return std::uint32_t(qint64(v.toDouble()));
    case QMetaType::QString: return std::uint32_t(v.toString().trimmed().toLongLong());
    default: return 0;
    }
}

QString textOf(const QVariant &v)
{
    switch (v.userType()) {
    case QMetaType::LongLong: return QString::number(v.toLongLong());
    case QMetaType::Double: return QString::number(v.toDouble());
    case QMetaType::QString: return v.toString();
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return QString();
    }
}

QVariant cellValue(sqlite3_stmt *st, int column)
{
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, column)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, column));
    case SQLITE_TEXT: {
        // The text is fetched before its byte count, the order SQLite asks for. Both this and the
        // blob are copied, since SQLite's pointers do not outlive the next step.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(st, column)));
    }
    case SQLITE_BLOB: {
        const auto *blob = static_cast<const char *>(sqlite3_column_blob(st, column));
        return QVariant(QByteArray(blob, sqlite3_column_bytes(st, column)));
    }
    default: return QVariant();
    }
}

} // namespace

struct PeerDatabase::Table {
    QVector<CellKind> kinds;
    QVector<QVariantList> rows;
};

PeerDatabase::PeerDatabase(const QString &path)
{
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        m_openError = QStringLiteral("cannot open database %1: %2")
                          .arg(path, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                          : QString::fromUtf8(sqlite3_errstr(rc)));
        // SQLite can hand out a handle even when opening fails, so it is closed here. The null
        // handle makes run() report the saved error.
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

PeerDatabase::~PeerDatabase()
{
    sqlite3_close(m_db);
}

bool PeerDatabase::run(const QString &sql, Table *table, QString *error)
{
    if (!m_db) {
        if (error)
            *error = m_openError;
        return false;
    }
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = utf8.constData();
    const char *end = tail + utf8.size();
    *table = Table();
    // Statements run one after another with no transaction around them, so those before a failing
    // one keep their effect unless the script opens its own.
    while (tail < end) {
        sqlite3_stmt *st = nullptr;
        const char *next = nullptr;
        if (sqlite3_prepare_v2(m_db, tail, int(end - tail), &st, &next) != SQLITE_OK) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_finalize(st);
            return false;
        }
        // Guards against looping forever if the parser consumes nothing.
        const bool moved = next > tail;
        tail = next;
        if (!st) {
            if (!moved)
                break;
            continue; // only whitespace or a comment
        }
        Table t;
        const int columns = sqlite3_column_count(st);
        for (int c = 0; c < columns; ++c)
            t.kinds.append(kindOfDeclaredType(sqlite3_column_decltype(st, c)));
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row.append(cellValue(st, c));
            t.rows.append(row);
        }
        if (rc != SQLITE_DONE) {
            if (error)
                *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_finalize(st);
            return false;
        }
        sqlite3_finalize(st);
        // Only a statement with columns replaces the result, even if it has no rows. "select ...;
        // insert ..." therefore still returns the select's rows.
        if (columns > 0)
            *table = t;
        if (!moved)
            break;
    }
    // Columns without a declared type: the first value that is not null decides.
    for (int c = 0; c < table->kinds.size(); ++c) {
        if (table->kinds[c] != CellKind::Undecided)
            continue;
        // Number stands if the column has no rows or only nulls. Otherwise count(*) yields a
        // number, while max(gname) over texts yields text.
        table->kinds[c] = CellKind::Number;
        for (const QVariantList &row : qAsConst(table->rows)) {
            const QVariant &v = row[c];
            if (v.isNull())
                continue;
            const bool text = v.userType() == QMetaType::QString || v.userType() == QMetaType::QByteArray;
            table->kinds[c] = text ? CellKind::Text : CellKind::Number;
            break;
        }
    }
    return true;
}

bool PeerDatabase::replyBody(const QString &sql, QByteArray *body, QString *error)
{
    // Held for the whole script, so scripts from different threads do not interleave and the error
    // text belongs to the statement that failed.
    std::lock_guard<std::mutex> lock(m_mutex);
    Table table;
    if (!run(sql, &table, error))
        return false;
    body->clear();
    // Row count, column count, then the cells row by row. One row with 7 and "ab" starts with 1
    // and 2, then the number and the text. On failure the body is left as it was.
    wire::appendU32(*body, std::uint32_t(table.rows.size()));
    wire::appendU32(*body, std::uint32_t(table.kinds.size()));
    for (const QVariantList &row : qAsConst(table.rows)) {
        for (int c = 0; c < row.size(); ++c) {
            if (table.kinds[c] == CellKind::Number)
                wire::appendU32(*body, numberOf(row[c]));
            else
                wire::appendText(*body, textOf(row[c]));
        }
    }
    return true;
}

bool PeerDatabase::exec(const QString &sql, QString *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Table table;
    return run(sql, &table, error);
}

QVector<QVariantList> PeerDatabase::query(const QString &sql, QString *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Table table;
    // An empty list means either no rows or a failure; the error string tells them apart.
    if (!run(sql, &table, error))
        return {};
    return table.rows;
}

} // namespace testpeer
