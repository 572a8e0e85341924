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
#include "widgets/VnMessageBox.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>

#include <ctime>
#include <random>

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

SrcShowPage::~SrcShowPage()
{
    // The calls wait for their work; their callbacks would touch the page.
    delete m_command;
    delete m_diskQuery;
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

    m_tableMenu = new QMenu(this);
    m_downloadAction = m_tableMenu->addAction(QStringLiteral("下载选中的游戏"));
    connect(m_downloadAction, &QAction::triggered, this, &SrcShowPage::startDownload);

    connect(m_delegate, &SrcDownLineDelegate::clickedBtn, this, &SrcShowPage::slotSelectRowAndClicked);
    connect(m_model, &CShowPageModel::refreshSelect, this, &SrcShowPage::modelRefreshSelect);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SrcShowPage::slotSelectionChanged);
    connect(m_ui->soEdit, &QLineEdit::textChanged, this, &SrcShowPage::onTextChanged);
    connect(this, &SrcShowPage::TBMouseEnter, this, &SrcShowPage::onTBMouseEnter);
    connect(this, &SrcShowPage::TBMouseLeave, this, &SrcShowPage::onTBMouseLeave);
    connect(table, &QWidget::customContextMenuRequested, this, &SrcShowPage::onTable_customContextMenuRequested);
    connect(m_ui->toolButton_setting, &QToolButton::clicked, this, &SrcShowPage::_onBtnSetClicke);

    table->installEventFilter(this);
    if (startRefresh && !m_mgr->isRunning())
        m_mgr->start(QThread::InheritPriority);
}

// ---------------------------------------------------------------- rows

void SrcShowPage::applyFilter(const QString &search)
{
    // A copy of the holder's picture, taken under its lock.
    const SrcData data = m_mgr->data();
    m_taskIds = data.p2pTaskIds;
    QVector<GameRow> rows = gamefilter::rows(data, search);
    m_filteredGids.clear();
    m_filteredGids.reserve(rows.size());
    for (const GameRow &row : qAsConst(rows))
        m_filteredGids.append(row.gid);

    VnAbstractTableView *table = m_ui->table;
    if (m_filtered && search == m_appliedSearch) {
        // The same search after a refresh: the rows change in place, and the
        // operator keeps the selection, the current game and the games in view.
        const TableViewState state = TableViewState::save(table);
        m_model->setGames(std::move(rows));
        state.restore(table);
    } else {
        m_model->swapGames(std::move(rows));
    }
    m_appliedSearch = search;
    m_filtered = true;

    const bool any = !m_filteredGids.isEmpty();
    table->setVisible(any);
    m_ui->hintLable->setVisible(!any);
}

void SrcShowPage::onUpdateSection()
{
    applyFilter(m_ui->soEdit->text());
}

void SrcShowPage::_onSoEditChanged(const QString &text)
{
    m_ui->table->clearSelection();
    applyFilter(text);
}

void SrcShowPage::onTextChanged(const QString &)
{
    m_ui->table->clearSelection();
}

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

void SrcShowPage::slotSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    collectSelection();
    emit LSignals::instance()->_selectChanged(m_selectedGids.size(), m_selectedSize);
}

void SrcShowPage::modelRefreshSelect()
{
    // The selection follows the rows through reloads and re-sorts; put back
    // the selected games the view lost (there is no reset on a refresh).
    const QHash<quint32, int> rows = m_model->rowIndex();
    if (rows.isEmpty() || rows.size() == m_selectedGids.size())
        return;
    QSet<int> wanted;
    for (quint32 gid : qAsConst(m_selectedGids)) {
        const auto row = rows.constFind(gid);
        if (row != rows.constEnd())
            wanted.insert(*row);
    }
    QSet<int> shown;
    const QItemSelection current = m_ui->table->selectionModel()->selection();
    for (const QItemSelectionRange &range : current) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            shown.insert(row);
    }
    if (shown == wanted)
        return;
    QItemSelection selection;
    for (int row : qAsConst(wanted))
        selection.select(m_model->index(row, 0), m_model->index(row, 0));
    m_ui->table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect
                                                         | QItemSelectionModel::Rows);
}

void SrcShowPage::onTable_customContextMenuRequested(const QPoint &)
{
    if (m_selectedGids.isEmpty())
        return;
    m_downloadAction->setEnabled(m_selectionHasNew && !downloadRunning());
    m_tableMenu->popup(QCursor::pos());
}

// ---------------------------------------------------------------- download command

bool SrcShowPage::downloadRunning() const
{
    return m_command->isRunning();
}

void SrcShowPage::setRandomSeedForTest(quint32 seed)
{
    m_seededForTest = true;
    m_seedForTest = seed;
}

void SrcShowPage::showMessage(const QString &text)
{
    VnMessageBox::information(QStringLiteral("提示"), text, this);
}

