#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Plain POSIX socket steps of the peer. Every wait also watches a stop pipe, so
// stopping the peer ends any of them at once.
namespace testpeer::io {

enum class Result { Ok, Closed, Stopped, Error };

// A non-blocking listening socket with SO_REUSEADDR on address:port (0 picks a
// free port); the port bound is written to *boundPort. -1 and *error on failure.
int openListener(const QString &address, std::uint16_t port, std::uint16_t *boundPort, QString *error);

// Reads exactly n bytes from a non-blocking socket.
Result readExact(int fd, char *buffer, std::size_t n, int stopFd);
// Sends all n bytes (MSG_NOSIGNAL).
Result sendAll(int fd, const char *data, std::size_t n, int stopFd);
// Waits up to ms; true when the stop pipe was signalled.
bool waitForStop(int stopFd, int ms);

// A pipe whose ends are non-blocking and close-on-exec; false on failure.
bool makePipe(int fds[2]);
void closeFd(int *fd);

} // namespace testpeer::io
