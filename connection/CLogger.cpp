#include "CLogger.h"

#include "platform/ExecutablePath.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace liblog {

namespace {

std::mutex g_processLoggerLock;
std::shared_ptr<CLogger> g_processLogger;

QString levelTag(unsigned level)
{
    switch (level) {
    case Debug:
        return QStringLiteral("[Debug] ");
    case Info:
        return QStringLiteral("[Info] ");
    case Warning:
        return QStringLiteral("[Warning] ");
    case Error:
        return QStringLiteral("[Error] ");
    default:
        return QString();
    }
}

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a failed write is dropped; the next line tries again
        data += n;
        size -= static_cast<size_t>(n);
    }
}

QByteArray toUtf16Le(const QString &text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

const char *colourOf(int level)
{
    switch (level) {
    case Debug:
        return "\033[96m";
    case Info:
        return "\033[92m";
    case Warning:
        return "\033[93m";
    case Error:
        return "\033[91m";
    default:
        return nullptr;
    }
}

} // namespace

void ConsoleEcho(int level, const QString &line)
{
    // Lines of several threads must not mix on the terminal.
    static std::mutex echoLock;
    std::lock_guard<std::mutex> lock(echoLock);
    if (!::isatty(STDOUT_FILENO))
        return;
    QString text = line;
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    QByteArray out;
    const char *colour = colourOf(level);
    if (colour)
        out += colour;
    out += text.toUtf8();
    if (colour)
        out += "\033[0m";
    out += "\r\n";
    writeAll(STDOUT_FILENO, out.constData(), static_cast<size_t>(out.size()));
}

CLogger::CLogger(const QString &name, int keepDays, bool debug, EchoFunction echo)
    : m_name(name)
    , m_echo(std::move(echo))
    , m_debug(debug)
    , m_keepDays(keepDays)
{
}

CLogger::~CLogger()
{
    std::lock_guard<std::mutex> lock(m_lock);
    closeFile();
}

void CLogger::setClock(ClockFunction clock)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_clock = std::move(clock);
}

QString CLogger::currentPath() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_path;
}

std::shared_ptr<CLogger> processLogger()
{
    std::lock_guard<std::mutex> lock(g_processLoggerLock);
    return g_processLogger;
}

void setProcessLogger(std::shared_ptr<CLogger> logger)
{
    std::shared_ptr<CLogger> previous;
    std::lock_guard<std::mutex> lock(g_processLoggerLock);
    previous.swap(g_processLogger); // goes after the lock, or with the last line that holds it
    g_processLogger = std::move(logger);
}

void CLogger::Log(unsigned level, const QString &message)
{
    const std::shared_ptr<CLogger> logger = processLogger();
    Log(logger.get(), level, message);
}

void CLogger::Log(CLogger *logger, unsigned level, const QString &message)
{
    if (!logger)
        return;
    if (level == Debug && !logger->m_debug)
        return;

    QString line;
    {
        std::lock_guard<std::mutex> lock(logger->m_lock);
        // One reading of the clock for the prefix and the file: a line stamped
        // 23:59:59 never lands in the next day's file.
        const QDateTime now = logger->m_clock ? logger->m_clock() : QDateTime::currentDateTime();
        const QTime time = now.time();
        line = QString::asprintf("%02d:%02d:%02d ", time.hour(), time.minute(), time.second());
        line += levelTag(level);
        line += message.left(kMaxLineUnits - line.size());
        line += QLatin1String("\r\n");
        if (logger->OpenLogFile(now)) {
            const QByteArray bytes = toUtf16Le(line);
            writeAll(logger->m_fd, bytes.constData(), static_cast<size_t>(bytes.size()));
        }
    }
    if (logger->m_echo)
        logger->m_echo(static_cast<int>(level), line);
}

QString CLogger::logFolder() const
{
    return platform::executableDir() + QStringLiteral("log/");
}

void CLogger::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

// Called with the lock held. While no file can be opened every line tries again.
bool CLogger::OpenLogFile(const QDateTime &now)
{
    const QDate today = now.date();
    if (m_fd >= 0 && m_date != today)
        closeFile();
    if (m_fd >= 0)
        return true;

    const QString folder = logFolder();
    RemoveOldLogs(now, folder);
    QDir().mkpath(folder); // a failure shows in the open below

    const QString path = folder + QString::asprintf("%s-%04d%02d%02d.log", qUtf8Printable(m_name),
                                                    today.year(), today.month(), today.day());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC,
                          0644);
    if (fd < 0)
        return false;
    // Only a new, empty file gets the mark: a restart on the same day appends
    // behind the existing one, and a file without a mark is left as it is.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size == 0)
        writeAll(fd, "\xFF\xFE", 2);
    m_fd = fd;
    m_date = today;
    m_path = path;
    return true;
}

// Age comes from the date in the name only, never from the file's times; names
// that are not exactly <name>-YYYYMMDD.log are never touched.
void CLogger::RemoveOldLogs(const QDateTime &now, const QString &folder) const
{
    const QRegularExpression pattern(QStringLiteral("^%1-(\\d{4})(\\d{2})(\\d{2})\\.log$")
                                         .arg(QRegularExpression::escape(m_name)));
    const qint64 limit = now.toMSecsSinceEpoch() - qint64(m_keepDays) * 24 * 3600 * 1000;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        if (!date.isValid() || date.year() < 1900)
            continue;
        if (QDateTime(date, QTime(0, 0)).toMSecsSinceEpoch() >= limit)
            continue;
        // Removal needs only the folder's write permission, so read-only files go
        // too; a failure is retried at the next cleanup.
        ::unlink(QFile::encodeName(folder + name).constData());
    }
}

} // namespace liblog
