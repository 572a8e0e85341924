// Feeds arbitrary bytes as the reply to an SQL request to every SQL row reader:
// sqlframe's ReadRows, ReadCount, ReadLastCellCount and ReadStatus, and each
// reader of a table built on them, the socket table's two included.
// Input: byte 0 picks the reader (modulo their number), the rest is the reply.

#include "FuzzSupport.h"

#include "connection/LNetWork.h"
#include "connection/PacketReader.h"
#include "dataaccess/AdRadarLog.h"
#include "dataaccess/ClientInfoReplies.h"
#include "dataaccess/ClientQueries.h"
#include "dataaccess/DbServiceReplies.h"
#include "dataaccess/DiskQueries.h"
#include "dataaccess/HardwareQueries.h"
#include "dataaccess/ServerQueries.h"
#include "dataaccess/SqlQueryFrame.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

using fuzzsupport::check;
using fuzzsupport::checkText;

namespace {

// Limits for checkText: a text must be shorter than the limit its reader used, so the names
// checked against kName are held to a tighter bound than the general texts.
constexpr std::size_t kText = PacketReader::kTextLimit;
constexpr std::size_t kName = PacketReader::kServerNameLimit;

// The reply's row count when its status is 0 and the count is there, else 0.
quint32 statedRows(const QByteArray &reply)
{
    // Stays 0 if the reader throws before the count is read, which makes it a usable upper bound
    // for any reply: a table reader may deliver fewer rows than stated, never more.
    quint32 rows = 0;
    fuzzsupport::runReader([&] {
        SqlReply r(reply);
        if (r.ok())
            rows = r.rowCount();
    });
    return rows;
}

// A result code and, for 1, the service's error text when the reader reads it.
void checkResult(int result, const QString &errorText)
{
    // Any other number is a failure. Readers that give no error text pass an empty QString, for
    // which the second check holds trivially.
    check(result == sqlframe::kOk || result == sqlframe::kServiceError || result == sqlframe::kNoReply,
          "result code");
    checkText(errorText, kText, "error text");
}

using fuzzsupport::Reader;

const std::vector<Reader> &readers()
{
    // The position in this list is what the first byte selects, modulo 19: bytes 0 and 19 both
    // reach the first reader. A new entry changes the modulus and so the reader that stored inputs
    // reach.
    static const std::vector<Reader> all = {
        [](const QByteArray &reply) {
            // A (text, number) row; every reader reads at least one cell per row.
            quint32 rows = 0;
            QString error;
            // The text is passed by reference, so checkResult sees what the reader wrote into it,
            // in whichever order the arguments are evaluated. The other calls of this shape depend
            // on the same thing.
            checkResult(sqlframe::ReadRows(reply, &error,
                                           [&](SqlReply &row) {
                                               checkText(row.readText(), kText, "text cell");
                                               row.readU32();
                                               // Counted after both cells, so a row cut short is
                                               // not included.
                                               ++rows;
                                           }),
                        error);
            // Reached only when the read did not throw; a malformed row leaves the lambda and ends
            // in dispatch.
            check(rows <= statedRows(reply), "rows");
        },
        [](const QByteArray &reply) {
            // A mark that shows a stray write: a caller's count must keep its old value when the
            // read fails.
            int count = -7;
            QString error;
            const int result = sqlframe::ReadCount(reply, count, &error);
            checkResult(result, error);
            check(result == sqlframe::kOk || count == -7, "count untouched on failure");
        },
        [](const QByteArray &reply) {
            // The same test with an unsigned mark.
            quint32 count = 7;
            const int result = sqlframe::ReadLastCellCount(reply, count);
            checkResult(result, QString());
            check(result == sqlframe::kOk || count == 7, "count untouched on failure");
        },
        [](const QByteArray &reply) {
            QString error;
            // Needs no row count, since only the status and the error text are read here.
            checkResult(sqlframe::ReadStatus(reply, &error), error);
        },
        [](const QByteArray &reply) {
            quint32 rows = 0;
            checkResult(clientinforeplies::ReadPage(reply,
                                                    [&](ClientInfoPtr c) {
                                                        // Counts each client handed over, to compare with
                                                        // the stated rows once the page is done.
                                                        ++rows;
                                                        checkText(c->MACHINE, kText, "MACHINE");
                                                        checkText(c->mac, kText, "mac");
                                                    }),
                        QString());
            check(rows <= statedRows(reply), "diskless clients");
        },
        [](const QByteArray &reply) {
            int rows = 0;
            checkResult(dbservicereplies::ReadAreas(reply, [&](const AreaRecord &) { ++rows; }), QString());
            // The counter is a plain int and is converted to match the unsigned row count.
            check(quint32(rows) <= statedRows(reply), "areas");
        },
        [](const QByteArray &reply) {
            ServiceClientMap clients;
            QString error;
            checkResult(dbservicereplies::ReadClientPage(reply, clients, error), error);
            for (const auto &c : qAsConst(clients))
                checkText(c->MACHINE, kName, "MACHINE");
            // The map starts empty, so its size is what this one page added.
            check(quint32(clients.size()) <= statedRows(reply), "cache clients");
        },
        [](const QByteArray &reply) {
            PcHdInfoMap hardware;
            checkResult(dbservicereplies::ReadHardwarePage(reply, hardware), QString());
            // Only the number of entries is bounded here; the hardware texts are not examined.
            check(quint32(hardware.size()) <= statedRows(reply), "cache hardware");
        },
        [](const QByteArray &reply) {
            QVector<ServerAddressRecord> addresses;
            checkResult(dbservicereplies::ReadAddresses(reply, addresses), QString());
            for (const ServerAddressRecord &a : qAsConst(addresses)) {
                checkText(a.server, kName, "server");
                check(a.ip == 0 ? a.ipText.isEmpty() : a.ipText.count(QLatin1Char('.')) == 3, "ipText");
            }
        },
        [](const QByteArray &reply) {
            OptionMap options;
            // The limit is handed to the reader and checked again below with the same constant, so
            // the two must be changed together.
            checkResult(dbservicereplies::ReadOptions(reply, options, PacketReader::kOptionValueLimit), QString());
            for (const auto &o : options)
                checkText(o.second, PacketReader::kOptionValueLimit, "option value");
        },
        [](const QByteArray &reply) {
            ClientMap clients;
            PcHardwareMap hardware;
            QString error;
            // The hardware page goes first because the client reader takes the map it fills. Both
            // read the same bytes, so one input exercises the pair.
            checkResult(clientqueries::ReadHardwarePage(reply, hardware, error), error);
            checkResult(clientqueries::ReadClientPage(reply, clients, hardware, error), error);
            check(quint32(clients.size()) <= statedRows(reply), "clients");
        },
        [](const QByteArray &reply) {
            // The change page only adds to machines the info page read.
            HardwareMap records;
            QString error;
            checkResult(hardwarequeries::ReadInfoPage(reply, records, error), error);
            // Taken before PC001 is inserted, which is why the check below allows one more. With 3
            // machines read, the map may reach 4; if PC001 was among them, the insert replaces it
            // and the map stays at 3.
            const int machines = records.size();
            HardwareRecord known;
            known.MACHINE = QStringLiteral("PC001");
            known.cpu = QStringLiteral("Intel Core i5-12400F");
            records.insert(known.MACHINE, known);
            // Runs on the filled map, so that a change row naming PC001 finds a machine to apply
            // to.
            checkResult(hardwarequeries::ReadChangePage(reply, records, error), error);
            check(records.size() <= machines + 1, "changes add no machine");
        },
        [](const QByteArray &reply) {
            CacheRecord cache;
            QString error;
            // The cache figures themselves may be anything the reply says; only the result code
            // and the error text are bound.
            checkResult(diskqueries::ReadCache(reply, cache, error), error);
        },
        [](const QByteArray &reply) {
            QVector<diskqueries::DiskMgrRow> rows;
            QString error;
            checkResult(diskqueries::ReadDiskMgr(reply, rows, error), error);
            // The vector starts empty, so each element has to come from a stated row.
            check(quint32(rows.size()) <= statedRows(reply), "disk rows");
        },
        [](const QByteArray &reply) {
            QVector<ServerRecord> servers;
            QString error;
            checkResult(serverqueries::ReadServers(reply, servers, error), error);
            // The same bound for the server table: a row may be left out but not invented.
            check(quint32(servers.size()) <= statedRows(reply), "servers");
        },
        [](const QByteArray &reply) {
            QVector<ServerIpRecord> addresses;
            QString error;
            checkResult(serverqueries::ReadIpMgr(reply, addresses, error), error);
            // Holds the address texts to the general limit, which is the bound this reader is
            // tested against.
            for (const ServerIpRecord &a : qAsConst(addresses))
                checkText(a.mac, kText, "mac");
        },
        [](const QByteArray &reply) {
            QVector<AdRadarLogRecord> records;
            // Page number 3 is passed so that the numbering can be tested: its first record must
            // have index 300, the next 301.
            const int result = adradarlog::ReadPage(reply, records, 3);
            // Narrower than checkResult: a service error code is not accepted from this reader.
            check(result == sqlframe::kOk || result == sqlframe::kNoReply, "ad radar result");
            for (int i = 0; i < records.size(); ++i)
                check(records[i].index == 300 + i, "ad radar index");
        },
        [](const QByteArray &reply) {
            QStringList servers;
            // This reader answers with a bool instead of a result code, and a failure must leave
            // the caller's list empty, with no names from the rows before it.
            if (!LNetWork::readServerNames(reply, servers))
                check(servers.isEmpty(), "no names after a failed read");
            check(quint32(servers.size()) <= statedRows(reply), "server names");
        },
        [](const QByteArray &reply) {
            ServerIpList list;
            // Same rule for the addresses; their number is not compared with the stated rows.
            if (!LNetWork::readServerIps(reply, list))
                check(list.isEmpty(), "no addresses after a failed read");
        },
    };
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Checks that follow a throwing read are skipped, because dispatch catches the
    // std::out_of_range and returns normally.
    return fuzzsupport::dispatch(readers(), data, size);
}
