#pragma once

// Statements and reply readers of DbServiceManager (the management service's
// tables on the console server). Readers give -1 (no reply), 1 (non-zero
// status) or 0, and throw std::out_of_range on a reply that breaks the rules.

#include "DbServiceRecords.h"
#include "SqlStatement.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

namespace dbservicereplies {

constexpr quint32 kOnlineCommand = 16; // bare request to each server's management service
extern const char kReservedAreaId[];
extern const char kAreaSelect[];
extern const char kClientCount[];
extern const char kHardwareCount[];
extern const char kAddressSelect[];
extern const char kOptionSelect[];
SqlStatement ClientPageStatement(quint32 page);
SqlStatement HardwarePageStatement(int limit, int offset);

// Calls append for each area row whose AID is not the reserved id (any case).
int ReadAreas(const QByteArray &reply, const std::function<void(const AreaRecord &)> &append);
int ReadClientPage(const QByteArray &reply, ServiceClientMap &clients, QString &errorText);
int ReadHardwarePage(const QByteArray &reply, PcHdInfoMap &hardware);
int ReadAddresses(const QByteArray &reply, QVector<ServerAddressRecord> &addresses);
// name (limit 260), value (limit valueLimit); the first row of a name stays.
int ReadOptions(const QByteArray &reply, OptionMap &options, std::size_t valueLimit);
// One server's queryonlinemachine_ack into table; false for no reply or a
// non-zero status.
bool ReadOnlineMachines(const QByteArray &reply, OnlineMap &table);

} // namespace dbservicereplies
