#pragma once

// Statements and reply readers of ClientInfoStore (the diskless service's
// tClient and tOption on the console server).

#include "ClientInfo.h"
#include "SqlStatement.h"

#include <QByteArray>

#include <functional>

namespace clientinforeplies {

extern const char kCount[];
extern const char kOptionSelect[];
// The page select with its runs of tabs, "limit %1 offset %2".
SqlStatement PageStatement(int limit, int offset);

// Calls add for each row read. -1, 1 (error text unread) or 0; throws
// std::out_of_range on a reply that breaks the reading rules.
int ReadPage(const QByteArray &reply, const std::function<void(ClientInfoPtr)> &add);

} // namespace clientinforeplies
