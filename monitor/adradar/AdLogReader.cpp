#include "AdLogReader.h"

#include "dataaccess/AdRadarLog.h"
#include "dataaccess/SqlQueryFrame.h"

#include "connection/LNetWork.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr int kReplyHeaderBytes = 48; // header, row count, column count

} // namespace

AdLogReader::AdLogReader(Pause pause)
    : m_pause(std::move(pause))
{
}

int AdLogReader::rowsFitting(int largestRowBytes)
{
    if (largestRowBytes <= 0)
        return kPageRows;
    const int fit = (LNetWork::kReplyCapacity - kReplyHeaderBytes) / largestRowBytes;
    return std::max(1, std::min(kPageRows, fit));
}

int AdLogReader::read(QVector<AdRadarLogRecord> &records)
{
    int count = 0;
    if (QueryAdRadarLogCount(count) != 0)
        return -1;
    // The count is the service's word: one that no log reaches is refused, and
    // the read ends at a range that comes back short.
    if (!sqlframe::CountIsSane(quint64(std::max(count, 0)), "AdLogReader::read"))
        return -1;
    int rows = m_pageRows;
    bool afterOversize = false;
    for (int first = 0; first < count;) {
        if (m_pause(0))
            return -1;
        bool oversize = false;
        const int before = records.size();
        const int result = readRange(records, first, rows, afterOversize, oversize);
        afterOversize = oversize;
        if (result == 0) {
            first += rows;
            if (records.size() - before < rows)
                break;
            continue;
        }
        if (!oversize || rows == 1)
            return -1;
        rows /= 2;
    }
    int largest = 0;
    for (const AdRadarLogRecord &record : qAsConst(records))
        largest = std::max(largest, adradarlog::ReplyBytes(record));
    m_pageRows = rowsFitting(largest);
    return 0;
}

int AdLogReader::readRange(QVector<AdRadarLogRecord> &records, int first, int rows, bool afterOversize,
                           bool &oversize)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int before = records.size();
        const int result = QueryAdRadarLogRange(records, first, rows, &oversize);
        if (result == 0)
            return 0;
        records.resize(before);
        // The socket table drops a link whose reply overflowed and rebuilds it
        // in the background; until then a request fails at once.
        if (oversize || !afterOversize || waited.elapsed() >= kLinkWaitMs || m_pause(kLinkRetryMs))
            return result;
    }
}
