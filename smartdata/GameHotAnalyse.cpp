/*
 * Shows the hot-game ranking in a table and runs commands on the selected games. A refresh goes
 * from onUpdateSection through the builder to onRanked and showRanked, while reload ranks in place
 * and calls showRanked directly; m_serial spans both, so that an outdated result is dropped.
 * m_selectedIds remembers the selection by game id: slotSelectionChanged fills it,
 * modelRefreshSelect restores rows from it, and the context menu and its commands read it. The
 * commands look the games up afresh through records() rather than in the model.
 */
#include "GameHotAnalyse.h"
#include "ui_GameHotAnalyse.h"

#include "GameHotAnalyseModel.h"
#include "HotGameBuilder.h"
#include "HotGameCommands.h"
#include "HotGameSource.h"
#include "TableWheel.h"

#include "connection/LSignals.h"
#include "gamedownload/data/SrcMgr.h"
#include "widgets/LineDelegate.h"

#include <QCursor>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Categories whose games take no automatic update.
constexpr quint32 kManualUpdateCategory = 78;

// Works on its own copy, so two selections can be compared regardless of the order in which rows
// were picked.
QVector<quint32> sorted(QVector<quint32> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

GameHotAnalyse::GameHotAnalyse(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::GameHotAnalyse)
    , m_model(new GameHotAnalyseModel(this))
    , m_menu(nullptr)
    , m_updateMenu(nullptr)
    , m_commands(new HotGameCommands(this))
    , m_builder(new HotGameBuilder(this))
{
    ui->setupUi(this);
    // Has to come before selectionModel() is connected below, because a Qt view gets a new
    // selection model when its model is set.
    ui->table->setTableModel(m_model);
    auto *delegate = new LineDelegate(ui->table, true);
    delegate->setParent(ui->table);
    ui->table->setItemDelegate(delegate);
    QFont headerFont = ui->table->horizontalHeader()->font();
    headerFont.setLetterSpacing(QFont::PercentageSpacing, 120);
    ui->table->horizontalHeader()->setFont(headerFont);

    ui->table->setFocusPolicy(Qt::NoFocus);
    ui->table->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->table->setHeaderResizeMode(QHeaderView::Interactive);
    ui->table->horizontalHeader()->setStretchLastSection(true);
    ui->table->setRowHeight(40);
    ui->table->horizontalHeader()->setFixedHeight(40);
    ui->table->setShowGrid(false);
    ui->table->setAlternatingRowColors(false);
    ui->table->setSortingEnabled(false);
    ui->hintLable->hide();

    // The selection follows the games over refreshes.
    connect(ui->table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &GameHotAnalyse::slotSelectionChanged);
    connect(m_model, &GameHotAnalyseModel::refreshSelect, this, &GameHotAnalyse::modelRefreshSelect);
    // Queued, so onRanked runs from the event loop of the page's thread, where it may touch
    // widgets.
    connect(m_builder, &HotGameBuilder::ready, this, &GameHotAnalyse::onRanked, Qt::QueuedConnection);

    buildContextMenu();
    connect(ui->table, &QWidget::customContextMenuRequested, this,
            &GameHotAnalyse::onTable_customContextMenuRequested);
    // Nothing in the program listens yet; the game list is announced as changed
    // once a command's requests are done.
    connect(m_commands, &HotGameCommands::finished, this, [] { emit LSignals::instance()->_gameListChange(); });

    // The holder tells the tab after its refreshes, at most once a minute.
    hotgamesource::attach(this, SrcMgr::instance());
}

GameHotAnalyse::~GameHotAnalyse()
{
    // Waits for the read under way, which holds nothing of the page.
    delete m_builder;
    delete ui;
}

void GameHotAnalyse::setSource(Source source)
{
    m_source = std::move(source);
}

void GameHotAnalyse::setRecordSource(RecordSource source)
{
    m_recordSource = std::move(source);
}

GameMap GameHotAnalyse::records() const
{
    // Without a source the map is empty: the menu then treats the games as plain ones, repair
    // sends the ids unfiltered, and setting the update mode does nothing.
    return m_recordSource ? m_recordSource() : GameMap();
}

void GameHotAnalyse::buildContextMenu()
{
    m_menu = new QMenu(this);
    connect(m_menu->addAction(QStringLiteral("修复游戏")), &QAction::triggered, this,
            &GameHotAnalyse::_onActionRepair);
    // prepareContextMenu finds entries by position: repair must stay at 0, this submenu at 1, and
    // automatic update first within it. The data values 1 and 0 are what _onActionSetUpdate reads.
    m_updateMenu = m_menu->addMenu(QStringLiteral("更新方式"));
    m_updateMenu->addAction(QStringLiteral("自动更新"))->setData(1);
    m_updateMenu->addAction(QStringLiteral("手动更新"))->setData(0);
    connect(m_updateMenu, &QMenu::triggered, this, &GameHotAnalyse::_onActionSetUpdate);
}

void GameHotAnalyse::onUpdateSection()
{
    if (!m_source)
        return;
    HotGameJob job;
    job.serial = ++m_serial;
    job.snapshot = m_source();
    // Read here, on the calling thread, so that the job carries the order and the builder need not
    // ask the model.
    job.order = m_model->sortOrder();
    m_builder->build(std::move(job));
}

void GameHotAnalyse::onRanked()
{
    HotGameResult result;
    // A later refresh, or a reload meanwhile, has newer games.
    if (m_builder->take(result) && result.serial == m_serial)
        showRanked(result.games);
}

void GameHotAnalyse::_onSoEditChanged(const QString &)
{
    // Clearing also empties m_selectedIds through slotSelectionChanged, so the refill has no games
    // to select again.
    ui->table->clearSelection();
    onUpdateSection();
}

void GameHotAnalyse::onTextChanged(const QString &)
{
    ui->table->clearSelection();
}

void GameHotAnalyse::reload(const Snapshot &snapshot)
{
    // Raised although no job is started: if refresh 4 is still being built, the serial becomes 5
    // and onRanked drops result 4.
    ++m_serial;
    showRanked(hotgames::ranked(snapshot, m_model->sortOrder()));
}

void GameHotAnalyse::showRanked(const RankedGames &ranked)
{
    m_model->setRanked(ranked);
    const bool any = m_model->gameCount() > 0;
    ui->table->setVisible(any);
    ui->hintLable->setVisible(!any);
}

QVector<quint32> GameHotAnalyse::idsOfSelectedRows() const
{
    QVector<quint32> ids;
    const QModelIndexList rows = ui->table->selectionModel()->selectedRows();
    for (const QModelIndex &row : rows) {
        const quint32 id = m_model->gameId(row.row());
        // Id 0 stands for a row without a game and never enters the selection.
        if (id != 0)
            ids.append(id);
    }
    return ids;
}

void GameHotAnalyse::slotSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    m_selectedIds = idsOfSelectedRows();
}

