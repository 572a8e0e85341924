#pragma once

#include <QByteArray>
#include <QString>

namespace testpeer {
class TestPeer;
}

// The console's login for the demo: the management service's command 13
// (loginaccount_req) is accepted for one password and answered "wrong
// password" (loginsuccess -2) for any other.
void serveDemoLogin(testpeer::TestPeer &console, const QString &password);

// The password field (2) of a serialized loginaccount_req, as UTF-8 bytes;
// empty when the message holds none or is malformed.
QByteArray loginRequestPassword(const QByteArray &message);

// A serialized loginaccount_ack with the value.
QByteArray loginAckMessage(int loginsuccess);
