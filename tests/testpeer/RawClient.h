#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// A bare TCP client for talking to the peer byte by byte, apart from any
// framing code of the project.
class RawClient
{
public:
    RawClient() = default;
    ~RawClient();
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    // False when the connection was refused or did not open in time.
    bool connectTo(const QString &address, std::uint16_t port, int timeoutMs = 3000);
    bool isConnected() const { return m_fd >= 0; }
    bool send(const QByteArray &bytes);
    // Up to n bytes, waiting at most timeoutMs in all; fewer when the peer closed.
    QByteArray read(int n, int timeoutMs = 5000);
    // One packet: the header, then as many bytes as its length field says.
    QByteArray readPacket(int timeoutMs = 5000);
    QByteArray exchange(const QByteArray &request, int timeoutMs = 5000);
    // True once the peer closed (end of stream or reset) within timeoutMs;
    // bytes that arrive meanwhile are appended to *received when given.
    bool waitClosed(int timeoutMs = 5000, QByteArray *received = nullptr);
    // Whatever arrives within waitMs (the connection stays open).
    QByteArray readFor(int waitMs);
    bool peerClosed() const { return m_peerClosed; }
    void close();

private:
    int m_fd = -1;
    bool m_peerClosed = false;
};
