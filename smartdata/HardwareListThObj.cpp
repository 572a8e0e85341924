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
    // A reply that runs past its end ends the query with -1 inside the data
    // access; whatever was read is a consistent set of whole rows.
    HardwareMap fresh;
    QString error;
    const int code = QueryHardwareList(fresh, error);
    {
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
