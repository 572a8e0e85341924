/*
 * Loads the P2P download settings into a form and writes the edited values back through
 * SrcDataAccess. The constructor builds the form, wires its signals and reads last, so that
 * loadSettings() works on a complete dialog. A read result of 0 sets m_loaded; any other result
 * leads to showReadFailure() and makes onYesBtnClicked() return without writing. Fibre and ADSL
 * have separate speed tables, so a change of mode refills the speed list. The port check runs
 * elsewhere: checkPortMap goes out as a signal and the answer comes back through
 * oncheckPortResult().
 */
#include "SrcDownloadSetDlg.h"

#include "SettingsReadFailure.h"
#include "SpeedTables.h"
#include "SrcDownloadTimeSetDlg.h"
#include "WaitCursor.h"
#include "ui_SrcDownloadSetSection.h"

#include "gamedownload/data/SrcDataAccess.h"
#include "widgets/VnMessageBox.h"

#include <QLabel>

namespace {

// The form needs 252 x 246 inside the body.
constexpr int kBoxWidth = 300;
constexpr int kBoxHeight = 340;

// Gives m_settings defined values before loadSettings() hands the same object to the read.
P2PSettings defaultSettings()
{
    P2PSettings settings;
    settings.p2ptasknum = 3;
    settings.p2pfibermode = 1;
    settings.p2pdspeed = 0;
    settings.enablep2ptimespeed = false;
    return settings;
}

} // namespace

SrcDownloadSetDlg::SrcDownloadSetDlg(QWidget *parent)
    : LTBox(parent)
    , m_form(std::make_unique<Ui_SrcDownloadSetSection>())
    , m_settings(defaultSettings())
{
    m_formWidget = new QWidget(ui.body);
    m_form->setupUi(m_formWidget);
    setBody(m_formWidget);
    setTitle(QStringLiteral("下载设置"));
    setBoxSize(kBoxWidth, kBoxHeight);

    connect(m_form->btn_time, &QToolButton::clicked, this, &SrcDownloadSetDlg::_onBtnTimeSetClicked);
    // The radio buttons use clicked, which setChecked() does not emit, so loading the stored mode
    // does not run the slots that jump to the first speed.
    connect(m_form->radio_adsl, &QRadioButton::clicked, this, &SrcDownloadSetDlg::onClickedAdsl);
    connect(m_form->radio_line, &QRadioButton::clicked, this, &SrcDownloadSetDlg::onClickedLine);
    // The single limit and the hourly limits exclude each other, so one control is enabled when
    // the other is not. setChecked() in loadSettings() reaches this as well when it changes the
    // state.
    connect(m_form->ckbox_time, &QCheckBox::stateChanged, this, [this] {
        const bool hourly = m_form->ckbox_time->isChecked();
        m_form->btn_time->setEnabled(hourly);
        m_form->cbox_downloadspeed->setEnabled(!hourly);
    });
    connect(m_form->checkPortBt, &QPushButton::clicked, this, &SrcDownloadSetDlg::onCheckPortMap);
    oncheckPortResult(false);
    loadSettings();
}

// Defined here because the header only forward-declares the form class, and unique_ptr needs the
// complete type to delete it.
SrcDownloadSetDlg::~SrcDownloadSetDlg() = default;

// Fills the list in ascending key order, the name as text and the key as item data, which
// onYesBtnClicked() reads back as p2pdspeed. Clearing drops the current choice, so callers select
// an entry afterwards.
void SrcDownloadSetDlg::fillSpeeds(bool fibre)
{
    const QMap<int, QString> &names = fibre ? SpeedLimitNames() : SpeedLimitNamesShort();
    m_form->cbox_downloadspeed->clear();
    for (auto it = names.constBegin(); it != names.constEnd(); ++it)
        m_form->cbox_downloadspeed->addItem(it.value(), it.key());
}

void SrcDownloadSetDlg::loadSettings()
{
    int result = 0;
    QString errorText;
    {
        const WaitCursor wait;
        result = SrcDataAccess().getP2PSettings(m_settings, &errorText);
    }
    m_loaded = result == 0;
    if (!m_loaded) {
        showReadFailure(settingsReadFailureText(QStringLiteral("下载设置"), result, errorText));
        return;
    }
    for (int n = 1; n <= 5; ++n) {
        const QString text = n == 3 ? QStringLiteral("3(推荐)") : QString::number(n);
        m_form->cbox_tasknum->addItem(text, n);
    }
    // The index is the number less one: 4 stored tasks select index 3. A number outside 1 to 5
    // selects nothing here.
    if (m_settings.p2ptasknum >= 1 && m_settings.p2ptasknum <= 5)
        m_form->cbox_tasknum->setCurrentIndex(m_settings.p2ptasknum - 1);

    const bool fibre = m_settings.p2pfibermode == 1;
    (fibre ? m_form->radio_line : m_form->radio_adsl)->setChecked(true);
    fillSpeeds(fibre);
    // A speed missing from the mode's table yields an empty name and index -1, and the list then
    // keeps the entry it has after the refill.
    const QString speed = (fibre ? SpeedLimitNames() : SpeedLimitNamesShort()).value(m_settings.p2pdspeed);
    const int index = speed.isEmpty() ? -1 : m_form->cbox_downloadspeed->findText(speed);
    if (index >= 0)
        m_form->cbox_downloadspeed->setCurrentIndex(index);
    m_form->ckbox_time->setChecked(m_settings.enablep2ptimespeed);
}