void GameHotAnalyse::modelRefreshSelect()
{
    // Rows keep their places over a refill while the games move between them:
    // the selection follows the games unless the selected rows hold them still.
    if (sorted(idsOfSelectedRows()) == sorted(m_selectedIds))
        return;
    const QMap<quint32, int> rows = m_model->rowIndex();
    // Built in full before it is applied, because select() can reach slotSelectionChanged, which
    // rewrites the m_selectedIds that the loop reads. Games without a row any more are left out
    // and so drop from the selection.
    QItemSelection selection;
    for (quint32 id : qAsConst(m_selectedIds)) {
        const auto found = rows.constFind(id);
        if (found != rows.constEnd())
            selection.select(m_model->index(*found, 0), m_model->index(*found, 0));
    }
    ui->table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool GameHotAnalyse::prepareContextMenu()
{
    if (m_selectedIds.isEmpty())
        return false;
    const QList<QAction *> entries = m_menu->actions();
    const QList<QAction *> modes = m_updateMenu->actions();
    for (QAction *entry : entries)
        entry->setEnabled(false);
    for (QAction *mode : modes)
        mode->setEnabled(true);

    const GameMap games = records();
    bool anyOwn = false;
    bool anyTask = false;
    // Both "all" flags may start true, since an empty selection has already returned.
    bool allWithdrawn = true;
    bool allManual = true;
    for (quint32 id : qAsConst(m_selectedIds)) {
        const GameRecord game = games.value(id); // a game gone from the map counts as a plain one
        anyOwn = anyOwn || id <= GameRecord::kMaxCustomGameId;
        anyTask = anyTask || game.p2pTask == 1;
        allWithdrawn = allWithdrawn && game.idcdelete != 0;
        allManual = allManual && game.cid == kManualUpdateCategory;
    }
    // A single game with p2pTask 1 gets no menu; within a larger selection it does not prevent
    // one.
    if (m_selectedIds.size() == 1 && anyTask)
        return false;
    // The cafe's own games take no update mode.
    for (int i = 0; i < entries.size(); ++i)
        entries[i]->setEnabled(!(anyOwn && i == 1));
    // Only a selection wholly in category 78 loses the automatic mode: with categories 78 and 12
    // both modes stay enabled.
    if (allManual && !modes.isEmpty())
        modes.first()->setEnabled(false);
    // Comes last so that it overrides the states set above. One game that is not withdrawn is
    // enough to keep repair enabled, and _onActionRepair then filters out the withdrawn ones.
    if (allWithdrawn) {
        for (int i = 0; i < 2 && i < entries.size(); ++i)
            entries[i]->setEnabled(false);
    }
    return true;
}

void GameHotAnalyse::onTable_customContextMenuRequested(const QPoint &)
{
    if (prepareContextMenu())
        m_menu->exec(QCursor::pos());
}

void GameHotAnalyse::_onActionRepair()
{
    // Games withdrawn from the central list cannot be fetched again; ids the map
    // no longer holds go as they are.
    const GameMap games = records();
    QVector<quint32> ids;
    for (quint32 id : qAsConst(m_selectedIds)) {
        if (games.value(id).idcdelete == 0)
            ids.append(id);
    }
    if (!ids.isEmpty())
        m_commands->repair(ids);
}

void GameHotAnalyse::_onActionSetUpdate(QAction *action)
{
    // A null action counts as manual update.
    const bool autoupdate = action && action->data().toInt() != 0;
    const GameMap games = records();
    QVector<GameRecord> chosen;
    for (quint32 id : qAsConst(m_selectedIds)) {
        // setUpdate takes whole records, so ids that the map no longer holds are skipped here,
        // unlike in _onActionRepair.
        const auto found = games.constFind(id);
        if (found != games.constEnd())
            chosen.append(*found);
    }
    if (!chosen.isEmpty())
        m_commands->setUpdate(chosen, autoupdate);
}

void GameHotAnalyse::wheelEvent(QWheelEvent *event)
{
    tablewheel::scroll(ui->table, event);
}

void GameHotAnalyse::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Stretch makes the columns share the header's width, which also means they cannot be resized
    // by hand afterwards.
    ui->table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}
