/*
 * Edits 24 hourly records in a table and saves them together through SrcDataAccess. m_hours holds
 * the values and the table only displays them: the menu slots change both for the selected rows,
 * and onYesBtnClicked() sends m_hours without reading the cells. Row h of the table therefore has
 * to stand for hour h, with the update switch in column 1 and the limit in column 2. m_loaded, set
 * by loadRows(), decides whether saving is possible.
 */
#include "SrcDownloadTimeSetDlg.h"

#include "SettingsReadFailure.h"
#include "SpeedTables.h"
#include "WaitCursor.h"
#include "ui_SrcDownloadTimeSetSection.h"

#include "connection/CommonUtil.h"
#include "gamedownload/data/SrcDataAccess.h"
#include "widgets/VnMessageBox.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>

namespace {

// The menus' own look, which the submenus inherit: the highlighted entry in
// white on blue, readable whatever the desktop's palette.
const char kMenuStyle[] = "QMenu{background-color:white;border:1px solid #CACACA;padding:2px;}"
                          "QMenu::item{color:black;padding:3px 20px 3px 20px;margin:0px 2px;}"
                          "QMenu::item:selected{background-color:#1684E6;color:white;}";

} // namespace

SrcDownloadTimeSetDlg::SrcDownloadTimeSetDlg(QWidget *parent)
    : LTBox(parent)
    , m_form(std::make_unique<Ui_SrcDownloadTimeSetSection>())
{
    m_formWidget = new QWidget(ui.body);
    m_form->setupUi(m_formWidget);
    setBody(m_formWidget);
    setTitle(QStringLiteral("分时段限速"));
    setBoxSize(300, 400);

    m_menu = new QMenu(this);
    m_menu->setStyleSheet(QString::fromLatin1(kMenuStyle));
    m_speedMenu = m_menu->addMenu(QStringLiteral("限速设置"));
    const QMap<int, QString> &speeds = SpeedLimitNames();
    // Each action carries its value as data, so the slots need not parse the visible text.
    for (auto it = speeds.constBegin(); it != speeds.constEnd(); ++it)
        m_speedMenu->addAction(it.value())->setData(it.key());
    m_updateMenu = m_menu->addMenu(QStringLiteral("是否更新"));
    m_updateMenu->addAction(QStringLiteral("是"))->setData(1);
    m_updateMenu->addAction(QStringLiteral("否"))->setData(0);
    // The submenus are connected, not m_menu: a parent menu also emits triggered for its submenus'
    // actions, and a speed could not be told from a switch value there.
    connect(m_speedMenu, &QMenu::triggered, this, &SrcDownloadTimeSetDlg::_onMenuSpeedClicke);
    connect(m_updateMenu, &QMenu::triggered, this, &SrcDownloadTimeSetDlg::_onMenuBoolClicke);

    QTableWidget *table = m_form->tableWidget;
    // The hours and the switch fit their texts and the limit takes the rest,
    // so that the table fits the 300-pixel box without a horizontal scroll
    // bar. At 80 pixels a column, the narrow texts ("是" under "允许更新")
    // took room that the limit column then lacked.
    QHeaderView *header = table->horizontalHeader();
    header->setMinimumSectionSize(kNarrowestColumn);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // A stretched last section keeps at least its first width.
    header->setStretchLastSection(false);
    // Must follow the call for all sections above, which would set this column back to
    // ResizeToContents.
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this,
            &SrcDownloadTimeSetDlg::_onTable_customContextMenuRequested);
    loadRows();
}

// Defined here because unique_ptr needs the complete form class, which the header only
// forward-declares.
SrcDownloadTimeSetDlg::~SrcDownloadTimeSetDlg() = default;

// Zero means no limit. The cast through quint32 keeps a value with the top bit set from being
// sign-extended: -1 is formatted as 4294967295 bytes, not as a huge 64-bit number.
QString SrcDownloadTimeSetDlg::speedText(int bytesPerSecond)
{
    if (bytesPerSecond == 0)
        return QStringLiteral("不限速");
    return CommonUtil::formatSize(quint64(quint32(bytesPerSecond))) + QLatin1String("/S");
}

