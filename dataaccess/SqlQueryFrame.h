#pragma once

// The common steps of the SQL queries: result codes, reading a count, reading
// rows, the paged read of a large table, and the guard that turns a malformed
// reply into the result -1. Readers work on the reply buffer a sender handed
// back: a null buffer means no reply came.

#include "SqlStatement.h"

#include "connection/SqlPacket.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace platform {
class Event;
}

namespace sqlframe {

constexpr int kOk = 0;
constexpr int kServiceError = 1; // the service answered with a non-zero status
constexpr int kNoReply = -1;     // also: a refused statement, a malformed reply
constexpr quint32 kPageRows = 100;
// More rows than any cafe's table holds: a larger count is refused, never paged.
constexpr quint32 kMaxPagedRows = 100000;

using RowReader = std::function<void(SqlReply &reply)>;
using PageReader = std::function<int(quint32 page)>;

// select + "limit " + page * 100 + ",100".
SqlStatement PageStatement(const char *select, quint32 page);

// Null: -1. Status not 0: the error text into *errorText (unread when null), 1.
// Status 0: reads the row and column counts, then calls readRow once per row, 0.
int ReadRows(const QByteArray &reply, QString *errorText, const RowReader &readRow);

// Null: -1. Status not 0: as ReadRows, 1. Status 0: the row count, the column
// count and the first cell, in this order, the cell as a signed count; 0.
int ReadCount(const QByteArray &reply, int &count, QString *errorText);

// The form of a count that the caches read: one u32 cell per row, the last
// one counts (0 without rows). -1, 1 (error text unread) or 0.
int ReadLastCellCount(const QByteArray &reply, quint32 &count);

// A reply that carries no rows: -1, 1 (error text as ReadRows) or 0.
int ReadStatus(const QByteArray &reply, QString *errorText);

// ceil(count / 100) pages from 0; returns the result of the last page read (0
// when there is none). The read ends at a page that fails: without a reply (a
// negative result) or answered with an error status (1; a table that misses a
// page is no answer). The count is the service's word, not trusted: the read
// also ends after a page whose rows (as ReadRows read them on this thread) were
// fewer than 100, and when stop is set (looked at between pages). A count above
// kMaxPagedRows is refused with -1 and no page, logged once per operation.
int PagedRead(int count, const PageReader &readPage, const char *operation = nullptr,
              platform::Event *stop = nullptr);

// For a table that may outgrow kMaxPagedRows (a cafe's game tables): as
// PagedRead, but a count above maxRows is read as maxRows instead of refused,
// and stopped() is asked between pages.
int PagedReadUpTo(int count, quint64 maxRows, const PageReader &readPage,
                  const std::function<bool()> &stopped);

// False, logged once per operation, for a count above kMaxPagedRows.
bool CountIsSane(quint64 count, const char *operation);

// The same with count / 100 + 1 pages (the "limit n offset m" form, whose last
// page is empty when the count is a multiple of 100).
int PagedReadToEmptyPage(quint32 count, const PageReader &readPage, const char *operation,
                         platform::Event *stop = nullptr);

// Logs a reply that broke the reading rules, once per operation and cause.
void ReportMalformedReply(const char *operation, const std::exception &e);

// Runs an operation; a reply that breaks the reading rules ends it with `failed`.
template <typename F, typename R>
R GuardedOr(const char *operation, F &&f, R failed)
{
    try {
        return f();
    } catch (const std::exception &e) {
        ReportMalformedReply(operation, e);
        return failed;
    }
}

// The same for an operation with a result code: a malformed reply gives -1.
template <typename F>
int Guarded(const char *operation, F &&f)
{
    static_assert(std::is_same<decltype(f()), int>::value, "Guarded runs operations with a result code");
    return GuardedOr(operation, std::forward<F>(f), kNoReply);
}

} // namespace sqlframe
