#include "GameTableRead.h"

#include "GameMgrSql.h"
#include "SrcDataAccess.h"

#include "dataaccess/SqlQueryFrame.h"

#include <atomic>

using namespace sqlframe;

namespace {

// Serials of all tables from one count: a map built from one table is never
// taken for one built from another.
std::atomic<quint64> g_reads{0};

} // namespace

int GameTableRead::read(const QString *server, const StopCheck &stopped)
{
    const auto send = [server](const SqlStatement &statement) {
        return server ? SendGameMgrSqlTo(*server, statement) : SendGameMgrSql(statement);
    };
    const char *pageOperation = server ? "loadServerGamePage" : "loadLocalGamePage";
    ReplyPass pass(m_digests);
    QVector<localgames::Row> rows;
    const auto readPage = [&](quint32 page) {
        return pass.read(send(localgames::PageStatement(page)), nullptr, [&](const QByteArray &reply) {
            return Guarded(pageOperation, [&] {
                return ReadRows(reply, nullptr,
                                [&](SqlReply &row) { rows.append(localgames::ReadRow(row)); });
            });
        });
    };
    const int result = Guarded("tGameList count", [&] {
        const QByteArray countReply = send(SqlStatement(localgames::kCountStatement));
        pass.note(countReply);
        int count = 0;
        const int counted = ReadCount(countReply, count, nullptr);
        if (counted == kNoReply)
            return kNoReply;
        // A count answered with an error status reads as none.
        if (counted == kServiceError || count <= 0)
            return counted == kServiceError ? 0 : count;
        return PagedReadUpTo(count, SrcDataAccess::kMaxGameRows, readPage, stopped);
    });
    pass.finish();
    if (pass.repeated())
        return result;
    m_rows = std::move(rows);
    m_serial = ++g_reads;
    // A failed read is no reference: the next one reads every reply.
    m_digests = result >= 0 ? pass.digests() : ReplyDigests();
    return result;
}
