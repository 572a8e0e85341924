/*
 * Each pass gets a socket from the table's connect and hands it back for storage; the fields are
 * read without a lock, so set them before start().
 */
#include "LNetWorkTh.h"

#include "LNetWork.h"

LNetWorkTh::LNetWorkTh(LNetWork *owner)
    : LThObj(nullptr),
      m_owner(owner)
{
}

LNetWorkTh::~LNetWorkTh()
{
    // The pass reads the members below.
    shutdown();
}

QString LNetWorkTh::threadName() const
{
    // An unset channel (-1) also shows as d.
    const QChar channel = m_channel == LNetWork::kExtChannel ? QLatin1Char('e') : QLatin1Char('d');
    return QStringLiteral("LNet %1%2 %3").arg(channel).arg(m_serviceId).arg(m_serverName);
}

bool LNetWorkTh::doWork(int *, int *, QString *)
{
    if (!m_owner || m_serviceId == 0 || (m_channel != LNetWork::kDbChannel && m_channel != LNetWork::kExtChannel))
        return false;
    if (!m_owner->isListed(m_serverName))
        return false;
    QString link;
    const int s = m_owner->connectOn(m_channel, m_serverName, m_serviceId, &link);
    if (s == -1)
        return true; // again after the interval
    m_owner->storeReconnected(this, s, link);
    // False would end the loop; after true a later start() just resumes it.
    return true;
}
