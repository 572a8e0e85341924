#include "HardwareListThObj.h"

#include "dataaccess/HardwareQueries.h"

HardwareListThObj::HardwareListThObj(QObject *parent)
    : LThObj(parent)
{
}

HardwareListThObj::~HardwareListThObj()
{
    shutdown();
}

bool HardwareListThObj::doWork(int *, int *, QString *resultText)
{
    load(resultText);
    pause();
    emit _flush();
    return true;
}

int HardwareListThObj::result(QString *resultText)
{
    return load(resultText);
}

int HardwareListThObj::load(QString *resultText)
{
    // A list that was not read whole (no reply, an error status, a reply that
    // runs past its end) is no fact: the last good one stays.
    HardwareMap fresh;
    QString error;
    const int code = QueryHardwareList(fresh, error);
    if (code == 0) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_records.swap(fresh);
    }
    if (resultText)
        *resultText = error;
    return code;
}

HardwareMap HardwareListThObj::records() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records;
}

bool HardwareListThObj::record(const QString &machine, HardwareRecord &out) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = m_records.constFind(machine);
    if (found == m_records.constEnd())
        return false;
    out = *found;
    return true;
}
