#pragma once

#include <QVector>

namespace testpeer {
class TestPeer;
}

// Seeds the peers of the demo cafe; peers[0] is the console server.
// False (and *error) when a statement failed.
bool seedDemoData(const QVector<testpeer::TestPeer *> &peers, QString *error);
