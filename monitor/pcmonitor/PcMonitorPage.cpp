/*
 * Shows the client machines as a grid of cells with counters for online, offline and long-offline
 * ones. A client_flush signal reloads the model from a copy of the client list, or is remembered
 * until the page is shown. The column count and widths follow the panel's width through
 * fitColumns(), which runs on resizes of both the page and the panel. The table's mouse signals
 * show and hide one shared tip for the hovered cell.
 */
#include "PcMonitorPage.h"

#include "PcMonitorGeometry.h"
#include "PcMonitorPageModel.h"
#include "computerDelegate.h"
#include "ui_PcMonitorPage.h"

#include "dataaccess/ClientDataThObj.h"
#include "widgets/WidgetAirTipBase.h"

#include <QCursor>
#include <QEvent>
#include <QHeaderView>

PcMonitorPage::PcMonitorPage(QWidget *parent)
    : PageBase(parent),
      ui(std::make_unique<Ui::PcMonitorPage>())
{
    ui->setupUi(this);
    init();
    // Hidden until the first reload tells whether there are machines.
    ui->hintLable->hide();
}

PcMonitorPage::~PcMonitorPage()
{
    delete m_tip;
    // A Qt view does not own its delegate and outlives this destructor's body, so its pointer is
    // cleared before the delegate is freed.
    ui->table->setItemDelegate(nullptr);
    m_delegate.reset();
}

BlAbstractTableView *PcMonitorPage::table() const
{
    return ui->table;
}

void PcMonitorPage::init()
{
    QFont titleFont = ui->label_title->font();
    titleFont.setLetterSpacing(QFont::PercentageSpacing, 120);
    ui->label_title->setFont(titleFont);

    m_tip = new WidgetAirTipBase(this, true);
    m_tip->setDirection(1);
    m_tip->hide();

    m_model = new PcMonitorPageModel(this);
    ui->table->setModel(m_model);
    m_delegate = std::make_unique<computerDelegate>(ui->table, this);
    ui->table->setItemDelegate(m_delegate.get());
    ui->table->horizontalHeader()->hide();
    ui->table->verticalHeader()->hide();
    ui->table->setRowHeight(pcmonitor::kRowHeight);
    ui->table->setShowGrid(false);

    connect(ClientDataThObj::instance(), &ClientDataThObj::client_flush, this, &PcMonitorPage::onClientFlush);
    connect(ui->table, &BlAbstractTableView::BlMouseEnter, this, &PcMonitorPage::onShowTip);
    connect(ui->table, &BlAbstractTableView::BlMouseLeave, this, &PcMonitorPage::onHideTip);

    ui->frame_except->setToolTip(QStringLiteral("客户机离线超过48小时"));
    // The grid's fixed width follows the panel; the panel's own minimum must
    // not follow the grid, or the page could never shrink again.
    ui->widget_parent->setMinimumWidth(1);
    ui->widget_parent->installEventFilter(this);
}

void PcMonitorPage::_reloadSection()
{
}

void PcMonitorPage::_updateSection(bool)
{
}

void PcMonitorPage::onClientFlush(int status)
{
    // Thousands of machines per pass cost the GUI thread; nobody sees a hidden page.
    if (!isVisible()) {
        m_flushWhileHidden = true;
        // Just the latest status is kept; several flushes on a hidden page lead to one reload when
        // it is shown.
        m_hiddenStatus = status;
        return;
    }
    _reloaded(status);
}

void PcMonitorPage::showEvent(QShowEvent *event)
{
    PageBase::showEvent(event);
    if (m_flushWhileHidden) {
        m_flushWhileHidden = false;
        _reloaded(m_hiddenStatus);
    }
}

void PcMonitorPage::_reloaded(int)
{
    // The copy is taken under the worker's lock; the states are asked outside it.
    m_model->reload(ClientDataThObj::instance()->clientsCopy());
    const bool any = m_model->machineCount() > 0;
    // The grid and the hint take turns: an empty client list leaves the hint alone on show.
    ui->table->setVisible(any);
    ui->hintLable->setVisible(!any);
    // The states the reload just asked, not asked a second time.
    showCounts(m_model->loadedCounts());
}

