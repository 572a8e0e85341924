#include "SrcMgr.h"

#include "SrcRefresh.h"
#include "SyncGameList.h"

#include "connection/NetWork.h"
#include "dataaccess/DiskQueries.h"
#include "dataaccess/ReplyProblemLog.h"
#include "platform/StopWithApplication.h"
#include "platform/ThreadName.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

namespace {

qint64 monotonicMs()
{
    static QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

} // namespace

SrcMgr *SrcMgr::instance()
{
    static SrcMgr mgr;
    // The refresh sends through the socket table, a static that may have been
    // made after the holder and would then end first.
    return platform::stoppedWithTheApplication(&mgr, [](SrcMgr *holder) { holder->stopAll(); });
}

SrcMgr::SrcMgr(QObject *parent)
    : QThread(parent)
    , m_refresh(std::make_unique<SrcRefresh>())
{
    setObjectName(platform::threadName(QStringLiteral("srcmgr")));
    monotonicMs();
}

SrcMgr::~SrcMgr()
{
    // A refresh stops at its next step; each step's exchanges are bounded.
    if (!stopRefresh(kStopTimeoutMs)) {
        wait();
        std::lock_guard<std::mutex> seen(m_sleepLock);
    }
}

qint64 SrcMgr::now() const
{
    return m_clock ? m_clock() : monotonicMs();
}

void SrcMgr::setClockForTest(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

void SrcMgr::setTimingForTest(int refreshIntervalMs, int idleSleepMs)
{
    m_refreshIntervalMs = refreshIntervalMs > 0 ? refreshIntervalMs : kRefreshIntervalMs;
    m_idleSleepMs = idleSleepMs > 0 ? idleSleepMs : kIdleSleepMs;
}

void SrcMgr::setStepHookForTest(std::function<void(const char *)> hook)
{
    m_stepHook = std::move(hook);
}

void SrcMgr::setAttachHookForTest(std::function<void()> hook)
{
    m_attachHook = std::move(hook);
}

void SrcMgr::setShowPage(QObject *page)
{
    // One step with respect to publish(): a refresh swapped in before it is seen
    // here and called at once, one swapped in after it finds the page connected.
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    if (m_showPage)
        disconnect(this, SIGNAL(myUpdateLocalSrcSignal()), m_showPage, SLOT(onUpdateSection()));
    m_showPage = page;
    if (!page)
        return;
    connect(this, SIGNAL(myUpdateLocalSrcSignal()), page, SLOT(onUpdateSection()), Qt::QueuedConnection);
    if (m_attachHook)
        m_attachHook();
    if (m_data.refreshCount != 0)
        QMetaObject::invokeMethod(page, "onUpdateSection", Qt::QueuedConnection);
}

void SrcMgr::setGameHotPage(QObject *page)
{
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    if (m_hotPage)
        disconnect(this, SIGNAL(myUpdateGameHotSignal()), m_hotPage, SLOT(onUpdateSection()));
    m_hotPage = page;
    if (page)
        connect(this, SIGNAL(myUpdateGameHotSignal()), page, SLOT(onUpdateSection()), Qt::QueuedConnection);
}

SrcData SrcMgr::data() const
{
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    return m_data;
}

GameTypeMap SrcMgr::types() const
{
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    return m_data.types;
}

GameMap SrcMgr::games() const
{
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    return m_data.games;
}

GameIdList SrcMgr::ranking() const
{
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    return m_data.ranking;
}

GameIdList SrcMgr::p2pTaskIds() const
{
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    return m_data.p2pTaskIds;
}

QVector<ServerRecord> SrcMgr::servers() const
{
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    return m_data.servers;
}

QMap<QString, QVector<DiskRecord>> SrcMgr::serverDisks() const
{
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    return m_data.serverDisks;
}

QString SrcMgr::consoleServerName() const
{
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    return m_data.consoleServerName;
}

qint64 SrcMgr::queuedBytesOnDrive(int drive) const
{
    std::lock_guard<std::mutex> lock(m_diskLock);
    return m_queuedBytes.value(QChar(ushort(drive & 0xFFFF)), 0);
}

QVector<DiskRecord> SrcMgr::getConsoleDiskInfo()
{
    ServerRecord console;
    bool found = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_dataLock);
        for (const ServerRecord &server : qAsConst(m_data.servers)) {
            if (server.isconsole) {
                console = server;
                found = true;
                m_data.consoleServerName = server.SERVER;
                break;
            }
        }
    }
    QVector<DiskRecord> disks;
    if (!found)
        return disks;
    QString error;
    if (QueryServerDisks(console, disks, error) == 0)
        return disks;
    // Not answered: what the last refresh read, rather than no disks at all.
    std::lock_guard<std::recursive_mutex> lock(m_dataLock);
    return m_data.serverDisks.value(console.SERVER);
}

