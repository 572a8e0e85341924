#pragma once

#include "dataaccess/SqlStatement.h"

#include <QByteArray>
#include <QString>

// SQL text to the game manager (service 4) over the socket table's dbtport
// channel: the reply's bytes (as many as its length field states), or a null
// array when no reply came. A refused statement (see SqlStatement) is not sent.
QByteArray SendGameMgrSql(const SqlStatement &statement);
QByteArray SendGameMgrSqlTo(const QString &server, const SqlStatement &statement);
