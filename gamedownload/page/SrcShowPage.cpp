/*
 * Connects the game table to the data holder, the search box, the selection and the download
 * commands. Rows reach the model through applyRows() by two paths: onUpdateSection() hands a job
 * to the rows builder and onRowsReady() takes the result, while applyFilter() builds them in the
 * call itself. Both paths draw a serial from rowsJob(), which lets a late background result be
 * recognised and dropped. The selection is remembered as game ids, not row numbers, so that it can
 * be found again after the rows move.
 */
#include "SrcShowPage.h"

#include "BackgroundCall.h"
#include "CShowPageModel.h"
#include "FreeDiskInfoDlg.h"
#include "GameFilter.h"
#include "SrcDownLineDelegate.h"
#include "SrcDownloadSetDlg.h"
#include "ui_SrcShowPage.h"

#include "connection/LSignals.h"
#include "gamedownload/data/SrcDataAccess.h"
#include "gamedownload/data/SrcMgr.h"
#include "widgets/PageWait.h"
#include "widgets/TableViewState.h"
#include "widgets/TipGeometry.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>

SrcShowPage::SrcShowPage(QWidget *parent)
    : SrcShowPage(SrcMgr::instance(), parent, true)
{
}

SrcShowPage::SrcShowPage(SrcMgr *mgr, QWidget *parent, bool startRefresh)
    : QWidget(parent)
    , m_mgr(mgr)
    , m_ui(std::make_unique<Ui_SrcShowPage>())
{
    m_ui->setupUi(this);
    setUp(startRefresh);
    m_ui->hintLable->hide();
}

// The deletions are explicit because ~QObject would delete these children only after the page's
// own members, such as m_ui, are gone.
SrcShowPage::~SrcShowPage()
{
    // The calls wait for their work; their callbacks would touch the page.
    delete m_command;
    delete m_diskQuery;
    delete m_rowsBuilder;
    delete m_diskPopup;
}

VnAbstractTableView *SrcShowPage::table() const
{
    return m_ui->table;
}

QWidget *SrcShowPage::hintLabel() const
{
    return m_ui->hintLable;
}

void SrcShowPage::setUp(bool startRefresh)
{
    m_mgr->setShowPage(this);
    m_ui->toolButton_diskInfo->installEventFilter(this);
    m_ui->so_btnClean->installEventFilter(this);

    VnAbstractTableView *table = m_ui->table;
    m_model = new CShowPageModel(this);
    table->setTableModel(m_model);
    // A view does not take ownership of its item delegate; this one belongs to the page.
    m_delegate = new SrcDownLineDelegate(table, this);
    table->setItemDelegate(m_delegate);

    QHeaderView *header = table->horizontalHeader();
    QFont headerFont = header->font();
    headerFont.setLetterSpacing(QFont::PercentageSpacing, 120);
    header->setFont(headerFont);
    table->setFocusPolicy(Qt::NoFocus);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->setHeaderResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setRowHeight(40);
    // The wheel steps by one row height in pixels.
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    header->setFixedHeight(40);
    table->setShowGrid(false);
    table->setAlternatingRowColors(false);
    table->setColumnWidths(g_gameColumns());
    // The header shows the order the model starts with: size, largest first.
    header->setSortIndicator(CShowPageModel::Size, Qt::DescendingOrder);

    m_wait = new PageWait(this);
    m_wait->hide();
    m_command = new BackgroundCall(this);
    m_command->setObjectName(QStringLiteral("DownloadCommand"));
    m_diskQuery = new BackgroundCall(this);
    m_diskQuery->setObjectName(QStringLiteral("DiskQuery"));
    m_rowsBuilder = new GameRowsBuilder(this);
    // Queued, so onRowsReady() runs from the page's event loop and not inside the builder's emit.
    connect(m_rowsBuilder, &GameRowsBuilder::ready, this, &SrcShowPage::onRowsReady, Qt::QueuedConnection);

    m_tableMenu = new QMenu(this);
    m_downloadAction = m_tableMenu->addAction(QStringLiteral("下载选中的游戏"));
    connect(m_downloadAction, &QAction::triggered, this, &SrcShowPage::startDownload);

    connect(m_delegate, &SrcDownLineDelegate::clickedBtn, this, &SrcShowPage::slotSelectRowAndClicked);
    connect(m_model, &CShowPageModel::refreshSelect, this, &SrcShowPage::modelRefreshSelect);
    // A view gets a new selection model whenever a model is set, so this connection has to come
    // after setTableModel().
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SrcShowPage::slotSelectionChanged);
    connect(m_ui->soEdit, &QLineEdit::textChanged, this, &SrcShowPage::onTextChanged);
    connect(this, &SrcShowPage::TBMouseEnter, this, &SrcShowPage::onTBMouseEnter);
    connect(this, &SrcShowPage::TBMouseLeave, this, &SrcShowPage::onTBMouseLeave);
    connect(table, &QWidget::customContextMenuRequested, this, &SrcShowPage::onTable_customContextMenuRequested);
    connect(m_ui->toolButton_setting, &QToolButton::clicked, this, &SrcShowPage::_onBtnSetClicke);

    // Installed once m_delegate exists, because eventFilter() uses it when the pointer leaves the
    // table.
    table->installEventFilter(this);
    // The thread starts last, when the model, the builder and the connections are ready for its
    // first refresh. A holder that is already running is left alone.
    if (startRefresh && !m_mgr->isRunning())
        m_mgr->start(QThread::InheritPriority);
}

