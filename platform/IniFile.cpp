/*
 * Reads and changes single values of an INI file kept on disk. Each call loads the whole file,
 * parse splits it into lines, and locate walks them with classify to find the section and key. A
 * read then cuts or converts the value found. A write changes or adds one line, joins the lines
 * again and hands the bytes to replaceFile. Lines stay raw bytes and become text only for the
 * comparison, so untouched ones survive even when they are not valid UTF-8. Writers share one
 * lock; readers take none and rely on the rename.
 */
#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// Writes of this process, so two read-modify-write cycles never lose an update.
std::mutex g_writeMutex;

// Text and line end of all lines, joined in order, give the file's bytes again (after the
// byte-order mark). writeString relies on this.
struct RawLine
{
    QByteArray text; // without its line end
    QByteArray eol;  // "\r\n", "\n", or empty for a last line without one
};

struct Document
{
    bool hasBom = false;
    // Stays LF when the file is empty or its only line has no end.
    QByteArray eol = "\n"; // style for lines we add
    QVector<RawLine> lines;
};

enum class LineKind { Other, Section, Entry };

struct LineInfo
{
    LineKind kind = LineKind::Other;
    QString name;
    QString value;
};

// Where a key lives: the first matching section, the first matching key in it.
struct Location
{
    // -1 stands for not found in all three indexes. A key is only looked for inside the section,
    // so a valid keyLine implies a valid sectionLine.
    int sectionLine = -1;
    int keyLine = -1;
    int lastEntryLine = -1; // where a new key of the section goes after
    QString keyName;        // the key as spelled in the file
    QString value;
};

// Splits at LF without losing a byte. "a\r\nb" gives "a" with CR LF and "b" with an empty end; a
// final line end adds no empty line after it, and empty data gives no lines.
Document parse(const QByteArray &data)
{
    Document doc;
    doc.hasBom = data.startsWith(kUtf8Bom);
    const QByteArray body = doc.hasBom ? data.mid(kUtf8Bom.size()) : data;
    bool styleKnown = false;
    int pos = 0;
    while (pos < body.size()) {
        RawLine line;
        const int nl = body.indexOf('\n', pos);
        if (nl < 0) {
            line.text = body.mid(pos);
            pos = body.size();
        } else {
            int end = nl;
            line.eol = "\n";
            // The test against pos keeps an empty line from looking at the byte before its own
            // start. A CR that no LF follows stays in the text.
            if (end > pos && body.at(end - 1) == '\r') {
                --end;
                line.eol = "\r\n";
            }
            line.text = body.mid(pos, end - pos);
            pos = nl + 1;
            // The first line that has an end decides the style for added lines, also in a file
            // that mixes both.
            if (!styleKnown) {
                doc.eol = line.eol;
                styleKnown = true;
            }
        }
        doc.lines.append(line);
    }
    return doc;
}