void SrcDownloadTimeSetDlg::loadRows()
{
    // Puts defined values in each hour before the read. After a failed read they are neither
    // displayed nor saved.
    for (SpeedLimitRecord &hour : m_hours) {
        hour.enableupdate = true;
        hour.speed = kDefaultSpeed;
    }
    int result = 0;
    QString errorText;
    {
        const WaitCursor wait;
        result = SrcDataAccess().getSpeedLimits(m_hours, &errorText);
    }
    m_loaded = result == 0;
    QTableWidget *table = m_form->tableWidget;
    if (!m_loaded) {
        // The periods stay; no hour's values are shown as if they were stored.
        for (int h = 0; h < table->rowCount(); ++h) {
            // item() returns null for an empty cell, so the form has to supply items in columns 1
            // and 2 of each row.
            table->item(h, 1)->setText(QString());
            table->item(h, 2)->setText(QString());
        }
        table->setEnabled(false);
        ui.YesBtn->setEnabled(false);
        showSettingsReadFailure(m_form->label,
                                settingsReadFailureText(QStringLiteral("分时段限速"), result, errorText));
        return;
    }
    for (int h = 0; h < int(m_hours.size()); ++h) {
        table->item(h, 1)->setText(m_hours[std::size_t(h)].enableupdate ? QStringLiteral("是")
                                                                        : QStringLiteral("否"));
        table->item(h, 2)->setText(speedText(m_hours[std::size_t(h)].speed));
    }
}

void SrcDownloadTimeSetDlg::_onTable_customContextMenuRequested(const QPoint &)
{
    if (m_form->tableWidget->selectedItems().isEmpty())
        return;
    // exec() returns after the menu closes; a chosen action has by then run its slot on the rows
    // that were selected.
    m_menu->exec(QCursor::pos());
}

// Reduces the selected cells to row numbers that are valid indexes into m_hours. Only neighbouring
// repeats are dropped, so cells listed as rows 3, 3, 4 give 3, 4, while 3, 4, 3 stays as it is.
// The callers only assign values, so a repeated row does no harm.
QVector<int> SrcDownloadTimeSetDlg::affectedRows() const
{
    QVector<int> rows;
    const QList<QTableWidgetItem *> items = m_form->tableWidget->selectedItems();
    for (const QTableWidgetItem *item : items) {
        const int row = item->row();
        if (row >= 0 && row < int(m_hours.size()) && (rows.isEmpty() || rows.last() != row))
            rows.append(row);
    }
    return rows;
}

void SrcDownloadTimeSetDlg::_onMenuSpeedClicke(QAction *action)
{
    const int speed = action->data().toInt();
    for (int row : affectedRows()) {
        m_hours[std::size_t(row)].speed = speed;
        m_form->tableWidget->item(row, 2)->setText(speedText(speed));
    }
}

void SrcDownloadTimeSetDlg::_onMenuBoolClicke(QAction *action)
{
    const bool enable = action->data().toInt() != 0;
    for (int row : affectedRows()) {
        m_hours[std::size_t(row)].enableupdate = enable;
        m_form->tableWidget->item(row, 1)->setText(action->text());
    }
}

// The hour is padded to two digits, and one arg() call replaces both %1 marks: 3 gives 03 at both
// ends.
QString SrcDownloadTimeSetDlg::periodText(int hour)
{
    const QString hh = QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1：00-%1：59").arg(hh);
}

// Refused hours and an unanswered one can occur together and are then joined in one message. A
// negative `unanswered` means that no hour went without a reply. With neither cause recorded, the
// message falls back to a service that did not respond.
QString SrcDownloadTimeSetDlg::saveFailureText(const SrcDataAccess::SpeedLimitFailures &failures)
{
    QStringList causes;
    if (!failures.refused.isEmpty()) {
        QStringList periods;
        for (int hour : failures.refused)
            periods << periodText(hour);
        causes << QStringLiteral("游戏管理服务拒绝了时段 %1").arg(periods.join(QStringLiteral("、")));
    }
    if (failures.unanswered >= 0) {
        causes << QStringLiteral("游戏管理服务在保存时段 %1 时没有响应,此后的时段没有保存,请稍后再试")
                      .arg(periodText(failures.unanswered));
    }
    if (causes.isEmpty())
        causes << QStringLiteral("游戏管理服务没有响应,请稍后再试");
    return QStringLiteral("分时段限速没有全部保存: %1.").arg(causes.join(QStringLiteral("; ")));
}

void SrcDownloadTimeSetDlg::onYesBtnClicked()
{
    if (!m_loaded)
        return;
    int result = 0;
    SrcDataAccess::SpeedLimitFailures failures;
    {
        const WaitCursor wait;
        result = SrcDataAccess().setSpeedLimits(m_hours, &failures);
    }
    // A failed save keeps the edits in m_hours and in the table, so pressing 确定 again sends the
    // same 24 hours.
    if (result != 0) {
        VnMessageBox::critical(QStringLiteral("错误"), saveFailureText(failures), this);
        return;
    }
    close();
}