void SrcShowPage::selectClickedRow(const QModelIndex &index)
{
    QItemSelectionModel *selection = m_ui->table->selectionModel();
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    const QModelIndex current = selection->currentIndex();
    if (modifiers & Qt::ShiftModifier && current.isValid()) {
        const QItemSelection range(m_model->index(qMin(current.row(), index.row()), 0),
                                   m_model->index(qMax(current.row(), index.row()), 0));
        selection->select(range, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
    }
    const auto flags = modifiers & Qt::ControlModifier ? QItemSelectionModel::Toggle
                                                       : QItemSelectionModel::ClearAndSelect;
    selection->setCurrentIndex(index, flags | QItemSelectionModel::Rows);
}

void SrcShowPage::slotSelectRowAndClicked(const QModelIndex &index)
{
    if (downloadRunning())
        return;
    const QModelIndex first = index.isValid() ? m_model->index(index.row(), 0) : QModelIndex();
    if (!first.isValid())
        return;
    const quint32 gid = first.data(Qt::UserRole).toUInt();
    const GameMap games = m_mgr->games();
    const auto game = games.constFind(gid);
    if (game != games.constEnd() && game->localState == GameRecord::kQueued) {
        showMessage(downloadcommand::queuedMessage(game->gname));
        return;
    }
    selectClickedRow(first);
    startDownload();
}

void SrcShowPage::startDownload()
{
    if (downloadRunning())
        return;
    // Decided on a copy of the holder's picture: no lock is held from here on.
    const SrcData data = m_mgr->data();
    const downloadplan::Selection selection = downloadplan::collect(selectionRowGids(), data.games, true);
    m_selectedGids = selection.gids;
    m_selectedSize = selection.size;
    m_selectionHasNew = selection.hasNew;
    if (selection.gids.isEmpty()) {
        showMessage(QString::fromUtf8(downloadcommand::kNoSelection));
        return;
    }
    QString console;
    for (const ServerRecord &server : data.servers) {
        if (server.isconsole) {
            console = server.SERVER;
            break;
        }
    }
    if (console.isEmpty())
        return;
    if (data.serverDisks.value(console).isEmpty()) {
        showMessage(QString::fromUtf8(downloadcommand::kNoDisk));
        return;
    }

    downloadcommand::Request request;
    request.gids = selection.gids;
    request.selectedSize = selection.size;
    request.games = data.games;
    request.servers = data.servers;
    request.serverDisks = data.serverDisks;
    request.consoleName = console;
    SrcMgr *mgr = m_mgr;
    request.queued = [mgr](int drive) { return mgr->queuedBytesOnDrive(drive); };
    const quint32 seed = m_seededForTest ? m_seedForTest : quint32(std::time(nullptr));
    auto generator = std::make_shared<std::mt19937>(seed);
    request.draw = [generator](int n) { return int((*generator)() % quint32(n)); };

    auto outcome = std::make_shared<downloadcommand::Outcome>();
    m_wait->move(tipgeometry::centredIn(size(), m_wait->size()));
    m_wait->raise();
    m_wait->show();
    m_command->start([request, outcome] { *outcome = downloadcommand::run(request); },
                     [this, outcome] { onDownloadDone(*outcome); });
}

void SrcShowPage::onDownloadDone(const downloadcommand::Outcome &outcome)
{
    m_wait->hide();
    m_lastDownload = outcome;
    for (const QString &text : outcome.messages)
        showMessage(text);
    if (outcome.p2pAccepted)
        emit LSignals::instance()->_gameListChange();
    emit downloadFinished();
}

// ---------------------------------------------------------------- disk pop-up

void SrcShowPage::resetDiskHover()
{
    m_diskButtonHovered = false;
}

bool SrcShowPage::diskQueryRunning() const
{
    return m_diskQuery->isRunning();
}

void SrcShowPage::placeDiskPopup()
{
    const QWidget *button = m_ui->toolButton_diskInfo;
    const QPoint buttonTop = button->mapTo(this, QPoint(0, 0));
    m_diskPopup->move(width() - m_diskPopup->width() - 10, buttonTop.y() + button->height() - 10);
}

void SrcShowPage::onTBMouseEnter()
{
    if (!m_diskPopup) {
        m_diskPopup = new FreeDiskInfoDlg(this);
        SrcMgr *mgr = m_mgr;
        m_diskPopup->setQueuedBytesSource([mgr](int drive) { return mgr->queuedBytesOnDrive(drive); });
    }
    if (m_diskPopup->isVisible())
        m_diskPopup->hide();
    // At once what the last refresh read; the fresh figures when they come.
    const SrcData data = m_mgr->data();
    m_diskPopup->setDisks(data.serverDisks.value(data.consoleServerName));
    m_diskPopup->setArrowOffset(265);
    m_diskPopup->setArrowSize(30, 24);
    placeDiskPopup();
    if (!m_diskPopup->isVisible())
        m_diskPopup->show();

    if (m_diskQuery->isRunning())
        return;
    auto disks = std::make_shared<QVector<DiskRecord>>();
    SrcMgr *mgr = m_mgr;
    m_diskQuery->start([mgr, disks] { *disks = mgr->getConsoleDiskInfo(); },
                       [this, disks] {
                           if (m_diskPopup && m_diskPopup->isVisible()) {
                               m_diskPopup->setDisks(*disks);
                               placeDiskPopup();
                           }
                           emit diskInfoArrived();
                       });
}

void SrcShowPage::onTBMouseLeave()
{
    if (m_diskPopup && m_diskPopup->isVisible()) {
        m_diskPopup->clearContent();
        m_diskPopup->hide();
    }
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
        const QWidget *button = m_ui->toolButton_diskInfo;
        const QRect rect(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QPoint pointer = QCursor::pos();
        if (event->type() == QEvent::Enter) {
            if (!m_diskButtonHovered && rect.contains(pointer)) {
                m_diskButtonHovered = true;
                emit TBMouseEnter();
            }
            return true;
        }
        if (event->type() == QEvent::Leave) {
            if (m_diskButtonHovered && !rect.contains(pointer)) {
                m_diskButtonHovered = false;
                emit TBMouseLeave();
            }
            return true;
        }
        return false;
    }
    if (watched == m_ui->so_btnClean) {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            _onSoBtnClicke();
            return true;
        }
        return false;
    }
    if (watched == m_ui->table) {
        if (event->type() == QEvent::Enter) {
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
    if (value > bar->maximum() - step / 2)
        value = bar->maximum();
    bar->setValue(value);
}

void SrcShowPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_ui->table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    if (m_wait->isVisible())
        m_wait->move(tipgeometry::centredIn(size(), m_wait->size()));
}
