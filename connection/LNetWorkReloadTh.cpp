#include "LNetWorkReloadTh.h"

#include "LNetWork.h"

LNetWorkReloadTh::LNetWorkReloadTh(LNetWork *owner)
    : LThObj(nullptr)
    , m_owner(owner)
{
}

LNetWorkReloadTh::~LNetWorkReloadTh()
{
    shutdown();
}

bool LNetWorkReloadTh::doWork(int *, int *, QString *)
{
    // A good load pauses this worker; a failed one leaves it running.
    m_owner->reload();
    return true;
}
