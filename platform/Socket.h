#pragma once

#include "IPv4.h"

#include <cstddef>
#include <cstdint>

// Thin TCP socket layer over POSIX. Addresses are IPv4 values with the first
// octet in the lowest byte (network order in memory), ports are in network order.
// Functions that fail return -1 (or false) and give the errno through *error.
namespace platform {

enum class WaitResult { Ready, TimedOut, Failed };

// A close-on-exec TCP socket, or -1.
int tcpSocket(int *error = nullptr);

bool setNonBlocking(int fd, bool nonBlocking, int *error = nullptr);

// Starts a connect on a non-blocking socket. Returns 0 when connected or still
// in progress (an interrupted connect keeps going on its own), else the errno.
// Address 0 is no destination: EADDRNOTAVAIL.
int startConnect(int fd, std::uint32_t addr, std::uint16_t portNet);

// The pending error of the socket (SO_ERROR); 0 after a good connect.
int pendingError(int fd);

// Linger on/off with the given seconds; 0 seconds makes close reset the connection.
bool setLinger(int fd, bool on, int seconds, int *error = nullptr);

// Waits up to timeoutMs for the socket to become readable or writable (an error
// or hang-up counts as ready, so the next call reports it). Interruptions are
// retried with the time that remains.
WaitResult waitReadable(int fd, int timeoutMs, int *error = nullptr);
WaitResult waitWritable(int fd, int timeoutMs, int *error = nullptr);

// One non-blocking send (never raises SIGPIPE) or receive, interruptions retried.
// Returns the bytes moved, 0 for a closed peer on receive, or -1 with *error set
// (EAGAIN/EWOULDBLOCK when nothing could move now).
long sendSome(int fd, const void *data, std::size_t size, int *error = nullptr);
long recvSome(int fd, void *data, std::size_t size, int *error = nullptr);

void shutdownBoth(int fd);
void closeSocket(int fd);

} // namespace platform
