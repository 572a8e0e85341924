#include "JsonLists.h"

#include "WebJson.h"

#include <QJsonArray>
#include <QString>
#include <QVector>

namespace jsonlists {

namespace {

// The interior of a list: the bytes between its brackets.
struct Span
{
    int begin = 0;
    int end = 0;
};

// Qt's parser takes these four as blanks, no others.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int skipBlanks(const QByteArray &text, int i)
{
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    return i;
}

// From the opening quote at i to just past the closing one; size() when the
// string does not end.
int skipString(const QByteArray &text, int i)
{
    const char *s = text.constData();
    const int n = text.size();
    for (++i; i < n; ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    return n;
}

// From i, over strings and bracketed values, to the first ',', ']' or '}' of
// this level (size() when there is none). `filled`: something besides blanks
// was passed. On JSON this is exact; on anything else Qt's parser has the
// last word, as every byte skipped here is read by it as well.
int skipValue(const QByteArray &text, int i, bool *filled)
{
    const int n = text.size();
    int depth = 0;
    while (i < n) {
        const char c = text.at(i);
        if (c == '"') {
            *filled = true;
            i = skipString(text, i);
            continue;
        }
        if (c == ',' || c == ']' || c == '}') {
            if (depth == 0)
                return i;
            if (c != ',')
                --depth;
        } else if (c == '[' || c == '{') {
            ++depth;
        }
        if (!isBlank(c))
            *filled = true;
        ++i;
    }
    return n;
}

// Splits the top-level object's array members off as lists: `frame` gets the
// text with each list's interior replaced by its number. A text that is no
// object is its own frame. False for a text that cannot be JSON (an object
// member without its key, colon or end, a list without its closing bracket).
bool split(const QByteArray &text, QByteArray *frame, QVector<Span> *lists)
{
    const int n = text.size();
    // Past the byte order mark as Qt's parser skips it.
    int i = n > 3 && text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    i = skipBlanks(text, i);
    if (i >= n || text.at(i) != '{' || skipBlanks(text, i + 1) >= n
        || text.at(skipBlanks(text, i + 1)) == '}') {
        *frame = text;
        return true;
    }
    int copied = 0;
    i = skipBlanks(text, i + 1);
    for (;;) {
        if (i >= n || text.at(i) != '"')
            return false;
        i = skipBlanks(text, skipString(text, i));
        if (i >= n || text.at(i) != ':')
            return false;
        i = skipBlanks(text, i + 1);
        if (i < n && text.at(i) == '[') {
            int end = i + 1;
            for (;;) {
                bool filled = false;
                end = skipValue(text, end, &filled);
                if (end >= n || text.at(end) != ',')
                    break;
                ++end;
            }
            if (end >= n || text.at(end) != ']')
                return false;
            frame->append(text.constData() + copied, i - copied);
            frame->append('[' + QByteArray::number(lists->size()) + ']');
            lists->append(Span{i + 1, end});
            copied = end + 1;
            i = end + 1;
        }
        bool filled = false;
        i = skipValue(text, i, &filled);
        if (i >= n || text.at(i) == ']')
            return false;
        if (text.at(i) == '}')
            break;
        i = skipBlanks(text, i + 1);
    }
    frame->append(text.constData() + copied, n - copied);
    return true;
}

// Reads one run of a list's entries, wrapped in two brackets: the list's own
// and the object's level, so that the nesting Qt counts is the entries' own.
bool readRun(const QByteArray &text, int begin, int end, QJsonParseError *error, QJsonArray *entries)
{
    QByteArray run;
    run.reserve(end - begin + 4);
    run.append("[[").append(text.constData() + begin, end - begin).append("]]");
    const QJsonDocument document = QJsonDocument::fromJson(run, error);
    if (error->error != QJsonParseError::NoError)
        return false;
    *entries = document.array().at(0).toArray();
    return true;
}

bool readList(const QByteArray &text, const Span &span, int number, Reading &reading, int runBytes,
              QJsonParseError *error)
{
    bool wanted = true;
    int runBegin = span.begin;
    int entryBegin = span.begin;
    for (;;) {
        bool filled = false;
        const int entryEnd = skipValue(text, entryBegin, &filled);
        const bool last = entryEnd >= span.end;
        if (!filled && (!last || entryBegin != span.begin)) {
            error->error = QJsonParseError::IllegalValue; // an entry that is nothing: "[1,]", "[,1]"
            return false;
        }
        if (last || entryEnd - runBegin >= runBytes) {
            QJsonArray entries;
            if (!readRun(text, runBegin, entryEnd, error, &entries))
                return false;
            for (int k = 0; wanted && k < entries.size(); ++k)
                wanted = reading.entry(number, entries.at(k));
            runBegin = entryEnd + 1;
        }
        if (last)
            return true;
        entryBegin = entryEnd + 1;
    }
}

bool readText(const QByteArray &text, Reading &reading, int runBytes, QJsonParseError *error)
{
    QByteArray frameText;
    QVector<Span> lists;
    if (!split(text, &frameText, &lists)) {
        error->error = QJsonParseError::IllegalValue;
        return false;
    }
    const QJsonDocument frame = QJsonDocument::fromJson(frameText, error);
    if (error->error != QJsonParseError::NoError || frame.isNull())
        return false;
    frameText = QByteArray();
    reading.frame(frame);
    for (int number = 0; number < lists.size(); ++number) {
        if (!readList(text, lists[number], number, reading, runBytes, error))
            return false;
    }
    return true;
}

} // namespace

int listOf(const QJsonValue &frameValue)
{
    if (!frameValue.isArray())
        return -1;
    const QJsonArray marker = frameValue.toArray();
    return marker.size() == 1 && marker.at(0).isDouble() ? marker.at(0).toInt() : -1;
}

bool read(const QByteArray &body, Reading &reading, int runBytes, QString *error)
{
    const QByteArray text = webjson::text(body);
    QJsonParseError parseError{};
    bool done = readText(text, reading, runBytes, &parseError);
    if (!done && parseError.error == QJsonParseError::IllegalUTF8String)
        done = readText(QString::fromUtf8(text).toUtf8(), reading, runBytes, &parseError);
    if (!done && error)
        *error = parseError.errorString();
    return done;
}

} // namespace jsonlists