// ---------------------------------------------------------------- rows

GameRowsJob SrcShowPage::rowsJob(const QString &search)
{
    GameRowsJob job;
    // Each job, in the background or not, gets a new number, which makes the results of earlier
    // jobs outdated.
    job.serial = ++m_rowsSerial;
    // A copy of the holder's picture, taken under its lock.
    job.data = m_mgr->data();
    job.search = search;
    job.sortColumn = m_model->sortColumn();
    job.sortOrder = m_model->sortOrder();
    // A comparison makes sense only against rows of the same search. The versions, types and task
    // ids below describe what is on screen, and the result's `same` flag then tells applyRows() to
    // leave the table alone.
    job.compareWithShown = m_filtered && search == m_appliedSearch;
    job.shownGamesVersion = m_shownGamesVersion;
    job.shownTypes = m_shownTypes;
    job.shownTaskIds = m_taskIds;
    return job;
}

// Runs the builder on the calling thread, so the new rows are in the model when this returns.
void SrcShowPage::applyFilter(const QString &search)
{
    applyRows(GameRowsBuilder::run(rowsJob(search)));
}

void SrcShowPage::applyRows(const GameRows &built)
{
    // Recorded even when the rows are the same, so that shownRefresh() advances with each refresh
    // taken.
    m_shownRefresh = built.refreshCount;
    m_shownGamesVersion = built.gamesVersion;
    m_shownTypes = built.types;
    if (built.same)
        return;
    m_taskIds = built.taskIds;
    m_filteredGids = built.gids;

    QVector<GameRow> rows = built.rows;
    const int column = m_model->sortColumn();
    const Qt::SortOrder order = m_model->sortOrder();
    // The rows were sorted by the order captured in the job, which may differ from the model's by
    // now. A negative column means no sorting, and the direction then does not matter.
    if (built.sortColumn != column || (column >= 0 && built.sortOrder != order)) {
        // A header click while the rows were built.
        GameRows resorted = built;
        GameRowsBuilder::resort(resorted, column, order);
        rows = resorted.rows;
    }
    VnAbstractTableView *table = m_ui->table;
    if (m_filtered && built.search == m_appliedSearch) {
        // The same search after a refresh: the rows change in place, and the
        // operator keeps the selection, the current game and the games in view.
        const TableViewState state = TableViewState::save(table);
        m_model->setSortedGames(std::move(rows), column, order);
        state.restore(table);
    } else {
        // A different search, or the first fill, has no view state worth keeping.
        m_model->swapSortedGames(std::move(rows), column, order);
    }
    m_appliedSearch = built.search;
    m_filtered = true;

    const bool any = !m_filteredGids.isEmpty();
    table->setVisible(any);
    m_ui->hintLable->setVisible(!any);
}

