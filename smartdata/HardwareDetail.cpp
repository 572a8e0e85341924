/*
 * Ranks one machine's processor and graphics card through a web query and shows the results under
 * two tabs. setMachine() drops the previous query, clears the views and posts the new part names;
 * the reply goes to a background read, whose result returns to showRankings(). A generation
 * counter ties the steps together: it grows with each new machine and each successful reply, and a
 * result is applied only if its number is still the current one. The machine's record is shared
 * and read-only.
 */
#include "HardwareDetail.h"
#include "ui_HardwareDetail.h"

#include "CPUAnalyse.h"
#include "RankQuery.h"
#include "ReadResult.h"
#include "VideoCardAnalyse.h"
#include "WebFormPost.h"
#include "WebHost.h"
#include "WebReplyLog.h"

#include "widgets/VnMessageBox.h"

#include <QDebug>
#include <QEvent>

#include <memory>

namespace {

// A local static is built on first use, so the hook can be set before any page exists.
std::function<void()> &readHook()
{
    static std::function<void()> hook;
    return hook;
}

const QString kSelected = QStringLiteral("QLabel{background-image:url(:/AI/images/AI/button-pressed.png);"
                                         "color:rgb(255,255,255);font-weight:bold;font-size:16px;}");
const QString kNormal = QStringLiteral("QLabel{background-image:url(:/AI/images/AI/button-normal.png);"
                                       "color:rgb(5,52,80);font-weight:bold;font-size:16px;}");

} // namespace

void HardwareDetail::setReadHookForTest(std::function<void()> hook)
{
    readHook() = std::move(hook);
}

HardwareDetail::HardwareDetail(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::HardwareDetail)
    , m_post(new WebFormPost(WebFormPost::Policy::ReplaceRunning, this))
{
    // The tabs keep their own width at the left (the form): spread over the
    // page, the second tab stood above the first view's table.
    ui->setupUi(this);
    QFont tabFont = ui->label_cpu->font();
    tabFont.setLetterSpacing(QFont::PercentageSpacing, 150);
    ui->label_cpu->setFont(tabFont);
    ui->label_vcard->setFont(tabFont);
    // The labels' enter and leave events come through eventFilter(), which sets the cursor; clicks
    // arrive as the labels' own signal.
    ui->label_cpu->installEventFilter(this);
    ui->label_vcard->installEventFilter(this);
    connect(ui->label_cpu, &MyTabButton::clicked, this, &HardwareDetail::onClickedCpu);
    connect(ui->label_vcard, &MyTabButton::clicked, this, &HardwareDetail::onClickedVCard);

    m_cpu = new CPUAnalyse(this);
    m_videoCard = new VideoCardAnalyse(this);
    ui->stackedWidget->addWidget(m_cpu);
    ui->stackedWidget->addWidget(m_videoCard);
    for (HardwareRankBase *view : views())
        connect(view, &HardwareRankBase::backToMachineList, this, &HardwareDetail::backToMachineList);
    ui->stackedWidget->setCurrentIndex(0);
    selectTab(0);

    m_post->setTimeout(kRankTimeoutMs);
    connect(m_post, &WebFormPost::finished, this, &HardwareDetail::dispatchRankReply);
}

HardwareDetail::~HardwareDetail()
{
    delete ui;
}

QList<HardwareRankBase *> HardwareDetail::views() const
{
    return {m_cpu, m_videoCard};
}

int HardwareDetail::currentTab() const
{
    return ui->stackedWidget->currentIndex();
}

void HardwareDetail::setMachine(std::shared_ptr<const HardwareRecord> machine)
{
    // Whatever was asked for the previous machine is no longer wanted.
    m_post->cancel();
    // Cancelling ends the request but not a read already running. The new number makes such a
    // read's result fail the check in showRankings().
    ++m_generation;
    m_machine = std::move(machine);
    if (m_machine) {
        qDebug().noquote() << "rank query for" << m_machine->MACHINE << "cpu" << m_machine->cpu << "/"
                           << m_machine->changecpu << "video" << m_machine->video << "/" << m_machine->changevideo;
    }
    for (HardwareRankBase *view : views())
        view->clearRanks();
    queryRanks();
    selectTab(0);
}

