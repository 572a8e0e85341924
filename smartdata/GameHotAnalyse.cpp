#include "GameHotAnalyse.h"
#include "ui_GameHotAnalyse.h"

#include "GameHotAnalyseModel.h"
#include "HotGameSource.h"
#include "TableWheel.h"

#include "gamedownload/data/SrcMgr.h"
#include "widgets/LineDelegate.h"

#include <QScrollBar>
#include <QWheelEvent>

GameHotAnalyse::GameHotAnalyse(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::GameHotAnalyse)
    , m_model(new GameHotAnalyseModel(this))
{
    ui->setupUi(this);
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

    // The holder tells the tab after its refreshes, at most once a minute.
    hotgamesource::attach(this, SrcMgr::instance());
}

GameHotAnalyse::~GameHotAnalyse()
{
    delete ui;
}

void GameHotAnalyse::setSource(Source source)
{
    m_source = std::move(source);
}

void GameHotAnalyse::onUpdateSection()
{
    if (m_source)
        reload(m_source());
}

void GameHotAnalyse::reload(const Snapshot &snapshot)
{
    m_model->setGames(snapshot.games, snapshot.categories);
    const bool any = m_model->gameCount() > 0;
    ui->table->setVisible(any);
    ui->hintLable->setVisible(!any);
}

void GameHotAnalyse::slotSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    m_selectedIds.clear();
    const QModelIndexList rows = ui->table->selectionModel()->selectedRows();
    for (const QModelIndex &row : rows) {
        const quint32 id = m_model->gameId(row.row());
        if (id != 0)
            m_selectedIds.append(id);
    }
}

void GameHotAnalyse::modelRefreshSelect()
{
    const QMap<quint32, int> rows = m_model->rowIndex();
    if (m_selectedIds.isEmpty())
        return;
    QItemSelection selection;
    for (quint32 id : qAsConst(m_selectedIds)) {
        const auto found = rows.constFind(id);
        if (found != rows.constEnd())
            selection.select(m_model->index(*found, 0), m_model->index(*found, 0));
    }
    QItemSelectionModel *selectionModel = ui->table->selectionModel();
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void GameHotAnalyse::wheelEvent(QWheelEvent *event)
{
    tablewheel::scroll(ui->table, event);
}

void GameHotAnalyse::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ui->table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}
