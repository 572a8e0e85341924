/*
 * Fills a ranking table, picks the matching level picture and shares the view's width among the
 * columns. A derived view calls setUpView first, since clearRanks and applyRanking both work
 * through the widgets it stores. These two change the kept rows and rank, and showLevel then
 * brings model, columns and picture in line with them.
 */
#include "HardwareRankBase.h"

#include "RankListModel.h"

#include "widgets/LineDelegate.h"
#include "widgets/VnAbstractTableView.h"

#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

HardwareRankBase::HardwareRankBase(rankquery::Part part, QWidget *parent)
    : QWidget(parent)
    , m_part(part)
{
}

void HardwareRankBase::setUpView(RankListModel *model, VnAbstractTableView *table, QLabel *level,
                                 QWidget *evaluate, QPushButton *back)
{
    m_model = model;
    m_table = table;
    m_level = level;
    m_evaluate = evaluate;
    m_back = back;
    table->setTableModel(model);
    auto *delegate = new LineDelegate(table, false);
    // A view does not own its item delegate, so the table is made its parent and deletes it.
    delegate->setParent(table);
    table->setItemDelegate(delegate);
    table->setFocusPolicy(Qt::NoFocus);
    table->horizontalHeader()->hide();
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->setHeaderResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setFixedHeight(28);
    table->setRowHeight(28);
    table->setShowGrid(false);
    table->setAlternatingRowColors(false);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setColumnWidths(model->columnMap());
    connect(back, &QPushButton::clicked, this, &HardwareRankBase::backToMachineList);
    // The pointing hand over the button, the arrow elsewhere.
    back->setCursor(Qt::PointingHandCursor);
    back->installEventFilter(this);
}

bool HardwareRankBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_back)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_back->setCursor(Qt::ArrowCursor);
        break;
    case QEvent::MouseButtonRelease:
        m_back->setCursor(Qt::PointingHandCursor);
        break;
    case QEvent::MouseMove: {
        // A drag that leaves the pressed button shows the arrow.
        const bool inside = m_back->rect().contains(static_cast<QMouseEvent *>(event)->pos());
        m_back->setCursor(inside ? Qt::PointingHandCursor : Qt::ArrowCursor);
        break;
    }
    default:
        break;
    }
    // The event is passed on after the pointer change, so the button still handles its own presses
    // and clicks.
    return QWidget::eventFilter(watched, event);
}

void HardwareRankBase::clearRanks()
{
    // The previous machine's level must not stand beside an empty table.
    m_rows.clear();
    m_ranked = false;
    m_ownRank = 0;
    showLevel();
}

void HardwareRankBase::applyRanking(const rankquery::Ranking &ranking)
{
    // The rank is taken over even from a reply without a list, so isRanked and ownRank can change
    // while table and picture stay.
    m_ranked = ranking.ranked;
    m_ownRank = ranking.ownRank;
    if (!ranking.hasList)
        return;
    m_rows = ranking.rows;
    showLevel();
}

void HardwareRankBase::showLevel()
{
    // The rows go in first, because fitColumns measures the table's contents.
    m_model->setRanks(m_rows);
    fitColumns();
    m_levelPicture = rankquery::levelPicture(m_part, m_ranked, m_ownRank);
    m_level->setPixmap(QPixmap(m_levelPicture));
}

void HardwareRankBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize can arrive before setUpView; the table pointer stands for the other widgets too, as
    // they are set together.
    if (!m_table)
        return;
    m_evaluate->setFixedWidth(width() / 2);
    fitColumns();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void HardwareRankBase::fitColumns()
{
    const int w = width();
    // The widths are shares of 1100: a view 1100 wide gives rank 250, name 200 and mark 80.
    // Multiplying before dividing keeps the integer division from cutting the share to 0.
    int rank = w * 250 / 1100;
    int name = w * 200 / 1100;
    // A name cut while the rank column has room to spare takes that room.
    const int nameNeeds = m_table->sizeHintForColumn(RankListModel::NameColumn);
    if (nameNeeds > name) {
        // If the name needs 260 of its 200 and rank needs 210 of its 250, 40 is spare and moves
        // over: rank 210, name 240. The sum of both stays the same.
        const int spare = std::max(0, rank - m_table->sizeHintForColumn(RankListModel::RankColumn));
        const int moved = std::min(spare, nameNeeds - name);
        rank -= moved;
        name += moved;
    }
    m_table->setColumnWidth(RankListModel::RankColumn, rank);
    m_table->setColumnWidth(RankListModel::NameColumn, name);
    m_table->setColumnWidth(RankListModel::MarkColumn, w * 80 / 1100);
}
