#include "ReplyPass.h"

#include "SqlQueryFrame.h"

#include <QCryptographicHash>

QByteArray replyDigest(const QByteArray &reply)
{
    return reply.isNull() ? QByteArray() : QCryptographicHash::hash(reply, QCryptographicHash::Sha1);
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
