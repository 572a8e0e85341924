#pragma once

#include "connection/LThObj.h"
#include "dataaccess/HardwareRecord.h"

#include <QString>

#include <mutex>

// Loads the hardware list (tPcHdInfo with the reported changes of
// tPcHdInfoChange) in the background. Each cycle ends paused with _flush;
// the page takes the records over and starts the worker again, so a load
// follows the previous one by the interval. A load from scratch goes through
// the pretreatment and arrives with _pretreatment.
class HardwareListThObj : public LThObj
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 15000;

    explicit HardwareListThObj(QObject *parent = nullptr);
    ~HardwareListThObj() override;

    // One load on the worker thread, then pause and _flush; always true.
    bool doWork(int *first, int *second, QString *resultText) override;
    // One load on the pretreatment thread; its code goes out with _pretreatment.
    int result(QString *resultText) override;

    // A copy of the records of the last load that read the whole list.
    HardwareMap records() const;
    // One machine's record of the last load; false when it is not there.
    bool record(const QString &machine, HardwareRecord &out) const;

private:
    int load(QString *resultText);

    mutable std::mutex m_lock;
    HardwareMap m_records;
};
