#pragma once

#include <QObject>
#include <QString>

class QThread;

// Asks the management service for the day's highest number of machines online
// on a thread of its own, so that the GUI never waits on the exchange. One
// query at a time: a request while one runs is skipped.
class MaxOnlineQuery : public QObject
{
    Q_OBJECT
public:
    // The query itself, replaceable in tests; returns the count or a negative
    // value with the error text set.
    using Query = int (*)(QString &errorText);

    explicit MaxOnlineQuery(QObject *parent = nullptr);
    // Waits for a query under way; its own time-outs bound it.
    ~MaxOnlineQuery() override;

    // False when a query is already under way.
    bool request();
    bool isBusy() const { return m_busy; }

    static void setQueryForTest(Query query);

signals:
    // The query's result, on the thread that owns this object.
    void answered(int count, const QString &errorText);

private:
    QThread *m_thread;
    QObject *m_worker; // lives on m_thread
    bool m_busy = false;
};