void SrcDownloadSetDlg::showReadFailure(const QString &text)
{
    // No value is shown as if it were stored: the lists stay empty and neither
    // line mode is checked.
    m_form->radio_line->setAutoExclusive(false);
    // An auto-exclusive button that is checked ignores setChecked(false), hence the switch off
    // before this call and on again after it.
    m_form->radio_line->setChecked(false);
    m_form->radio_line->setAutoExclusive(true);
    const QList<QWidget *> controls = {m_form->cbox_tasknum,       m_form->radio_line, m_form->radio_adsl,
                                       m_form->cbox_downloadspeed, m_form->ckbox_time, m_form->btn_time};
    for (QWidget *control : controls)
        control->setEnabled(false);
    ui.YesBtn->setEnabled(false);
    // Below the port hint, as tall as the text needs; the box grows by that.
    auto *label = new QLabel(m_formWidget);
    label->setObjectName(QStringLiteral("label_readError"));
    // The text must be set before heightForWidth() measures it.
    showSettingsReadFailure(label, text);
    constexpr int kTop = 254, kWidth = 232;
    label->setGeometry(20, kTop, kWidth, label->heightForWidth(kWidth));
    // QRect::bottom() is top + height - 1: a label 30 pixels tall ends at 283, and with the
    // 8-pixel margin and a minimum height of 246 the form and the box both grow by 45.
    const int grown = label->geometry().bottom() + 8 - m_formWidget->minimumHeight();
    if (grown > 0) {
        m_formWidget->setMinimumHeight(m_formWidget->minimumHeight() + grown);
        setBoxSize(kBoxWidth, kBoxHeight + grown);
    }
}

void SrcDownloadSetDlg::onClickedLine(bool)
{
    fillSpeeds(true);
    m_form->cbox_downloadspeed->setCurrentIndex(0);
}

void SrcDownloadSetDlg::onClickedAdsl(bool)
{
    fillSpeeds(false);
    m_form->cbox_downloadspeed->setCurrentIndex(0);
}

void SrcDownloadSetDlg::_onBtnTimeSetClicked()
{
    auto *dialog = new SrcDownloadTimeSetDlg(this);
    dialog->show();
}

// The button stays disabled until oncheckPortResult() is called, so whoever handles checkPortMap
// must report a failed check too.
void SrcDownloadSetDlg::onCheckPortMap(bool)
{
    m_form->checkPortBt->setText(QStringLiteral("检测中..."));
    m_form->checkPortBt->setEnabled(false);
    emit checkPortMap();
}

void SrcDownloadSetDlg::oncheckPortResult(bool mapped)
{
    m_form->label_uponimage->setPixmap(QPixmap(mapped ? QStringLiteral(":/doc/images/doc/start-on.png")
                                                      : QStringLiteral(":/doc/images/doc/cancel-on.png")));
    m_form->label_upondesc->setText(mapped ? QStringLiteral("已映射") : QStringLiteral("未映射"));
    m_form->checkPortBt->setText(QStringLiteral("检测"));
    m_form->checkPortBt->setEnabled(true);
}

// `stored` counts the settings written before the failure and so is also the index of the one that
// failed: 2 names 下载限速 as failed and the two before it as saved. The range check keeps that index
// inside kNames.
QString SrcDownloadSetDlg::saveFailureText(int result, int stored)
{
    // The settings in the order they are written, as the form names them.
    static const char *const kNames[] = {"任务数量", "光纤/ADSL模式", "下载限速", "启用分时段限速"};
    constexpr int kCount = int(sizeof(kNames) / sizeof(kNames[0]));
    const QString cause =
        result == -1 ? QStringLiteral("游戏管理服务没有响应") : QStringLiteral("游戏管理服务拒绝了修改");
    if (stored <= 0 || stored >= kCount)
        return QStringLiteral("下载设置没有保存: %1.").arg(cause);
    QStringList saved;
    for (int i = 0; i < stored; ++i)
        saved << QString::fromUtf8(kNames[i]);
    return QStringLiteral("下载设置没有全部保存: 保存\"%1\"时%2; 已保存: %3.")
        .arg(QString::fromUtf8(kNames[stored]), cause, saved.join(QStringLiteral("、")));
}

void SrcDownloadSetDlg::onYesBtnClicked()
{
    if (!m_loaded)
        return;
    P2PSettings settings;
    settings.p2ptasknum = m_form->cbox_tasknum->currentData().toInt();
    settings.p2pfibermode = m_form->radio_adsl->isChecked() ? 0 : 1;
    settings.p2pdspeed = m_form->cbox_downloadspeed->currentData().toInt();
    settings.enablep2ptimespeed = m_form->ckbox_time->isChecked();
    int result = 0;
    int stored = 0;
    {
        // The block ends the wait cursor's lifetime before the message box opens.
        const WaitCursor wait;
        result = SrcDataAccess().setP2PSettings(settings, &stored);
    }
    if (result != 0) {
        VnMessageBox::critical(QStringLiteral("错误"), saveFailureText(result, stored), this);
        return;
    }
    // Updated only after a complete save, so settings() does not return values whose save failed.
    m_settings = settings;
    close();
}
