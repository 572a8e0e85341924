/*
 * Builds the client list from two SQL tables: the hardware rows go into a map keyed by machine
 * name, and the client rows are then joined to that map in memory. ReadClientPage and
 * ReadHardwarePage parse one reply, the helpers in the unnamed namespace run the count and the
 * paged reads, and the public functions wrap them in Guarded. One ReplyPass travels through both
 * paged reads of a client list, and the public function finishes it after the last page, so the
 * maps must live until then.
 */
#include "ClientQueries.h"

#include "HardwareQueries.h"
#include "ServiceSenders.h"
#include "SqlQueryFrame.h"
#include "TextPool.h"

using namespace sqlframe;

namespace clientqueries {

const char kClientCount[] = "select count(*) from tClient";

SqlStatement ClientPageStatement(quint32 page)
{
    return PageStatement("select MACHINE,AID,clientver,onlineat,menuclick,offlinetime from tClient ", page);
}

float MemoryValue(const QString &text)
{
    // Base 10 and the ok flag refuse anything but a whole number: "8192" gives 8192, while "8 GB",
    // "7.5" and an empty text give 0.
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok ? float(value) : 0.0f;
}

int ReadClientPage(const QByteArray &reply, ClientMap &clients, const PcHardwareMap &hardware,
                   QString &errorText)
{
    return ReadRows(reply, &errorText, [&](SqlReply &row) {
        ClientRecord client;
        // The cells are read one after another, so these reads must keep the column order of
        // ClientPageStatement. A column added there needs its read at the same place here.
        client.MACHINE = row.readText();
        client.AID = row.readText();
        client.clientver = row.readText();
        client.onlineat = row.readU32();
        client.menuclick = row.readU32();
        client.offlinetime = row.readU32();
        // The lookup is exact, including case. A machine without a match keeps the default
        // hardware record with its empty MACHINE, which keepLastHardware later takes as the sign
        // of no hardware.
        const auto hw = hardware.constFind(client.MACHINE);
        if (hw != hardware.constEnd())
            client.hardware = *hw;
        // Insert replaces, so a machine met again on a later row or page ends with the later
        // values.
        clients.insert(client.MACHINE, client);
    });
}

int ReadHardwarePage(const QByteArray &reply, PcHardwareMap &hardware, QString &errorText)
{
    return ReadRows(reply, &errorText, [&](SqlReply &row) {
        PcHardwareRecord hw;
        NetcardRecord card;
        hw.MACHINE = row.readText();
        hw.os = textpool::shared(row.readText());
        hw.osbit = row.readU32();
        hw.cpu = textpool::shared(row.readText());
        hw.mainboard = textpool::shared(row.readText());
        hw.memory = MemoryValue(row.readText());
        hw.disk = textpool::shared(row.readText());
        hw.video = textpool::shared(row.readText());
        // The card's two columns lie between video and camera, so the card is filled in the middle
        // of the row and attached once the row is complete. A row thus yields exactly one card.
        card.netcard = textpool::shared(row.readText());
        card.netspeed = row.readU32();
        hw.camera = textpool::shared(row.readText());
        hw.updatetime = row.readU32();
        hw.netcards.append(card);
        hardware.insert(hw.MACHINE, hw);
    });
}

} // namespace clientqueries

using namespace clientqueries;

