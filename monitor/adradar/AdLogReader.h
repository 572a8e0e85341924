#pragma once

#include "dataaccess/AdRadarLogRecord.h"

#include <QVector>

#include <functional>

// Reads the whole ad log as a count and then pages of 100 ("limit 100n,100").
// A page whose reply is larger than the 65536-byte reply buffer (100 rows of
// long texts reach about 160 KB) is read again in halves, down to single rows,
// so that long texts cannot make the log unreadable; only that page is split,
// the next page and the next read ask for 100 rows again. Indexes count from 0
// across the whole result, as the data access numbers them.
class AdLogReader
{
public:
    static constexpr int kPageRows = 100;
    // How long a read waits for the service's link to come back after an
    // oversized reply made the socket table drop it.
    static constexpr int kLinkWaitMs = 3500;
    static constexpr int kLinkRetryMs = 50;

    // Waits up to ms; true when the read is to stop.
    using Pause = std::function<bool(int ms)>;

    explicit AdLogReader(Pause pause);

    // 0 with the whole log in records, or -1 (no reply, a failed page, a
    // reply that breaks the reading rules, or a stop); records is then partial.
    int read(QVector<AdRadarLogRecord> &records);

private:
    enum class Piece { Full, Short, Failed };

    // One range, split in halves while its reply comes back oversized.
    Piece readPiece(QVector<AdRadarLogRecord> &records, int first, int rows, bool &afterOversize);
    // One range; after an oversized reply retries while the link is down.
    int readRange(QVector<AdRadarLogRecord> &records, int first, int rows, bool afterOversize, bool &oversize);

    Pause m_pause;
};
