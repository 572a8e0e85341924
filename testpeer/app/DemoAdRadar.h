#pragma once

#include <QString>
#include <QtGlobal>

namespace testpeer {
class TestPeer;
}

// The security centre's log of suspected advertising in the demo cafe: entries
// of every named type (5 to 14) on a few machines, one of them with a process
// path of 259 units, the longest a reply cell may carry.
bool seedDemoAdRadar(testpeer::TestPeer &console, qint64 now, QString *error);
