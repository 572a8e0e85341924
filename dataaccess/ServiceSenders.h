#pragma once

// The three senders of the free data-access operations, all through the
// process-wide socket table LNetWork. A sender hands back the 65536-byte reply
// buffer (zero behind the reply) or a null buffer when no reply came.

#include "SqlStatement.h"

#include <QByteArray>
#include <QString>

constexpr int kReplyBufferSize = 65536;

// SQL text to the management service of the current server, over dbtport.
// A refused statement (see SqlStatement) is not sent.
QByteArray SendServiceSql(const SqlStatement &statement);
// The same to the security centre; *oversize (when given) tells whether a
// missing reply was one larger than the reply buffer.
QByteArray SendSafeCenterSql(const SqlStatement &statement, bool *oversize = nullptr);
// A ready-made packet to the management service of the current server, over externtport.
QByteArray SendServiceMessage(const QByteArray &packet);
// The same to a named server.
QByteArray SendServiceMessageTo(const QString &server, const QByteArray &packet);
