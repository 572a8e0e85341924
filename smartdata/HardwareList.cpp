/*
 * Lists the client machines with their hardware and opens or updates the ones the user picks. A
 * worker gathers the records; its signals lead to takeRecords(), which copies them into the model,
 * or defers the copy until the page is shown. The worker is started again after each delivery. The
 * selection is remembered by machine name, because rows move when the list is refilled or sorted.
 * Accepting changes writes the selected machines' reported parts and then asks the worker for a
 * fresh load. Column widths are fitted after each copy and each resize.
 */
#include "HardwareList.h"
#include "ui_HardwareList.h"

#include "HardwareLineDelegate.h"
#include "HardwareListModel.h"
#include "HardwareListThObj.h"
#include "TableWheel.h"

#include "connection/CLogger.h"
#include "widgets/PageWait.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QSet>

HardwareList::HardwareList(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::HardwareList)
{
    ui->setupUi(this);
    init();
    ui->hintLable->hide();
}

HardwareList::~HardwareList()
{
    // The worker first: no cycle may report to a page that is going.
    m_worker->shutdown();
    delete m_worker;
    delete ui;
}

void HardwareList::init()
{
    m_wait = new PageWait(this);
    m_wait->hide();

    m_model = new HardwareListModel(this);
    ui->table->setTableModel(m_model);
    m_model->setView(ui->table);
    auto *delegate = new HardwareLineDelegate(ui->table, this);
    ui->table->setItemDelegate(delegate);
    connect(delegate, &HardwareLineDelegate::clickedBtn, this, &HardwareList::onSeeHardwareDetail);

    QHeaderView *header = ui->table->horizontalHeader();
    QFont headerFont = header->font();
    headerFont.setLetterSpacing(QFont::PercentageSpacing, 120);
    header->setFont(headerFont);
    ui->table->setFocusPolicy(Qt::NoFocus);
    ui->table->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->table->setHeaderResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    ui->table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header->setFixedHeight(40);
    ui->table->setRowHeight(40);
    ui->table->setShowGrid(false);
    ui->table->setAlternatingRowColors(false);
    ui->table->setColumnWidths(HardwareListModel::columnMap());

    connect(m_model, &HardwareListModel::refreshSelect, this, &HardwareList::modelRefreshSelect);
    // contentWidth() keeps its measurements as long as this number stands still, so each signal
    // that can alter the rows has to raise it.
    const auto rowsChanged = [this] { ++m_rowsVersion; };
    connect(m_model, &QAbstractItemModel::dataChanged, this, rowsChanged);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, rowsChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, rowsChanged);
    // Connected after the model is set, since a Qt view gets a new selection model along with its
    // model.
    connect(ui->table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HardwareList::slotSelectionChanged);

    // Created without a parent, which is why the destructor deletes it by hand.
    m_worker = new HardwareListThObj;
    m_worker->setInterval(HardwareListThObj::kIntervalMs);
    connect(m_worker, &LThObj::_pretreatment, this, &HardwareList::_reloaded);
    connect(m_worker, &LThObj::_flush, this, &HardwareList::_flushSection);
    m_worker->pause();
    m_worker->startPretreatment();

    ui->table->installEventFilter(this);
}

void HardwareList::takeRecords()
{
    // Thousands of machines every 15 seconds cost the GUI thread; nobody sees a hidden list.
    m_recordsWaiting = !isVisible();
    if (!m_recordsWaiting)
        copyFromWorker();
}

void HardwareList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt already reports the widget as visible when this event arrives, so takeRecords() copies at
    // once and clears the flag.
    if (m_recordsWaiting)
        takeRecords();
}

void HardwareList::copyFromWorker()
{
    const HardwareMap records = m_worker->records();
    m_machines.clear();
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        // A record without a machine name gets no row, as the selection and the lookups go by that
        // name.
        if (!it.key().isEmpty())
            m_machines.append(it.key());
    }
    m_model->setRecords(records, m_machines);
    fitColumns();
    const bool any = !m_machines.isEmpty();
    ui->table->setVisible(any);
    ui->hintLable->setVisible(!any);
}

void HardwareList::_reloadSection()
{
    m_worker->pause();
    m_worker->startPretreatment();
}

// Ends a full load. The records are taken and the worker restarted whatever the code says; the
// code is just passed on to listeners.
void HardwareList::_reloaded(int erroCode)
{
    takeRecords();
    m_wait->hide();
    m_worker->start();
    emit _thFinished(erroCode);
}

void HardwareList::_flushSection()
{
    takeRecords();
    m_worker->start();
}

// Rebuilds the remembered names from the rows selected now, so machines no longer selected drop
// out.
void HardwareList::getSelectRow()
{
    m_selectedMachines.clear();
    const QModelIndexList rows = ui->table->selectionModel()->selectedRows();
    for (const QModelIndex &row : rows)
        m_selectedMachines.append(m_model->data(row, Qt::UserRole).toString());
}