// Both names are needed for a query. The processor is checked first, so a machine lacking both
// gets one message; in either case nothing is posted and the views stay as setMachine() cleared
// them.
void HardwareDetail::queryRanks()
{
    const QString cpu = m_cpu->cpuQueryName(m_machine);
    if (cpu.isEmpty()) {
        VnMessageBox::information(QStringLiteral("提示"), QStringLiteral("提取CPU品牌信息失败!"), this);
        return;
    }
    const QString gpu = m_videoCard->gpuQueryName(m_machine);
    if (gpu.isEmpty()) {
        VnMessageBox::information(QStringLiteral("提示"), QStringLiteral("提取显卡信息失败!"), this);
        return;
    }
    postRankQuery(cpu, gpu);
}

void HardwareDetail::postRankQuery(const QString &cpu, const QString &gpu)
{
    // The host is read at each query: an operator's change applies at once.
    m_post->post(webhost::url(ConfigKey::RankServer, QStringLiteral("/rank?")), rankquery::requestBody(cpu, gpu));
}

void HardwareDetail::dispatchRankReply(QNetworkReply::NetworkError error, const QByteArray &body)
{
    // A failed request leaves the counter alone, so a read of an earlier good reply may still be
    // shown.
    if (error != QNetworkReply::NoError)
        return;
    // A stale read still ends (and is dropped) while a newer one runs beside it.
    const quint64 generation = ++m_generation;
    // The texts, the hook and the address are copied here on the GUI thread. The read must not
    // touch widgets from its own thread, and the address may belong to another query by the time
    // the result arrives.
    const QString cpuText = m_cpu->cpuText();
    const QString gpuText = m_videoCard->gpuText();
    const std::function<void()> hook = readHook();
    const QUrl url = m_post->url();
    ++m_readsRunning;
    startRead(
        this,
        [body, cpuText, gpuText, hook] {
            if (hook)
                hook();
            return rankquery::readReply(body, cpuText, gpuText);
        },
        [this, generation, url](const rankquery::Rankings &rankings) {
            // Counted down before the stale check, so dropped results also end isReadingRanks().
            --m_readsRunning;
            WebReplyLog::replyRead(url, rankings.problem); // a stale reply was still the service's
            showRankings(generation, rankings);
        });
}

void HardwareDetail::showRankings(quint64 generation, const rankquery::Rankings &rankings)
{
    // A reply that could not be read also stops here, leaving the views without new rankings.
    if (generation != m_generation || !rankings.read)
        return; // read for a machine or a reply no longer shown
    m_cpu->applyRanking(rankings.cpu);
    m_videoCard->applyRanking(rankings.gpu);
}

void HardwareDetail::onClickedCpu()
{
    selectTab(0);
}

void HardwareDetail::onClickedVCard()
{
    selectTab(1);
}

void HardwareDetail::selectTab(int index)
{
    // Other indexes are ignored, so the label styles and the visible page cannot drift apart.
    if (index != 0 && index != 1)
        return;
    ui->label_cpu->setStyleSheet(index == 0 ? kSelected : kNormal);
    ui->label_vcard->setStyleSheet(index == 1 ? kSelected : kNormal);
    ui->stackedWidget->setCurrentIndex(index);
}

bool HardwareDetail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->label_cpu || watched == ui->label_vcard) {
        auto *label = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Enter)
            label->setCursor(Qt::PointingHandCursor);
        else if (event->type() == QEvent::Leave)
            label->setCursor(Qt::ArrowCursor);
    }
    // The events are only observed; returning false lets the labels handle them as usual.
    return false;
}
