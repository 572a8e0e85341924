#include "SqlQueryFrame.h"

#include "ReplyProblemLog.h"

namespace sqlframe {

SqlStatement PageStatement(const char *select, quint32 page)
{
    SqlStatement statement(select);
    statement.text("limit ").number(quint64(page) * kPageRows).text(",100");
    return statement;
}

namespace {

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

int PagedRead(int count, const PageReader &readPage)
{
    if (count <= 0)
        return kOk;
    const quint32 pages = quint32((qint64(count) + kPageRows - 1) / kPageRows);
    int result = kOk;
    for (quint32 page = 0; page < pages; ++page) {
        result = readPage(page);
        if (result < 0)
            break;
    }
    return result;
}

void ReportMalformedReply(const char *operation, const std::exception &e)
{
    const QString what = QString::fromLocal8Bit(e.what());
    ReplyProblemLog::report(QStringLiteral("malformed:%1:%2").arg(QLatin1String(operation), what),
                            QStringLiteral("%1: reply is malformed (%2)").arg(QLatin1String(operation), what));
}

} // namespace sqlframe
