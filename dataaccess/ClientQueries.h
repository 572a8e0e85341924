#pragma once

// The management service's client list with each machine's hardware.
// Results: 0, 1 (the service's error text in errorText: a count or a page
// answered with an error status), -1 (no reply, or a reply that broke the
// reading rules, also one read by an inner query).

#include "ClientRecord.h"
#include "PcHardwareRecord.h"
#include "ReplyPass.h"
#include "SqlStatement.h"

#include <QByteArray>
#include <QString>

namespace platform {
class Event;
}

// stop, when given and set, ends the paged reads between two pages.
int QueryClientList(ClientMap &clients, QString &errorText, platform::Event *stop = nullptr);
// The same held against the caller's last good read (see ReplyPass): when
// pass.repeated() is true, no row was read and clients is empty. When the
// hardware cannot be read, a machine keeps its hardware of lastGood (when given).
int QueryClientList(ClientMap &clients, QString &errorText, platform::Event *stop, ReplyPass &pass,
                    const ClientMap *lastGood = nullptr);
int QueryClientHardware(PcHardwareMap &hardware, QString &errorText, platform::Event *stop = nullptr);
int QueryClientPage(ClientMap &clients, const PcHardwareMap &hardware, quint32 page, QString &errorText);
int QueryClientHardwarePage(PcHardwareMap &hardware, quint32 page, QString &errorText);

// The statements and the readers of their replies.
namespace clientqueries {

extern const char kClientCount[];
SqlStatement ClientPageStatement(quint32 page);

// A memory text as a whole decimal number, 0 when it is none.
float MemoryValue(const QString &text);

// Throw std::out_of_range on a reply that breaks the reading rules.
int ReadClientPage(const QByteArray &reply, ClientMap &clients, const PcHardwareMap &hardware,
                   QString &errorText);
int ReadHardwarePage(const QByteArray &reply, PcHardwareMap &hardware, QString &errorText);

} // namespace clientqueries
