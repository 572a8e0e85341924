#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>

// Reads a JSON reply whose top-level object holds long lists (arrays of many
// entries) without ever building those lists whole: a document tree costs a
// few hundred bytes an entry, so 200 000 entries would take tens of megabytes
// that the allocator then keeps. The reply is accepted or refused exactly as
// webjson::read would accept or refuse it, since Qt's own parser reads every
// part: the frame (the document with each list standing as [n], its number)
// and each run of about kRunBytes of a list's entries, wrapped so that its
// entries keep their nesting depth. Other shapes (a top-level array, long
// lists deeper down) are read whole.
namespace jsonlists {

constexpr int kRunBytes = 64 * 1024;

// What a caller makes of a reply as it is read.
class Reading
{
public:
    virtual ~Reading() = default;
    // The frame, before any entry. Called once more, the reading starting
    // over, when the body has to be read again with its bytes that are no
    // UTF-8 as U+FFFD.
    virtual void frame(const QJsonDocument &frame) = 0;
    // The next entry of list number `list`; false when no later entry of that
    // list is wanted (the rest is still checked).
    virtual bool entry(int list, const QJsonValue &value) = 0;
};

// The number of the list a member value of the frame stands for; -1 for a
// value that is no list.
int listOf(const QJsonValue &frameValue);

// Reads the body (up to its first NUL); false when it is no JSON document,
// and then nothing the reading was given counts, and `error` (when given)
// says why.
bool read(const QByteArray &body, Reading &reading, int runBytes = kRunBytes, QString *error = nullptr);

} // namespace jsonlists
