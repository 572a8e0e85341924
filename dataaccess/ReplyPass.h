#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

// The digests of the replies of one read, in the order they came.
using ReplyDigests = QVector<QByteArray>;

// A reply's digest; empty for a missing reply, which repeats nothing.
QByteArray replyDigest(const QByteArray &reply);

// A server's answer to a refresh that asks every server, with the digest of
// the reply it was read from: an equal reply next time is not read again.
template <typename Table>
struct ServerAnswer
{
    QByteArray digest;
    Table table;
};

// True when both hold answers of the same servers.
template <typename Answer>
bool sameServers(const std::map<QString, Answer> &a, const std::map<QString, Answer> &b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
                      [](const auto &x, const auto &y) { return x.first == y.first; });
}

// One read of a table in several replies, held against the digests of the
// caller's last good read of it. While every reply repeats the last read's at
// its place, its rows are not read: the caller's table of that read still
// holds, and rebuilding it every pass is what an idle program would spend its
// time on. At the first reply that differs, the replies held back are read in
// order and the read goes on as if nothing had been held, so that its results,
// error texts and partial tables are those of a plain read.
class ReplyPass
{
public:
    // Reads a reply's rows; returns what ReadRows returns for it.
    using Reader = std::function<int(const QByteArray &reply)>;

    // A plain read: every reply is read at once, nothing is recorded.
    ReplyPass() = default;
    // A read against the caller's last good one (none yet: empty).
    explicit ReplyPass(ReplyDigests last);

    // reader(reply)'s result. A reply that repeats is answered from its status
    // and row count alone (errorText as ReadRows fills it), its reading held back.
    int read(const QByteArray &reply, QString *errorText, const Reader &reader);
    // A reply the caller read itself (a count): it only has to repeat.
    void note(const QByteArray &reply);

    // Ends the read: reads what was held back unless the replies repeated the
    // last read's, all of them and no more. Again later: no change.
    void finish();
    // After finish: nothing was read, the caller's table of its last read holds.
    bool repeated() const { return m_finished && !m_differs; }
    // This read's digests: the reference of the next, once the caller keeps its table.
    const ReplyDigests &digests() const { return m_digests; }

private:
    bool repeats(const QByteArray &reply);
    void readHeldBack();

    bool m_recording = false;
    ReplyDigests m_last;
    ReplyDigests m_digests;
    bool m_differs = true;
    bool m_finished = false;
    std::vector<std::pair<QByteArray, Reader>> m_heldBack;
};
