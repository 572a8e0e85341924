#include "BenchLinks.h"

#include "ClientInfoStore.h"
#include "DbServiceManager.h"
#include "connection/LNetWork.h"
#include "connection/LockHolder.h"
#include "connection/NetWork.h"

namespace benchlinks {

bool start(QString *error, bool loginCaches)
{
    ResolveSRWLockApi();
    if (NetWorkInit() != 0 || NetWorkWaitReady(10000) != 0) {
        *error = QStringLiteral("the pooled links did not start");
        return false;
    }
    if (!LNetWork::instance()->reload()) {
        *error = QStringLiteral("the socket table did not load the server list");
        return false;
    }
    if (loginCaches) {
        DbServiceManager::instance()->load();
        ClientInfoStore::instance()->load();
    }
    return true;
}

} // namespace benchlinks
