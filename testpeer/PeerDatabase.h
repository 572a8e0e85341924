#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVector>

#include <mutex>

struct sqlite3;

namespace testpeer {

// One service's database on one peer. Safe to use from several threads: one
// statement text runs at a time.
class PeerDatabase
{
public:
    // path ":memory:" keeps it in memory.
    explicit PeerDatabase(const QString &path);
    ~PeerDatabase();
    PeerDatabase(const PeerDatabase &) = delete;
    PeerDatabase &operator=(const PeerDatabase &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    QString openError() const { return m_openError; }

    // Runs every statement of the text; the body of the SQL reply is the rows of
    // the last statement that has result columns: u32 rows, u32 columns, cells.
    // Statements without result columns give 0 rows and 0 columns.
    bool replyBody(const QString &sql, QByteArray *body, QString *error);

    bool exec(const QString &sql, QString *error = nullptr);
    // Rows of the last statement with columns; cells as SQLite holds them
    // (qlonglong, double, QString, QByteArray, or null).
    QVector<QVariantList> query(const QString &sql, QString *error = nullptr);

private:
    struct Table;
    bool run(const QString &sql, Table *table, QString *error);

    sqlite3 *m_db = nullptr;
    QString m_openError;
    std::mutex m_mutex;
};

} // namespace testpeer
