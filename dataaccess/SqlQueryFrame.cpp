/*
 * Builds paged SELECT statements, reads replies into result codes and drives the paged reads. The
 * public paged functions turn a count into a number of pages and share one loop, which calls the
 * caller's page reader. That reader normally goes through ReadRows, which leaves its row count in
 * a thread-local variable, and the loop looks there to see whether the page was short. Page reader
 * and loop must therefore run on the same thread.
 */
#include "SqlQueryFrame.h"

#include "ReplyProblemLog.h"

#include "platform/Event.h"

#include <algorithm>

namespace sqlframe {

SqlStatement PageStatement(const char *select, quint32 page)
{
    SqlStatement statement(select);
    // Page 3 gives "limit 300,100"; the product is taken in 64 bits so that a high page number
    // cannot wrap.
    statement.text("limit ").number(quint64(page) * kPageRows).text(",100");
    return statement;
}

namespace {

// Marks a page whose reader never got a row count from ReadRows; such a page does not count as
// short.
constexpr quint32 kRowsUnknown = 0xFFFFFFFFu;

// The row count of the last status-0 reply that ReadRows read on this thread:
// how a paged read learns that a page came back short.
thread_local quint32 t_lastRows = kRowsUnknown;

int readPages(quint64 pages, const PageReader &readPage, const std::function<bool()> &stopped)
{
    int result = kOk;
    for (quint64 page = 0; page < pages; ++page) {
        // The first page is read even when stop is already set. A stopped read returns the last
        // page's kOk, so that result alone does not prove that all pages were read.
        if (page > 0 && stopped && stopped())
            break;
        // Without this reset, a page that bypasses ReadRows would be judged by the row count of an
        // earlier one.
        t_lastRows = kRowsUnknown;
        result = readPage(quint32(page));
        // A page answered with an error status leaves the table without its
        // rows: the read has failed, whatever the later pages would bring.
        if (result != kOk)
            break;
        if (t_lastRows != kRowsUnknown && t_lastRows < kPageRows)
            break;
    }
    return result;
}

int readPages(quint64 count, quint64 pages, const PageReader &readPage, const char *operation,
              platform::Event *stop)
{
    if (!CountIsSane(count, operation))
        return kNoReply;
    std::function<bool()> stopped;
    // The lambda holds the bare pointer, so the event must outlive the read.
    if (stop)
        stopped = [stop] { return stop->isSet(); };
    return readPages(pages, readPage, stopped);
}

// Status 0: true. Otherwise reads the error text when asked and gives false.
bool statusOk(const SqlReply &reply, QString *errorText)
{
    if (reply.ok())
        return true;
    if (errorText)
        *errorText = reply.errorText();
    return false;
}

} // namespace

int ReadRows(const QByteArray &reply, QString *errorText, const RowReader &readRow)
{
    if (reply.isNull())
        return kNoReply;
    SqlReply rows(reply);
    if (!statusOk(rows, errorText))
        return kServiceError;
    const quint32 count = rows.rowCount();
    // A page reader that calls ReadRows more than once is judged by the last call.
    t_lastRows = count;
    // The value is not needed, but the column count stands before the first cell and has to be
    // read past.
    rows.columnCount();
    for (quint32 i = 0; i < count; ++i)
        readRow(rows);
    return kOk;
}

int ReadCount(const QByteArray &reply, int &count, QString *errorText)
{
    if (reply.isNull())
        return kNoReply;
    SqlReply rows(reply);
    if (!statusOk(rows, errorText))
        return kServiceError;
    rows.rowCount();
    rows.columnCount();
    count = int(rows.readU32());
    return kOk;
}

int ReadLastCellCount(const QByteArray &reply, quint32 &count)
{
    quint32 last = 0;
    const int result = ReadRows(reply, nullptr, [&](SqlReply &row) { last = row.readU32(); });
    // On failure the caller's count stays as it was.
    if (result == kOk)
        count = last;
    return result;
}

int ReadStatus(const QByteArray &reply, QString *errorText)
{
    if (reply.isNull())
        return kNoReply;
    SqlReply status(reply);
    return statusOk(status, errorText) ? kOk : kServiceError;
}

bool CountIsSane(quint64 count, const char *operation)
{
    // 100000 rows pass, 100001 are refused.
    if (count <= kMaxPagedRows)
        return true;
    const QString what = QLatin1String(operation ? operation : "paged read");
    // The key leaves the number out, so a count that changes from pass to pass adds no further
    // lines.
    ReplyProblemLog::report(QStringLiteral("count:%1").arg(what),
                            QStringLiteral("%1: the service counts %2 rows, more than the %3 a table is read with; "
                                           "nothing read")
                                .arg(what)
                                .arg(count)
                                .arg(kMaxPagedRows));
    return false;
}

int PagedRead(int count, const PageReader &readPage, const char *operation, platform::Event *stop)
{
    if (count <= 0)
        return kOk;
    // Rounds up: 250 rows make 3 pages, 200 make 2. Widening before the addition keeps a count
    // near the int limit from overflowing.
    return readPages(quint64(count), (quint64(count) + kPageRows - 1) / kPageRows, readPage, operation, stop);
}

int PagedReadUpTo(int count, quint64 maxRows, const PageReader &readPage,
                  const std::function<bool()> &stopped)
{
    if (count <= 0)
        return kOk;
    // With maxRows 1000, a count of 5000 is read as 10 pages; a maxRows of 0 reads none and gives
    // kOk.
    const quint64 rows = std::min<quint64>(quint64(count), maxRows);
    return readPages((rows + kPageRows - 1) / kPageRows, readPage, stopped);
}

int PagedReadToEmptyPage(quint32 count, const PageReader &readPage, const char *operation, platform::Event *stop)
{
    // A count of 0 still reads one page, and 200 allows 3, the last one expected empty.
    return readPages(count, quint64(count) / kPageRows + 1, readPage, operation, stop);
}

void ReportMalformedReply(const char *operation, const std::exception &e)
{
    const QString what = QString::fromLocal8Bit(e.what());
    // The exception's text is part of the key, so a second cause in the same operation gets its
    // own line.
    ReplyProblemLog::report(QStringLiteral("malformed:%1:%2").arg(QLatin1String(operation), what),
                            QStringLiteral("%1: reply is malformed (%2)").arg(QLatin1String(operation), what));
}

} // namespace sqlframe