void PcMonitorPage::updateCounts()
{
    showCounts(m_model->counts());
}

void PcMonitorPage::showCounts(const PcMonitorPageModel::Counts &counts)
{
    ui->label_online_num->setText(QString::number(counts.online));
    ui->label_offline_num->setText(QString::number(counts.offline));
    ui->label_exception_num->setText(QString::number(counts.longOffline));
}

void PcMonitorPage::resizeEvent(QResizeEvent *event)
{
    PageBase::resizeEvent(event);
    fitColumns();
}

bool PcMonitorPage::eventFilter(QObject *watched, QEvent *event)
{
    // The panel gets its width from the page's layout, at times after the page's resize.
    if (watched == ui->widget_parent && event->type() == QEvent::Resize)
        fitColumns();
    return PageBase::eventFilter(watched, event);
}

// A panel 1240 wide gives a table of 1220 with 12 columns of (1220 - 20) / 12 = 100 pixels. A
// panel of 600 gives 580, where the minimum of 10 columns applies, each 56 wide.
void PcMonitorPage::fitColumns()
{
    const int width = pcmonitor::tableWidth(ui->widget_parent->width());
    ui->table->setFixedWidth(width);
    const int columns = pcmonitor::columnsForWidth(width);
    // The model gets its column count first, since a width can be set only on a column that
    // exists.
    m_model->setColumns(columns);
    const int columnWidth = pcmonitor::columnWidth(width, columns);
    for (int column = 0; column < columns; ++column)
        ui->table->setColumnWidth(column, columnWidth);
}

void PcMonitorPage::repaintCell(const QModelIndex &index)
{
    // visualRect() answers in viewport coordinates, so the update goes to the viewport and covers
    // this cell alone.
    if (index.isValid())
        ui->table->viewport()->update(ui->table->visualRect(index));
}

void PcMonitorPage::onShowTip(const QModelIndex &index)
{
    // A cell without tip text returns before anything is touched, so m_tipCell keeps its value.
    if (!index.isValid() || !m_tip || m_model->tipText(index).isEmpty())
        return;
    QWidget *viewport = ui->table->viewport();
    const QRect cell = ui->table->visualRect(index);
    const int pointerX = viewport->mapFromGlobal(QCursor::pos()).x();
    // In a table 1220 wide, a tip 164 wide on the right changes to the left once the pointer is
    // past x = 996.
    const pcmonitor::TipPlace place = pcmonitor::placeTip(m_tip->direction(), ui->table->width(), pointerX, cell);
    if (place.direction != m_tip->direction())
        m_tip->setDirection(place.direction);
    m_tipCell = index;
    repaintCell(index); // the hovered picture
    // The place was worked out in the viewport's coordinates; the move needs the page's.
    m_tip->move(viewport->mapTo(this, place.topLeft));
    m_tip->show();
    m_tip->raise();
}

void PcMonitorPage::onHideTip(const QModelIndex &index)
{
    if (m_tip && m_tip->isVisible())
        m_tip->hide();
    // update() only schedules the painting, so the cell is drawn after m_tipCell has been cleared
    // below.
    repaintCell(index);
    // The cell left may differ from the one the tip was shown for, which then needs a repaint of
    // its own.
    if (m_tipCell.isValid() && m_tipCell != index)
        repaintCell(m_tipCell);
    m_tipCell = QPersistentModelIndex();
}

void PcMonitorPage::onCellEntered(int row, int col)
{
    const QModelIndex index = m_model->index(row, col);
    if (!index.isValid() || !m_tip || m_model->tipText(index).isEmpty())
        return;
    // Here the tip follows the pointer, starting 70 pixels above it, instead of standing beside
    // the cell.
    QPoint point = mapFromGlobal(QCursor::pos() - QPoint(0, 70));
    // On a page 1000 wide, a tip 164 wide moves to the pointer's left from x = 837 on. Where
    // neither branch applies, the tip keeps the direction it had.
    if (width() - point.x() < m_tip->width()) {
        point.rx() -= m_tip->width();
        m_tip->setDirection(0);
    } else if (point.x() < m_tip->width()) {
        m_tip->setDirection(1);
    }
    m_tip->move(point);
    m_tip->show();
}