namespace {

// QueryClientHardware without its guard: a broken reply throws on, so that the
// client list, which reads the hardware as part of its own read, ends with it.
int ReadClientHardware(PcHardwareMap &hardware, QString &errorText, platform::Event *stop, ReplyPass &pass)
{
    int count = 0;
    const QByteArray countReply = SendServiceSql(hardwarequeries::kInfoCount);
    // The count reply is noted before its status is looked at, so the pass covers it along with
    // the pages.
    pass.note(countReply);
    const int counted = ReadCount(countReply, count, &errorText);
    if (counted != kOk)
        return counted;
    return PagedRead(
        count,
        [&](quint32 page) {
            // The statement is sent at once, but the pass may hold the reader back until finish().
            // The reader therefore refers just to the caller's map and error text, and to no local
            // of this function.
            return pass.read(
                SendServiceSql(hardwarequeries::InfoPageStatement(page)), &errorText,
                [&](const QByteArray &reply) { return ReadHardwarePage(reply, hardware, errorText); });
        },
        "QueryClientHardware", stop);
}

// Machines whose hardware a failed read left out keep the hardware they had.
void keepLastHardware(PcHardwareMap &hardware, const ClientMap &lastGood)
{
    for (const ClientRecord &client : lastGood) {
        // Machines already in the map keep what this read gave them; this fills gaps and
        // overwrites nothing.
        if (!client.hardware.MACHINE.isEmpty() && !hardware.contains(client.MACHINE))
            hardware.insert(client.MACHINE, client.hardware);
    }
}

// QueryClientList without its guard and the end of its pass.
int ReadClientList(ClientMap &clients, PcHardwareMap &hardware, QString &errorText, platform::Event *stop,
                   ReplyPass &pass, const ClientMap *lastGood)
{
    int count = 0;
    const QByteArray countReply = SendServiceSql(kClientCount);
    pass.note(countReply);
    // A count answered with an error status is a failed read, not an empty table.
    const int counted = ReadCount(countReply, count, &errorText);
    if (counted != kOk)
        return counted;
    // An empty table is a success: the caller's map was cleared beforehand, and the hardware is
    // not asked for.
    if (count == 0)
        return kOk;
    // A broken reply in it ends the list; a failed read leaves the machines
    // their last good hardware rather than none.
    if (ReadClientHardware(hardware, errorText, stop, pass) != kOk && lastGood)
        keepLastHardware(hardware, *lastGood);
    return PagedRead(
        count,
        [&](quint32 page) {
            return pass.read(
                SendServiceSql(ClientPageStatement(page)), &errorText, [&](const QByteArray &reply) {
                    // This inner guard turns a malformed client page into a result code for that
                    // page. The hardware reader has no such guard, so its exception goes up to the
                    // guard of the public function.
                    return Guarded("QueryClientPage",
                                   [&] { return ReadClientPage(reply, clients, hardware, errorText); });
                });
        },
        "QueryClientList", stop);
}

} // namespace

int QueryClientList(ClientMap &clients, QString &errorText, platform::Event *stop)
{
    // This pass starts without an earlier read and is gone on return, so callers who want to ask
    // repeated() need the other overload.
    ReplyPass pass;
    return QueryClientList(clients, errorText, stop, pass);
}

int QueryClientList(ClientMap &clients, QString &errorText, platform::Event *stop, ReplyPass &pass,
                    const ClientMap *lastGood)
{
    // Cleared outside the guard, so no failure leaves rows of an earlier call. After a failure the
    // map may still hold pages read before it, so check the result before using it.
    clients.clear();
    // Outlives the read: the client pages held back are read at its end.
    PcHardwareMap hardware;
    return Guarded("QueryClientList", [&] {
        const int result = ReadClientList(clients, hardware, errorText, stop, pass, lastGood);
        // Stays inside the guard because readers that were held back run here and may throw. It
        // also runs after a failed result, but not after an exception.
        pass.finish();
        return result;
    });
}

int QueryClientHardware(PcHardwareMap &hardware, QString &errorText, platform::Event *stop)
{
    // Unlike QueryClientList, this does not clear the map first: rows are added to what the caller
    // passes, replacing machines of the same name.
    return Guarded("QueryClientHardware", [&] {
        ReplyPass pass;
        const int result = ReadClientHardware(hardware, errorText, stop, pass);
        pass.finish();
        return result;
    });
}

int QueryClientPage(ClientMap &clients, const PcHardwareMap &hardware, quint32 page, QString &errorText)
{
    // Reads a single page without a ReplyPass. The map is not cleared, so successive pages add up,
    // and hardware must be filled beforehand for the join to find anything.
    return Guarded("QueryClientPage", [&] {
        return ReadClientPage(SendServiceSql(ClientPageStatement(page)), clients, hardware, errorText);
    });
}

int QueryClientHardwarePage(PcHardwareMap &hardware, quint32 page, QString &errorText)
{
    return Guarded("QueryClientHardwarePage", [&] {
        return ReadHardwarePage(SendServiceSql(hardwarequeries::InfoPageStatement(page)), hardware, errorText);
    });
}