// Comment marks count only at the start of a line: "a=1 ;x" is an entry with the value "1 ;x".
// Blank lines, comments and lines without a usable name stay Other.
LineInfo classify(const QByteArray &raw)
{
    LineInfo info;
    const QString text = QString::fromUtf8(raw).trimmed();
    if (text.isEmpty() || text.at(0) == QLatin1Char(';') || text.at(0) == QLatin1Char('#'))
        return info;
    if (text.at(0) == QLatin1Char('[')) {
        // A header without its bracket still opens a section: "[Net" and "[ Net ] x" both give
        // "Net".
        const int close = text.indexOf(QLatin1Char(']'), 1);
        info.kind = LineKind::Section;
        info.name = (close < 0 ? text.mid(1) : text.mid(1, close - 1)).trimmed();
        return info;
    }
    const int eq = text.indexOf(QLatin1Char('='));
    // Refuses a line without an equals sign and one with nothing before it ("=5"). The first sign
    // splits, so "a=b=c" is the key "a" with the value "b=c".
    if (eq <= 0)
        return info;
    info.kind = LineKind::Entry;
    info.name = text.left(eq).trimmed();
    info.value = text.mid(eq + 1).trimmed();
    return info;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

Location locate(const Document &doc, const QString &section, const QString &key)
{
    Location loc;
    const QString wantedSection = section.trimmed();
    const QString wantedKey = key.trimmed();
    for (int i = 0; i < doc.lines.size(); ++i) {
        const LineInfo info = classify(doc.lines.at(i).text);
        if (info.kind == LineKind::Section) {
            // The next header of any name ends the search, so a second section with the same name
            // is not looked at.
            if (loc.sectionLine >= 0)
                break;
            if (sameName(info.name, wantedSection)) {
                loc.sectionLine = i;
                loc.lastEntryLine = i;
            }
        } else if (info.kind == LineKind::Entry && loc.sectionLine >= 0) {
            // Blank lines and comments do not move this, so a new key lands directly below the
            // last entry and not after the gap before the next section.
            loc.lastEntryLine = i;
            // The first of several equal keys wins, for reading and for writing.
            if (loc.keyLine < 0 && sameName(info.name, wantedKey)) {
                loc.keyLine = i;
                loc.keyName = info.name;
                loc.value = info.value;
            }
        }
    }
    return loc;
}

bool readFile(const QString &path, QByteArray *data, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    *data = file.readAll();
    // readAll returns what it got before an error. Without this check a partial read would pass
    // for the whole file, and a write would then drop the rest.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// Nothing for an unreadable file, a missing section or a missing key. A key with no text after its
// equals sign gives an empty string instead, so readString returns that and not the default.
std::optional<QString> lookup(const QString &path, const QString &section, const QString &key)
{
    QByteArray data;
    if (!readFile(path, &data, nullptr))
        return std::nullopt;
    const Location loc = locate(parse(data), section, key);
    if (loc.keyLine < 0)
        return std::nullopt;
    return loc.value;
}

// One unit is left for the terminator: "hello" with 4 units gives "hel", and 1 unit gives an empty
// text.
QString cutToBuffer(const QString &text, int bufferUnits)
{
    if (bufferUnits <= 0)
        return QString();
    return text.left(bufferUnits - 1);
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Reads errno itself, so call it directly after the failed call, before anything else can change
// it.
QString errnoText(const QString &what, const QString &path)
{
    return QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// write may take only part of the bytes, so the loop goes on from where it stopped. A result of 0
// counts as failure, or the loop might never end.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

// Temporary file beside the target, fsync, rename over it: the target is never
// half written, even when the process dies in the middle.
bool replaceFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QByteArray target = QFile::encodeName(path);
    // Beside the target because rename works only within one file system. mkostemp puts the real
    // name into this buffer, which the later calls use.
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(error, errnoText(QStringLiteral("cannot create a temporary file for"), path));
    const QString tempName = QFile::decodeName(temp);
    QString cause;
    // The first failing step sets the cause and skips the rest. The data is flushed before the
    // rename, so the new name does not reach the disk ahead of its content.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        cause = errnoText(QStringLiteral("cannot set the mode of"), tempName);
    else if (!writeAll(fd, bytes))
        cause = errnoText(QStringLiteral("cannot write"), tempName);
    else if (::fsync(fd) != 0)
        cause = errnoText(QStringLiteral("cannot flush"), tempName);
    // The descriptor is closed on every path; a close error is reported only when nothing failed
    // earlier.
    if (::close(fd) != 0 && cause.isEmpty())
        cause = errnoText(QStringLiteral("cannot close"), tempName);
    if (cause.isEmpty() && ::rename(temp.constData(), target.constData()) != 0)
        cause = errnoText(QStringLiteral("cannot replace"), path);
    if (!cause.isEmpty()) {
        ::unlink(temp.constData());
        return fail(error, cause);
    }
    // The rename itself reaches the disk with the folder.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The target is already replaced here, so a folder that cannot be opened does not turn the
    // write into a failure.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
}

QString IniFile::readString(const QString &section, const QString &key, int bufferUnits,
                            const QString &defaultValue) const
{
    // The default is cut to the buffer size as well.
    return cutToBuffer(lookup(m_path, section, key).value_or(defaultValue), bufferUnits);
}

int IniFile::readInt(const QString &section, const QString &key, int defaultValue) const
{
    const std::optional<QString> value = lookup(m_path, section, key);
    if (!value || value->isEmpty())
        return defaultValue;
    const QString &text = *value;
    int i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Unsigned, because overflow then wraps by definition: "4294967297" gives 1. For "-5" the 5
    // becomes 4294967291, which converts to -5.
    quint32 number = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        number = number * 10u + static_cast<quint32>(c.unicode() - '0');
    }
    if (negative)
        number = 0u - number;
    return static_cast<int>(number);
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value,
                          QString *error) const
{
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    if (sectionName.isEmpty() || keyName.isEmpty())
        return fail(error, QStringLiteral("cannot write to %1: empty section or key name").arg(m_path));
    // A bracket inside the name would end the header early: "a]b" would be read back as "a".
    if (hasLineBreak(sectionName) || sectionName.contains(QLatin1Char(']')))
        return fail(error, QStringLiteral("cannot write to %1: invalid section name \"%2\"")
                               .arg(m_path, sectionName));
    // The first equals sign splits a line, so the key "a=b" with the value 1 would be read back as
    // "a" with "b=1".
    if (hasLineBreak(keyName) || keyName.contains(QLatin1Char('=')))
        return fail(error, QStringLiteral("cannot write to %1: invalid key name \"%2\"").arg(m_path, keyName));
    if (hasLineBreak(value))
        return fail(error, QStringLiteral("cannot write [%1] %2 to %3: the value holds a line break")
                               .arg(sectionName, keyName, m_path));

    // Held from the read to the rename, since a write in between would be overwritten with older
    // content.
    std::lock_guard<std::mutex> lock(g_writeMutex);
    QByteArray data;
    // A missing file counts as an empty document. One that exists but cannot be read stops the
    // write, or it would be replaced by a file with just the new key.
    if (QFileInfo::exists(m_path) && !readFile(m_path, &data, error))
        return false;

    Document doc = parse(data);
    const Location loc = locate(doc, sectionName, keyName);
    if (loc.keyLine >= 0) {
        // Keeps the file's spelling of the key and the line's own end; blanks around the equals
        // sign are not kept.
        doc.lines[loc.keyLine].text = (loc.keyName + QLatin1Char('=') + value).toUtf8();
    } else {
        const RawLine entry{(keyName + QLatin1Char('=') + value).toUtf8(), doc.eol};
        if (loc.sectionLine >= 0) {
            // A last line without an end gets one first, otherwise "a=1" and "b=2" would become
            // "a=1b=2". The reference is used before the insert, which may move the lines in
            // memory.
            RawLine &before = doc.lines[loc.lastEntryLine];
            if (before.eol.isEmpty())
                before.eol = doc.eol;
            doc.lines.insert(loc.lastEntryLine + 1, entry);
        } else {
            if (!doc.lines.isEmpty() && doc.lines.last().eol.isEmpty())
                doc.lines.last().eol = doc.eol;
            doc.lines.append(RawLine{(QLatin1Char('[') + sectionName + QLatin1Char(']')).toUtf8(), doc.eol});
            doc.lines.append(entry);
        }
    }

    QByteArray out;
    out.reserve(data.size() + 64);
    if (doc.hasBom)
        out += kUtf8Bom;
    for (const RawLine &line : qAsConst(doc.lines)) {
        out += line.text;
        out += line.eol;
    }
    return replaceFile(m_path, out, error);
}

} // namespace platform
