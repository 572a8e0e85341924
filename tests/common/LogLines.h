#pragma once

// The lines the process logs while a LogLines lives, kept in memory (no file,
// no echo); the process logger is none again once it goes. Header-only: a test
// that uses it links the connection library anyway.

#include "connection/CLogger.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class LogLines
{
public:
    LogLines()
    {
        auto state = m_state;
        liblog::setProcessLogger(std::make_shared<liblog::CLogger>(
            QStringLiteral("vconsole"), 7, false, [state](int, const QString &line) {
                std::lock_guard<std::mutex> lock(state->lock);
                state->lines.append(line);
            }));
    }
    ~LogLines() { liblog::setProcessLogger(nullptr); }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    QStringList all() const
    {
        std::lock_guard<std::mutex> lock(m_state->lock);
        return m_state->lines;
    }
    // The lines that hold `needle`.
    QStringList holding(const QString &needle) const { return all().filter(needle); }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_state->lock);
        m_state->lines.clear();
    }

private:
    // Shared with the logger, which a worker's thread may still hold for a last line.
    struct State
    {
        std::mutex lock;
        QStringList lines;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