bool SrcMgr::stopRefresh(int timeoutMs)
{
    {
        std::lock_guard<std::mutex> lock(m_sleepLock);
        m_stop = true;
    }
    m_sleepWake.notify_all();
    const bool ended = wait(QDeadlineTimer(std::max(timeoutMs, 0)));
    if (ended) {
        // QThread::wait synchronises inside QtCore, out of the thread checker's sight.
        // The thread's last act is to pass this lock, so taking it orders the two.
        std::lock_guard<std::mutex> seen(m_sleepLock);
    }
    return ended;
}

bool SrcMgr::stopAll(int timeoutMs)
{
    QElapsedTimer spent;
    spent.start();
    const bool refreshEnded = stopRefresh(timeoutMs);
    const int left = int(std::max<qint64>(timeoutMs - spent.elapsed(), 0));
    const bool syncEnded = SyncGameList::instance()->stopSync(left);
    return refreshEnded && syncEnded;
}

void SrcMgr::onSyncDataOfGameList()
{
    {
        std::lock_guard<std::mutex> lock(m_sleepLock);
        m_listPublished = true;
    }
    m_sleepWake.notify_all();
}

void SrcMgr::_serverListChange()
{
    NetWorkRefreshServerList();
}

void SrcMgr::_onSelectChanged(int, qulonglong)
{
}

bool SrcMgr::refreshOnce()
{
    std::lock_guard<std::mutex> running(m_refreshRun);
    try {
        SrcData built;
        const SrcRefresh::Outcome outcome = m_refresh->run(
            built, [this] { return m_stop.load(); }, m_stepHook);
        // A refresh that ends after the stop is not shown: the pages may be going.
        if (outcome != SrcRefresh::Outcome::Complete || m_stop)
            return false;
        // Compared here, outside the lock: the page would otherwise compare every
        // game on the GUI thread after each refresh.
        const GameMap published = games();
        publish(built, built.games == published ? &published : nullptr);
        return true;
    } catch (const std::exception &e) {
        // Memory running out (or a container's limit) fails this refresh like
        // any other failure: the last picture stays and the thread goes on.
        const QString cause = QString::fromLocal8Bit(e.what());
        ReplyProblemLog::report(
            QStringLiteral("resource-centre refresh:") + cause,
            QStringLiteral("resource-centre refresh failed (%1); the last picture stays").arg(cause));
        return false;
    }
}

void SrcMgr::publishForTest(SrcData data)
{
    publish(data);
}

void SrcMgr::publish(SrcData &built, const GameMap *sameGames)
{
    bool showAttached = false;
    bool hotDue = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_dataLock);
        built.refreshCount = m_data.refreshCount + 1;
        // Equal to the games still published (nothing swapped in since the comparison).
        const bool same = sameGames && sameGames->isSharedWith(m_data.games);
        built.gamesVersion = same ? m_data.gamesVersion : m_data.gamesVersion + 1;
        {
            std::lock_guard<std::mutex> disks(m_diskLock);
            m_queuedBytes = built.queuedBytes;
        }
        std::swap(m_data, built);
        showAttached = !m_showPage.isNull();
        const qint64 t = now();
        if (m_hotPage && (!m_hotSignalled || t - m_lastHotSignal >= kHotGameIntervalMs)) {
            hotDue = true;
            m_hotSignalled = true;
            m_lastHotSignal = t;
        }
    }
    // The old picture goes with `built`, outside the lock.
    if (showAttached)
        emit myUpdateLocalSrcSignal();
    if (hotDue)
        emit myUpdateGameHotSignal();
}

void SrcMgr::run()
{
    bool refreshed = false;
    qint64 lastRefresh = 0;
    while (!m_stop) {
        const qint64 t = now();
        {
            std::unique_lock<std::mutex> lock(m_sleepLock);
            if (refreshed && t - lastRefresh <= m_refreshIntervalMs && !m_listPublished) {
                m_sleepWake.wait_for(lock, std::chrono::milliseconds(m_idleSleepMs.load()),
                                     [this] { return m_stop.load() || m_listPublished; });
                continue;
            }
            // A list published during this refresh makes another.
            m_listPublished = false;
        }
        refreshOnce();
        lastRefresh = t;
        refreshed = true;
    }
    std::lock_guard<std::mutex> leaving(m_sleepLock);
}