void HardwareList::modelRefreshSelect()
{
    // The model keeps the selection on its machines over moves; this puts it
    // back should it ever differ from the machines remembered.
    const QMap<QString, int> rows = m_model->rowMap();
    if (m_selectedMachines.isEmpty())
        return;
    QSet<int> wanted;
    for (const QString &machine : qAsConst(m_selectedMachines)) {
        const auto found = rows.constFind(machine);
        // A remembered machine that is no longer listed has no row and is skipped.
        if (found != rows.constEnd())
            wanted.insert(*found);
    }
    QItemSelectionModel *selectionModel = ui->table->selectionModel();
    QSet<int> selected;
    for (const QModelIndex &row : selectionModel->selectedRows())
        selected.insert(row.row());
    // Selecting again only on a difference spares needless selection signals. Row numbers are
    // compared as sets, so the order of selection does not matter.
    if (wanted != selected) {
        QItemSelection selection;
        for (int row : qAsConst(wanted))
            selection.select(m_model->index(row, 0), m_model->index(row, 0));
        // This runs slotSelectionChanged(), which rewrites m_selectedMachines. The wanted rows
        // were gathered before, so that does no harm here.
        selectionModel->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Removed rows leave the selection without a signal: machines that left
    // the list leave the remembered ones here.
    getSelectRow();
}

void HardwareList::slotSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    getSelectRow();
}

void HardwareList::onSeeHardwareDetail(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    emit detailRequested(m_model->recordAt(index));
}

hardwarechanges::Outcome HardwareList::acceptChanges()
{
    const QVector<QString> machines = m_selectedMachines;
    if (machines.isEmpty())
        return hardwarechanges::Outcome();
    const hardwarechanges::Outcome outcome =
        hardwarechanges::accept(machines, [this](const QString &machine, HardwareRecord &out) {
            // The lookup asks the worker rather than the model, whose rows may lag behind while
            // the page is hidden.
            return m_worker->record(machine, out);
        });
    for (const QString &failure : outcome.failures)
        liblog::CLogger::Log(liblog::Error, QStringLiteral("hardware change: ") + failure);
    // Reloaded even after failures, since some of the machines may have been written.
    _reloadSection();
    return outcome;
}

void HardwareList::_onBtnChangeClicke()
{
    acceptChanges();
}

bool HardwareList::eventFilter(QObject *watched, QEvent *event)
{
    // Without mouse tracking Qt reports moves only while a button is held, and the delegate's
    // hover cursor and tip would not appear. Tracking is on only while the mouse is over the
    // table.
    if (watched->objectName() == QLatin1String("table")) {
        if (event->type() == QEvent::Enter)
            ui->table->setMouseTracking(true);
        else if (event->type() == QEvent::Leave)
            ui->table->setMouseTracking(false);
    }
    return false;
}

void HardwareList::wheelEvent(QWheelEvent *event)
{
    tablewheel::scroll(ui->table, event);
}

void HardwareList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumns();
}

// The three name columns share the room that the short ones leave: spread
// evenly over all six, long card and board names were cut while the machine,
// memory and button columns stood half empty.
void HardwareList::fitColumns()
{
    QHeaderView *header = ui->table->horizontalHeader();
    // A stretched last section would share the room with the name columns.
    header->setStretchLastSection(false);
    const ColumnMap &columns = HardwareListModel::columnMap();
    for (int column : {HardwareListModel::Machine, HardwareListModel::Memory, HardwareListModel::Rank}) {
        // The heading keeps room for the sort arrow beside it.
        int width = qMax(columns.at(column).width, header->sectionSizeHint(column) + kCellMargin);
        if (column == HardwareListModel::Rank)
            width = qMax(width, HardwareLineDelegate::kButtonWidth + kCellMargin);
        else
            width = qMax(width, contentWidth(column) + kCellMargin);
        // Fixed keeps the user from dragging the column and the header from stretching it;
        // resizing from code still works.
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, width);
    }
    // The name columns divide what remains after the fixed widths are set, and follow later size
    // changes.
    for (int column : {HardwareListModel::Mainboard, HardwareListModel::Cpu, HardwareListModel::Video})
        header->setSectionResizeMode(column, QHeaderView::Stretch);
}

// Returns the column's width hint, measured again only when something it may depend on has
// changed. Measuring asks about many cells, and fitColumns() runs on each resize event.
int HardwareList::contentWidth(int column)
{
    // The rows QTableView::sizeHintForColumn starts from: those in view.
    QHeaderView *rows = ui->table->verticalHeader();
    Measured now;
    now.rowsVersion = m_rowsVersion;
    now.top = rows->visualIndexAt(0);
    now.bottom = rows->visualIndexAt(ui->table->viewport()->height());
    now.visible = ui->table->isVisible();
    // Taken before fitColumns() resizes the column. If a column measured at 100 is then set to
    // 160, the next call sees 160 and measures once more; after that the stored value holds while
    // nothing else changes.
    now.columnWidth = ui->table->columnWidth(column);
    Measured &last = m_measured[column];
    // A negative stored width forces a measurement. The edge rows may be -1 where no row lies at
    // that height, which compares like any other value.
    if (last.width < 0 || last.rowsVersion != now.rowsVersion || last.top != now.top
        || last.bottom != now.bottom || last.visible != now.visible || last.columnWidth != now.columnWidth) {
        now.width = ui->table->sizeHintForColumn(column);
        last = now;
    }
    return last.width;
}
