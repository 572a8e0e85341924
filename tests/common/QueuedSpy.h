#pragma once

#include <QList>
#include <QObject>
#include <QTest>
#include <QVariant>

// Records a signal that a worker emits on its own thread. QSignalSpy records on
// the emitting thread, while the test thread reads its list, waits on it and
// destroys it: a race. This one has each emission queued to the thread it lives
// on and records there; emissions still queued go with it.
class QueuedSpy : public QObject
{
public:
    template <typename Sender, typename Owner, typename... Args>
    QueuedSpy(const Sender *sender, void (Owner::*signal)(Args...))
    {
        connect(
            sender, signal, this, [this](Args... args) { m_calls.append(QVariantList{QVariant::fromValue(args)...}); },
            Qt::QueuedConnection);
    }

    int count() const { return m_calls.size(); }
    // The arguments of the emission at index.
    QVariantList at(int index) const { return m_calls.at(index); }

    // Runs the events until one more emission came, at most ms; true when it came.
    bool wait(int ms)
    {
        const int before = count();
        return QTest::qWaitFor([&] { return count() > before; }, ms);
    }

private:
    QList<QVariantList> m_calls;
};
