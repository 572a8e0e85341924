#pragma once

#include <QString>
#include <QtGlobal>

// Blocking TCP exchanges with the cafe servers' services. A socket is an int;
// -1 means "no connection". Addresses are u32 values with the first octet in the
// lowest byte (the inet_addr form).
//
// Exchange results: 0 success; -1 the peer closed or a send moved nothing;
// a positive errno for a socket error; 87 invalid parameter; 8 announced reply
// longer than the buffer; 13 announced reply shorter than its own header;
// 1460 too many consecutive idle steps.

constexpr int kSendRecvInvalidParameter = 87;
constexpr int kSendRecvReplyTooLong = 8;
constexpr int kSendRecvBadFrame = 13;
constexpr int kSendRecvTimeout = 1460;

// Connects to dotted IPv4 text and a host-order port within timeoutSeconds.
// The socket comes back blocking, with linger on and 0 s (close resets).
// On failure *error (when given) says why: an errno such as ECONNREFUSED or
// EHOSTUNREACH, ETIMEDOUT when no answer came in time, EINVAL for an address or
// port that names nobody.
int ConnectHost(const QString &address, quint16 port, int timeoutSeconds, int *error = nullptr);

// Same for an address value and a port already in network order, waiting 1 s.
int ConnectAddr(quint32 addr, quint16 portNetOrder, int *error = nullptr);

// Sends the request, then reads one reply whose u32 total length sits at
// lengthOffset, giving up after 10 consecutive idle steps, and in any case
// 10 steps after the exchange began (a peer that trickles its bytes never
// holds an exchange longer).
int SendRecvPacket(int s, const char *req, int reqLen, char *reply, int replyCapacity,
                   int lengthOffset);

// As SendRecvPacket with idleSeconds idle steps allowed (0 or 1: one step);
// the whole exchange gets the larger of idleSeconds and 10 steps.
int SendRecvPacketEx(int s, const char *req, int reqLen, char *reply, int replyCapacity,
                     int lengthOffset, int idleSeconds);

// Only the sending half: the whole request, with idleSeconds idle steps allowed
// and the same overall bound as a whole exchange.
// Its reply is read later by SendRecvPacketEx without a request (reqLen 0), so
// that the caller can work while the service prepares the reply.
int SendPacketEx(int s, const char *req, int reqLen, int idleSeconds);

// Shuts down and closes *s when it holds a socket, then sets it to -1.
void CloseSocket(int *s);

// Whether addr belongs to this machine; with loopbackAllowed any 127.x.y.z does.
bool IsLocalAddress(quint32 addr, bool loopbackAllowed);

// Writes the dotted text of addr (lowest byte first), always terminated within
// bufferUnits; addr 0 leaves the buffer untouched. Returns buffer.
char16_t *IpToString(quint32 addr, char16_t *buffer, quint32 bufferUnits);

// Length of one idle step in milliseconds for the whole process (1000 normally).
void SetSocketIdleStepForTest(int ms);
// The idle steps in a row that ended the last exchange that timed out, or 0 when
// the exchange's overall deadline ended it.
int SocketLastIdleRunForTest();
