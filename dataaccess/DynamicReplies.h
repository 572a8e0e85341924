#pragma once

// Requests and reply readers of DynamicManager. Readers throw std::out_of_range
// ("packageex out of range") for a reply shorter than 44 bytes or a body that
// passes the reply's stated length.

#include "ClientStatistics.h"
#include "MirrorRecord.h"

#include <QByteArray>
#include <QString>

namespace dynamicreplies {

constexpr quint32 kLoginCommand = 13;      // management service, flag 6
constexpr quint32 kStatisticsCommand = 14; // diskless service
constexpr quint32 kMirrorsCommand = 16;    // diskless service
constexpr quint32 kMaxOnlineCommand = 19;  // management service
constexpr int kNoLogin = -3;

// loginaccount_req with only the password (UTF-8), command 13, flag 6.
QByteArray LoginRequest(const QString &password);

// loginsuccess (0 for an empty body), or -3 for no reply, a non-zero status or a
// body that does not parse.
int ReadLogin(const QByteArray &reply);

// Puts one server's entries into table, replacing entries of the same address.
// False (nothing added) for no reply or a non-zero status.
bool ReadStatistics(const QByteArray &reply, StatisticsMap &table);

// The image table of a reply; false (mirrors untouched) for no reply or a
// non-zero status.
bool ReadMirrors(const QByteArray &reply, MirrorMap &mirrors);

// The day's maximum, or -1: "执行命令失败." without a reply, the service's text
// for a non-zero status, errorText unchanged for a count of 2^31 or more.
int ReadMaxOnlineCount(const QByteArray &reply, QString &errorText);

} // namespace dynamicreplies
