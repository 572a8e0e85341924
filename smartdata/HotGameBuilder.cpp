/*
 * Hands each refresh job to a worker thread that reads and ranks the games, then announces the
 * result with ready() for the page to fetch through take().
 */
#include "HotGameBuilder.h"

HotGameBuilder::HotGameBuilder(QObject *parent)
    : QObject(parent)
    , m_worker(QStringLiteral("hotgames"), &HotGameBuilder::run, [this] { emit ready(); })
{
}

HotGameBuilder::~HotGameBuilder()
{
    // The thread emits our ready(): it ends here, before any part of us goes.
    m_worker.stop();
}

void HotGameBuilder::build(HotGameJob job)
{
    m_worker.post(std::move(job));
}

HotGameResult HotGameBuilder::run(const HotGameJob &job)
{
    HotGameResult out;
    out.serial = job.serial;
    // A job without a snapshot function ranks an empty snapshot, and its result still carries the
    // serial.
    out.games = hotgames::ranked(job.snapshot ? job.snapshot() : HotGameSnapshot(), job.order);
    return out;
}

bool HotGameBuilder::take(HotGameResult &result)
{
    return m_worker.take(result);
}

void HotGameBuilder::setHeldForTest(bool held)
{
    m_worker.setHeldForTest(held);
}

bool HotGameBuilder::isHoldingForTest() const
{
    return m_worker.isHoldingForTest();
}
