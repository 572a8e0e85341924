#pragma once

#include <QString>
#include <QStringList>

namespace testpeer {
class TestPeer;
}

// The start every cafe benchmark shares, once its peers are seeded.
namespace benchlinks {

// Lists the cafe's servers on the console: server n (from 1) is "srvn" at the
// n-th address, in the console's tIpMgr and tServer tables.
bool seedServerList(testpeer::TestPeer &console, const QStringList &addresses, QString *error);

// Starts the pooled links, waits (bounded) until they are ready and loads the
// socket table's server list. With loginCaches it also loads what the login step
// loads after an accepted login (the database services and the client table).
// On failure, error names the step that failed.
bool start(QString *error, bool loginCaches);

} // namespace benchlinks
