/*
 * Decides which start of the program runs and lets later ones hand over to it. claim() settles
 * this by a lock on a file; listen() refuses to work without that lock, replaces an old socket and
 * accepts connections. A connection carries one request line, which onRequestData checks and
 * answers with the raise handler's result before closing. askOtherToRaise() is the other end of
 * that exchange and turns the answer into an exit code. Keep claim() before listen(), since
 * removing the socket file relies on the lock being held.
 */
#include "SingleInstance.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Messages are compared whole, newline included; the newline marks a complete one.
const QByteArray kRaiseRequest = QByteArrayLiteral("raise\n");
const QByteArray kRaised = QByteArrayLiteral("1\n");
const QByteArray kNotRaised = QByteArrayLiteral("0\n");

// A connection that sends no complete request by then is dropped.
constexpr int kRequestTimeoutMs = 5000;
constexpr int kMaxRequestBytes = 64;

QString runtimeFolder()
{
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return dir;
}

// The asking start gives up after its time-out; a request that is read only
// later (the GUI thread was busy) must then leave the window alone.
bool peerHasLeft(QLocalSocket *socket)
{
    pollfd p{};
    p.fd = static_cast<int>(socket->socketDescriptor());
    p.events = POLLRDHUP;
    if (p.fd < 0)
        return true;
    // The zero time-out makes poll return at once, so the caller does not block. POLLRDHUP tells
    // that the peer closed its end even while its request is still unread. A failed poll counts as
    // a peer that is still there.
    if (::poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

} // namespace

SingleInstance::Names SingleInstance::defaultNames()
{
    const QString dir = runtimeFolder();
    if (dir.isEmpty())
        return {};
    return {QDir(dir).filePath(QStringLiteral("blassistant.lock")),
            QDir(dir).filePath(QStringLiteral("blassistant.sock"))};
}

SingleInstance::SingleInstance(Names names, QObject *parent)
    : QObject(parent)
    , m_names(std::move(names))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close(); // removes the socket file
    // The lock file stays: removing it could let a third start lock a new file
    // while a second still holds the old one.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

SingleInstance::Claim SingleInstance::claim()
{
    if (m_lockFd >= 0)
        return Claim::First;
    if (m_names.lockFile.isEmpty()) {
        m_error = QStringLiteral("single-instance lock: no runtime folder");
        return Claim::NoLock;
    }
    const QByteArray path = QFile::encodeName(m_names.lockFile);
    // The lock belongs to the open file, so a child process that inherited the descriptor could
    // keep it after this process ends; O_CLOEXEC closes it on exec. O_NOFOLLOW makes the open fail
    // on a symbolic link, which ends as NoLock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("single-instance lock %1: %2")
                      .arg(m_names.lockFile, QString::fromLocal8Bit(std::strerror(errno)));
        return Claim::NoLock;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_lockFd = fd;
        return Claim::First;
    }
    // Saved first because close() may change errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return Claim::Other;
    m_error = QStringLiteral("single-instance lock %1: %2")
                  .arg(m_names.lockFile, QString::fromLocal8Bit(std::strerror(error)));
    return Claim::NoLock;
}

bool SingleInstance::listen()
{
    if (m_lockFd < 0) {
        m_error = QStringLiteral("single-instance socket %1: the lock is not held").arg(m_names.serverName);
        return false;
    }
    if (m_server)
        return true;
    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock, any socket file found is a dead instance's.
    QLocalServer::removeServer(m_names.serverName);
    if (!server->listen(m_names.serverName)) {
        m_error = QStringLiteral("single-instance socket %1: %2").arg(m_names.serverName, server->errorString());
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    // Set only on success, so a failed listen() can be tried again.
    m_server = server;
    return true;
}

void SingleInstance::setRaiseHandler(RaiseHandler handler)
{
    m_raise = std::move(handler);
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onRequestData(socket); });
        // The socket is the timer's context, so the timer lapses when the socket is deleted first.
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
        // Bytes that arrived before readyRead was connected may bring no further signal, so they
        // are handled here.
        if (socket->bytesAvailable() > 0)
            onRequestData(socket);
    }
}

void SingleInstance::onRequestData(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        // A part such as "rai" waits for the next readyRead; 65 bytes without a newline end the
        // connection.
        if (socket->bytesAvailable() > kMaxRequestBytes) {
            socket->abort();
            emit requestDropped();
        }
        return;
    }
    const QByteArray request = socket->readLine(kMaxRequestBytes + 1);
    if (request != kRaiseRequest || peerHasLeft(socket)) {
        socket->abort();
        emit requestDropped();
        return;
    }
    const bool raised = m_raise && m_raise();
    socket->write(raised ? kRaised : kNotRaised);
    socket->disconnectFromServer(); // after the answer is written
    emit requestAnswered(raised);
}

int SingleInstance::askOtherToRaise(int timeoutMs) const
{
    // One deadline covers all steps: if connecting takes 1000 of 3000 ms, 2000 remain for writing
    // and reading.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_names.serverName);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return kExitNoneFound;
    socket.write(kRaiseRequest);
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return kExitNoneFound;
    QByteArray answer;
    while (!answer.contains('\n') && answer.size() <= kMaxRequestBytes) {
        if (socket.bytesAvailable() == 0) {
            const qint64 left = deadline.remainingTime();
            if (left <= 0 || !socket.waitForReadyRead(static_cast<int>(left)))
                break;
        }
        answer += socket.readAll();
    }
    socket.abort();
    // An incomplete, missing or negative answer counts as none found.
    return answer == kRaised ? kExitBroughtForward : kExitNoneFound;
}
