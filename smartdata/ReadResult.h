#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

// What a pool thread's read of a web reply hands to the GUI thread. The read
// puts its result here and its QFutureWatcher<void>'s finished() has the GUI
// thread take it: the future itself carries nothing, because ThreadSanitizer
// cannot see the locks inside Qt's future and would call the hand-over a race.
// One object per read, shared by the job and the GUI thread's handler.
template <typename T>
class ReadResult
{
public:
    // On the reading thread, once, as its last step.
    void put(T value)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_value = std::move(value);
    }

    // On the GUI thread, once the read has finished.
    T take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::move(m_value);
    }

private:
    std::mutex m_lock;
    T m_value; // under m_lock
};

// Runs read() on a pool thread and hands what it returns to done() on
// context's thread, through a ReadResult. Each read has a watcher of its own
// that goes once done() has run, or with context. read() must own what it
// reads (copies): the caller may not wait for it. Returns the job, for a caller
// that waits for it on destruction.
template <typename Read, typename Done>
QFuture<void> startRead(QObject *context, Read read, Done done)
{
    using Value = std::decay_t<decltype(read())>;
    const auto result = std::make_shared<ReadResult<Value>>();
    auto *watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, result, done = std::move(done)] {
                         watcher->deleteLater();
                         done(result->take());
                     });
    const QFuture<void> job = QtConcurrent::run([read = std::move(read), result] { result->put(read()); });
    watcher->setFuture(job);
    return job;
}
