#include "LThPretreatment.h"

#include "LThObj.h"

#include <QThread>

LThPretreatment::LThPretreatment(LThObj *owner, QThread *thread)
    : m_owner(owner),
      m_thread(thread)
{
}

void LThPretreatment::_thFunc()
{
    if (!m_owner)
        return;
    m_owner->runPretreatment();
    // exec() has not begun yet; asked now, it returns at once and the thread ends.
    if (m_thread)
        m_thread->quit();
    // Last: from here on stop() may free this object.
    m_owner->pretreatmentLeft();
}
