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
        // A count answered with an error status is a failed read, not an empty
        // table: every game would show as not downloaded and never clicked.
        const int counted = ReadCount(countReply, count, nullptr);
        if (counted != kOk || count <= 0)
            return counted != kOk ? counted : count;
        return PagedReadUpTo(count, SrcDataAccess::kMaxGameRows, readPage, stopped);
    });
    pass.finish();
    if (result != kOk) {
        // A failed read is no answer and no reference: the rows of the last
        // good read stay, and the next read reads every reply.
        m_digests.clear();
        return result;
    }
    if (pass.repeated())
        return result;
    m_rows = std::move(rows);
    m_serial = ++g_reads;
    m_digests = pass.digests();
    return result;
}
