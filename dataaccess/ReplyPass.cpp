#include "ReplyPass.h"

#include "SqlQueryFrame.h"

#include <QtEndian>

#include <cstring>

namespace {

// MurmurHash3, x64 128-bit (public domain, Austin Appleby): a digest that tells
// two replies apart by chance once in 2^128, at several gigabytes a second.
// No defence against a server that forges replies; none is needed to decide
// whether to read a table again. A cryptographic digest cost a fifth of the
// worker's time.
constexpr quint64 kC1 = 0x87c37b91114253d5ULL;
constexpr quint64 kC2 = 0x4cf5ad432745937fULL;

inline quint64 rotl(quint64 x, int r)
{
    return (x << r) | (x >> (64 - r));
}

inline quint64 fmix(quint64 k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

inline quint64 load64(const uchar *p)
{
    quint64 v;
    std::memcpy(&v, p, sizeof v);
    return qFromLittleEndian(v);
}

QByteArray murmur3x64(const QByteArray &data, quint32 seed)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const std::size_t length = std::size_t(data.size());
    const std::size_t blocks = length / 16;
    quint64 h1 = seed;
    quint64 h2 = seed;
    for (std::size_t i = 0; i < blocks; ++i) {
        quint64 k1 = load64(bytes + i * 16);
        quint64 k2 = load64(bytes + i * 16 + 8);
        k1 *= kC1;
        k1 = rotl(k1, 31);
        k1 *= kC2;
        h1 ^= k1;
        h1 = rotl(h1, 27);
        h1 += h2;
        h1 = h1 * 5 + 0x52dce729;
        k2 *= kC2;
        k2 = rotl(k2, 33);
        k2 *= kC1;
        h2 ^= k2;
        h2 = rotl(h2, 31);
        h2 += h1;
        h2 = h2 * 5 + 0x38495ab5;
    }
    const uchar *tail = bytes + blocks * 16;
    quint64 k1 = 0;
    quint64 k2 = 0;
    const std::size_t rest = length & 15;
    for (std::size_t i = rest; i > 8; --i)
        k2 ^= quint64(tail[i - 1]) << (8 * (i - 9));
    if (rest > 8) {
        k2 *= kC2;
        k2 = rotl(k2, 33);
        k2 *= kC1;
        h2 ^= k2;
    }
    for (std::size_t i = qMin<std::size_t>(rest, 8); i > 0; --i)
        k1 ^= quint64(tail[i - 1]) << (8 * (i - 1));
    if (rest > 0) {
        k1 *= kC1;
        k1 = rotl(k1, 31);
        k1 *= kC2;
        h1 ^= k1;
    }
    h1 ^= length;
    h2 ^= length;
    h1 += h2;
    h2 += h1;
    h1 = fmix(h1);
    h2 = fmix(h2);
    h1 += h2;
    h2 += h1;
    QByteArray digest(16, Qt::Uninitialized);
    qToLittleEndian(h1, digest.data());
    qToLittleEndian(h2, digest.data() + 8);
    return digest;
}

} // namespace

QByteArray replyDigest(const QByteArray &reply)
{
    return reply.isNull() ? QByteArray() : murmur3x64(reply, 0);
}

ReplyPass::ReplyPass(ReplyDigests last)
    : m_recording(true)
    , m_last(std::move(last))
    , m_differs(false)
{
}

bool ReplyPass::repeats(const QByteArray &reply)
{
    if (!m_recording)
        return false;
    // A missing reply is never a repeat: the read that met it goes its own way.
    const QByteArray digest = replyDigest(reply);
    const int place = m_digests.size();
    m_digests.append(digest);
    if (!m_differs && (digest.isEmpty() || place >= m_last.size() || m_last[place] != digest)) {
        m_differs = true;
        readHeldBack();
    }
    return !m_differs;
}

int ReplyPass::read(const QByteArray &reply, QString *errorText, const Reader &reader)
{
    if (!repeats(reply))
        return reader(reply);
    // The same bytes were read whole last time: only what steers the paging is needed now.
    const int result = sqlframe::ReadRows(reply, errorText, [](SqlReply &) {});
    m_heldBack.emplace_back(reply, reader);
    return result;
}

void ReplyPass::note(const QByteArray &reply)
{
    repeats(reply);
}

void ReplyPass::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (!m_differs && m_digests.size() == m_last.size())
        return;
    m_differs = true;
    readHeldBack();
}

void ReplyPass::readHeldBack()
{
    auto heldBack = std::move(m_heldBack);
    m_heldBack.clear();
    for (const auto &held : heldBack)
        held.second(held.first);
}
