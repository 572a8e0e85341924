#include "HotGameBuilder.h"

#include "platform/ThreadName.h"

HotGameBuilder::HotGameBuilder(QObject *parent)
    : QObject(parent)
{
}

HotGameBuilder::~HotGameBuilder()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        m_hasNext = false;
        m_next = HotGameJob();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void HotGameBuilder::build(HotGameJob job)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_next = std::move(job);
        m_hasNext = true;
    }
    if (!m_thread.joinable())
        m_thread = std::thread(&HotGameBuilder::loop, this);
    m_wake.notify_all();
}

void HotGameBuilder::loop()
{
    platform::setCurrentThreadName(QStringLiteral("hotgames"));
    for (;;) {
        HotGameJob job;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || m_hasNext; });
            if (m_stop)
                return;
            job = std::move(m_next);
            m_next = HotGameJob();
            m_hasNext = false;
            m_holding = m_held;
            m_wake.wait(lock, [this] { return m_stop || !m_held; });
            m_holding = false;
            if (m_stop)
                return;
        }
        HotGameResult result = run(job);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_done = std::move(result);
            m_hasDone = true;
        }
        emit ready();
    }
}

HotGameResult HotGameBuilder::run(const HotGameJob &job)
{
    HotGameResult out;
    out.serial = job.serial;
    out.games = hotgames::ranked(job.snapshot ? job.snapshot() : HotGameSnapshot(), job.order);
    return out;
}

bool HotGameBuilder::take(HotGameResult &result)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_hasDone)
        return false;
    result = std::move(m_done);
    m_done = HotGameResult();
    m_hasDone = false;
    return true;
}

void HotGameBuilder::setHeldForTest(bool held)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_held = held;
    }
    m_wake.notify_all();
}

bool HotGameBuilder::isHoldingForTest() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_holding;
}
