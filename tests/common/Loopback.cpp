/*
 * Draws the two middle octets at random and proves the choice by listening on host 0 of that
 * block; the open descriptor is the claim. The first call that needs the block runs the draw
 * through a function-local static, so later calls read the same octets without drawing again. A
 * process that gets no block ends in qFatal.
 */
#include "common/Loopback.h"

#include <QRandomGenerator>
#include <QtGlobal>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {
namespace {

constexpr int kFirstA = 32;
constexpr int kLastA = 249;
constexpr int kAttempts = 200;

struct Block {
    int a = 0;
    int b = 0;
    int claim = -1; // kept open until the process ends
};

// 0 claimed; otherwise the errno of the failed call.
int tryClaim(Block &block)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kClaimPort);
    sa.sin_addr.s_addr = htonl((127u << 24) | (std::uint32_t(block.a) << 16) | (std::uint32_t(block.b) << 8));
    // No SO_REUSEADDR: a second bind of the same address and port must fail.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || ::listen(fd, 1) != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return error;
    }
    block.claim = fd;
    return 0;
}

Block claimBlock()
{
    QRandomGenerator random(QRandomGenerator::system()->generate() ^ quint32(::getpid()));
    Block block;
    int lastError = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // bounded leaves out its upper end, hence the + 1 here and 256 below.
        block.a = int(random.bounded(kFirstA, kLastA + 1));
        block.b = int(random.bounded(0, 256));
        lastError = tryClaim(block);
        if (lastError == 0)
            return block;
        // Only a taken address is worth another draw; other errors end the loop and are reported.
        if (lastError != EADDRINUSE)
            break;
    }
    qFatal("no loopback block of its own for this test process: %s", std::strerror(lastError));
    return block;
}

const Block &block()
{
    static const Block claimed = claimBlock();
    return claimed;
}

} // namespace

QString prefix()
{
    return QStringLiteral("127.%1.%2").arg(block().a).arg(block().b);
}

QString address(int host)
{
    Q_ASSERT(host >= 1 && host <= 254);
    return prefix() + QLatin1Char('.') + QString::number(host);
}

QByteArray latin1(int host)
{
    return address(host).toLatin1();
}

std::uint32_t value(int host)
{
    // With a 40, b 5 and host 7 the number is 0x7F280507 before htonl.
    return htonl((127u << 24) | (std::uint32_t(block().a) << 16) | (std::uint32_t(block().b) << 8)
                 | std::uint32_t(host & 0xff));
}

} // namespace loopback