// Uses the text now in the search box, so a refresh also applies a search that was typed but not
// yet started with the button.
void SrcShowPage::onUpdateSection()
{
    m_rowsBuilder->build(rowsJob(m_ui->soEdit->text()));
}

// Example: job 7 is being built when the operator searches, which takes serial 8 and shows its
// rows at once; result 7 then no longer matches m_rowsSerial and is dropped. Nothing is lost, as
// job 8 copied the holder's data later than job 7.
void SrcShowPage::onRowsReady()
{
    GameRows built;
    // A later job, or a search meanwhile, has newer rows.
    if (!m_rowsBuilder->take(built) || built.serial != m_rowsSerial)
        return;
    // The table scrolls by pixel: a row key would put back only the row at the
    // top and move the view by the part of it that was scrolled past.
    QScrollBar *bar = m_ui->table->verticalScrollBar();
    const int value = bar->value();
    applyRows(built);
    // The range must count the rows of the reload before the value is set.
    m_ui->table->doItemsLayout();
    bar->setValue(value);
}

void SrcShowPage::_onSoEditChanged(const QString &text)
{
    m_ui->table->clearSelection();
    applyFilter(text);
}

// Typing only clears the selection; the rows are not rebuilt here.
void SrcShowPage::onTextChanged(const QString &)
{
    m_ui->table->clearSelection();
}

// Clearing the selection first empties m_selectedGids through slotSelectionChanged(), so
// modelRefreshSelect() has no old choice to put back into the new rows.
void SrcShowPage::_onSoBtnClicke()
{
    m_ui->table->clearSelection();
    applyFilter(m_ui->soEdit->text());
}

// ---------------------------------------------------------------- selection

QVector<quint32> SrcShowPage::selectionRowGids() const
{
    // Rows in the order the selection lists them, each once.
    QVector<quint32> gids;
    // Guards against ranges that overlap: 2 to 4 and 4 to 5 give rows 2, 3, 4, 5. Rows beyond the
    // model's current count are skipped, since record() needs a valid row.
    QSet<int> seen;
    const QItemSelection selection = m_ui->table->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (seen.contains(row) || row >= m_model->rowCount())
                continue;
            seen.insert(row);
            gids.append(m_model->record(row).gid);
        }
    }
    return gids;
}

void SrcShowPage::collectSelection()
{
    const downloadplan::Selection selection = downloadplan::collect(selectionRowGids(), m_mgr->games(), false);
    m_selectedGids = selection.gids;
    m_selectedSize = selection.size;
    m_selectionHasNew = selection.hasNew;
}

// The two deltas are ignored and the whole selection is collected again, so ids, size and the
// new-game flag always describe the same set.
void SrcShowPage::slotSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    collectSelection();
    emit LSignals::instance()->_selectChanged(m_selectedGids.size(), m_selectedSize);
}

void SrcShowPage::modelRefreshSelect()
{
    // The selection follows the rows through reloads and re-sorts; put back
    // the remembered games only when the view lost some of them.
    if (m_selectedGids.isEmpty() || m_model->rowCount() == 0)
        return;
    // A copy is needed: select() below triggers slotSelectionChanged(), which rewrites
    // m_selectedGids.
    const QSet<quint32> wanted(m_selectedGids.cbegin(), m_selectedGids.cend());
    QSet<quint32> shown;
    const QItemSelection current = m_ui->table->selectionModel()->selection();
    for (const QItemSelectionRange &range : current) {
        for (int row = range.top(); row <= range.bottom() && row < m_model->rowCount(); ++row)
            shown.insert(m_model->record(row).gid);
    }
    // Compared as sets, so a mere change of row order does not touch the selection or emit
    // _selectChanged again.
    if (shown == wanted)
        return;
    const QHash<quint32, int> rows = m_model->rowIndex();
    QItemSelection selection;
    // Games that are no longer in the model are passed over, and the recount after select() then
    // forgets them.
    for (quint32 gid : wanted) {
        const auto row = rows.constFind(gid);
        if (row != rows.constEnd())
            selection.select(m_model->index(*row, 0), m_model->index(*row, 0));
    }
    // Only column 0 of each row was added; the Rows flag extends it to the full row.
    m_ui->table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect
                                                         | QItemSelectionModel::Rows);
}

