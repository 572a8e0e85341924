#pragma once

#include "LocalGameRows.h"

#include "dataaccess/ReplyPass.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

// One server's tGameList as rows, kept with the digests of the replies they
// were read from. A read whose replies all repeat those of the last good read
// reads no row: its rows stay, and so does serial(), which tells the refresh
// that the maps it built from them still hold. Used by one thread.
class GameTableRead
{
public:
    using StopCheck = std::function<bool()>;

    // Reads the table of the server (null: the console, by the socket table's
    // name for it) in pages of 100 up to SrcDataAccess::kMaxGameRows, ending at
    // a short page, a failed one and the stop. Returns as
    // SrcDataAccess::loadLocalGames: 0, 1 for a count or a page answered with an
    // error status, -1 without a reply (or the count when it is below 0). A read
    // that fails leaves rows() and serial() as the last good read left them.
    int read(const QString *server, const StopCheck &stopped = StopCheck());

    const QVector<localgames::Row> &rows() const { return m_rows; }
    // Changes whenever rows() may have; no two reads of any tables share one.
    quint64 serial() const { return m_serial; }

private:
    ReplyDigests m_digests; // of the last read that did not fail; empty: none
    QVector<localgames::Row> m_rows;
    quint64 m_serial = 0;
};
