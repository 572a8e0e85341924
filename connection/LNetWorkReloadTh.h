#pragma once

#include "LThObj.h"

class LNetWork;

// Reads the socket table's server list again after a failed load, one attempt
// per pass, until a load succeeds; then it pauses until the next failure.
class LNetWorkReloadTh : public LThObj
{
    Q_OBJECT
public:
    explicit LNetWorkReloadTh(LNetWork *owner);
    ~LNetWorkReloadTh() override;

    bool doWork(int *first, int *second, QString *resultText) override;

private:
    LNetWork *m_owner;
};
