#include "AdLogReader.h"

#include "dataaccess/AdRadarLog.h"
#include "dataaccess/SqlQueryFrame.h"

#include <QElapsedTimer>

#include <algorithm>

AdLogReader::AdLogReader(Pause pause)
    : m_pause(std::move(pause))
{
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
    bool afterOversize = false;
    for (int first = 0; first < count; first += kPageRows) {
        const Piece piece = readPiece(records, first, kPageRows, afterOversize);
        if (piece == Piece::Failed)
            return -1;
        if (piece == Piece::Short)
            break;
    }
    return 0;
}

AdLogReader::Piece AdLogReader::readPiece(QVector<AdRadarLogRecord> &records, int first, int rows,
                                          bool &afterOversize)
{
    if (m_pause(0))
        return Piece::Failed;
    bool oversize = false;
    const int before = records.size();
    const int result = readRange(records, first, rows, afterOversize, oversize);
    afterOversize = oversize;
    if (result == 0)
        return records.size() - before < rows ? Piece::Short : Piece::Full;
    if (!oversize || rows == 1)
        return Piece::Failed;
    const int half = rows / 2;
    const Piece head = readPiece(records, first, half, afterOversize);
    if (head != Piece::Full)
        return head;
    return readPiece(records, first + half, rows - half, afterOversize);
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