void SrcShowPage::onTable_customContextMenuRequested(const QPoint &)
{
    if (m_selectedGids.isEmpty())
        return;
    // The menu opens for any selection, but the action needs at least one new game and no download
    // command still running.
    m_downloadAction->setEnabled(m_selectionHasNew && !downloadRunning());
    m_tableMenu->popup(QCursor::pos());
}

// ---------------------------------------------------------------- other slots

void SrcShowPage::_onBtnSetClicke()
{
    auto *dialog = new SrcDownloadSetDlg(this);
    dialog->show();
}

void SrcShowPage::_onBtnUpdateClicke()
{
    QString error;
    SrcDataAccess().sendUpdateCommand(error);
    emit LSignals::instance()->_flushGameList();
}

// ---------------------------------------------------------------- events

bool SrcShowPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->toolButton_diskInfo) {
        if (event->type() != QEvent::Enter && event->type() != QEvent::Leave)
            return false;
        // Asked only here: the pointer's place is a round trip to the display,
        // and the button sees every paint and show of the page.
        const QWidget *button = m_ui->toolButton_diskInfo;
        // The rectangle is in screen coordinates, as QCursor::pos() is.
        const QRect rect(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QPoint pointer = QCursor::pos();
        if (event->type() == QEvent::Enter) {
            // The flag allows one TBMouseEnter per visit, so repeated enter events do not open the
            // pop-up again.
            if (!m_diskButtonHovered && rect.contains(pointer)) {
                m_diskButtonHovered = true;
                emit TBMouseEnter();
            }
            return true;
        }
        // A leave.
        if (m_diskButtonHovered && !rect.contains(pointer)) {
            // Reached only when the pointer is really outside. A leave event with the pointer
            // still over the button, as when another window opens on top of it, keeps the flag set
            // and emits nothing.
            m_diskButtonHovered = false;
            emit TBMouseLeave();
        }
        return true;
    }
    if (watched == m_ui->so_btnClean) {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // Returning true stops the release here, so the watched widget does not get it; other
            // buttons pass through.
            _onSoBtnClicke();
            return true;
        }
        return false;
    }
    if (watched == m_ui->table) {
        if (event->type() == QEvent::Enter) {
            // Moves without a pressed button are reported only while the pointer is over the
            // table. On leaving, the delegate must give up its hand cursor, because an override
            // cursor applies to the whole application.
            m_ui->table->setMouseTracking(true);
        } else if (event->type() == QEvent::Leave) {
            m_ui->table->setMouseTracking(false);
            m_delegate->releaseCursor();
        }
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void SrcShowPage::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = m_ui->table->verticalScrollBar();
    const int step = m_ui->table->verticalHeader()->defaultSectionSize();
    int value = event->angleDelta().y() < 0 ? bar->value() + step : bar->value() - step;
    // Snaps to the end when less than half a row would remain: with a step of 40 and a maximum of
    // 1000, going down from 950 gives 990, above 980, and so becomes 1000. A step up from 1000
    // gives 960 and is not caught. setValue() limits values below the minimum.
    if (value > bar->maximum() - step / 2)
        value = bar->maximum();
    bar->setValue(value);
}

void SrcShowPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // From the first resize on, all columns share the table's width, which replaces the
    // Interactive mode chosen in setUp().
    m_ui->table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The wait indicator is placed by hand, not by a layout, so it is centred again while it is
    // visible.
    if (m_wait->isVisible())
        m_wait->move(tipgeometry::centredIn(size(), m_wait->size()));
}
