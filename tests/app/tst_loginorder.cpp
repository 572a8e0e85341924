// The order in which a login makes the process-wide objects: the connection
// layer's manager is started before the data access's login object exists, so
// that the login object goes first at exit. A process of its own: the objects
// are made only once per process.
#include "common/LoginCafe.h"
#include "common/Loopback.h"

#include "shell/LoginStep.h"

#include "connection/NetWork.h"
#include "dataaccess/DynamicManager.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <mutex>

// Qt's own hook table: slot 3 is called with every QObject being made.
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {

constexpr int kAddQObjectHook = 3;

std::mutex g_madeLock;
QVector<QPair<const QObject *, bool>> g_made; // object, connection layer started when it was made
std::atomic<bool> g_armed{false};

void noteObject(QObject *object)
{
    if (!g_armed.load())
        return;
    const bool started = NetWorkWaitReady(0) != -1; // -1: no run has started
    std::lock_guard<std::mutex> lock(g_madeLock);
    g_made.append(qMakePair(static_cast<const QObject *>(object), started));
}

} // namespace

class TestLoginOrder : public QObject
{
    Q_OBJECT

private slots:
    void connectionLayerBeforeLoginObject()
    {
        LoginCafe::configureLinks();
        QTemporaryDir keyDir;
        PasswordVault::setKeyFilePathForTest(keyDir.filePath(QStringLiteral("key")));
        LoginCafe cafe(loopback::address(1));
        QString error;
        QVERIFY2(cafe.setUp(&error), qPrintable(error));
        LoginCafe::writeSettings(cafe.address(), -1, -1, QString());

        const quintptr previous = qtHookData[kAddQObjectHook];
        qtHookData[kAddQObjectHook] = reinterpret_cast<quintptr>(&noteObject);
        g_armed.store(true);
        const int result = LoginToServer(cafe.address(), QStringLiteral("pw"));
        g_armed.store(false);
        qtHookData[kAddQObjectHook] = previous;
        QCOMPARE(result, 1);

        const QObject *loginObject = DynamicManager::instance();
        std::lock_guard<std::mutex> lock(g_madeLock);
        const auto made = std::find_if(g_made.begin(), g_made.end(),
                                       [loginObject](const auto &m) { return m.first == loginObject; });
        QVERIFY2(made != g_made.end(), "the login object was made before the login");
        QVERIFY2(made->second, "the login object was made before the connection layer started");
        PasswordVault::setKeyFilePathForTest(QString());
    }
};

QTEST_MAIN(TestLoginOrder)
#include "tst_loginorder.moc"
