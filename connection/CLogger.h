#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace liblog {

enum LogLevel : unsigned {
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
};

// Receives every written line (CR LF included) after the file work is done.
using EchoFunction = std::function<void(int level, const QString &line)>;
// Returns the current local time; tests replace it to move through days.
using ClockFunction = std::function<QDateTime()>;

// Writes the line to standard output in the level's colour, only when standard
// output is a terminal; otherwise it writes nothing.
void ConsoleEcho(int level, const QString &line);

// One log file per local day at <executable folder>/log/<name>-YYYYMMDD.log,
// UTF-16LE with a byte-order mark and CR LF line ends, each line
// "HH:MM:SS [Level] message". Opening a day's file first removes the log's
// files whose date lies more than keepDays days back.
class CLogger
{
public:
    static constexpr int kMaxLineUnits = 8189; // prefix and message; CR LF follow

    CLogger(const QString &name, int keepDays, bool debug = false, EchoFunction echo = ConsoleEcho);
    virtual ~CLogger();

    CLogger(const CLogger &) = delete;
    CLogger &operator=(const CLogger &) = delete;

    // Appends one line. Drops it quietly when logger is null and drops Debug
    // lines unless enabled. Callers build the message with QString::arg.
    static void Log(CLogger *logger, unsigned level, const QString &message);
    // The same to the process's logger; dropped before the connection layer
    // starts and after it stops.
    static void Log(unsigned level, const QString &message);

    void setClock(ClockFunction clock);

    // Path of the open file; empty while none is open.
    QString currentPath() const;

private:
    bool OpenLogFile(const QDateTime &now);
    void RemoveOldLogs(const QDateTime &now, const QString &folder) const;
    void closeFile();
    QString logFolder() const;

    mutable std::mutex m_lock;
    int m_fd = -1;
    QDate m_date;
    QString m_name;
    QString m_path;
    EchoFunction m_echo;
    bool m_debug;
    int m_keepDays;
    ClockFunction m_clock;
};

// The connection layer's logger: set when its run starts, cleared when it ends.
// Any thread may log meanwhile; a line being written keeps the logger it took
// alive, so a pass that outlives the run never writes into a freed logger.
std::shared_ptr<CLogger> processLogger();
void setProcessLogger(std::shared_ptr<CLogger> logger);

} // namespace liblog
