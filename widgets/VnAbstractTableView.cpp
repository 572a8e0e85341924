#include "VnAbstractTableView.h"

#include "SortArrowStyle.h"
#include "VnTableDelegate.h"

#include <QAbstractTableModel>
#include <QMouseEvent>

VnAbstractTableView::VnAbstractTableView(QWidget *parent)
    : QTableView(parent)
{
}

void VnAbstractTableView::setTableModel(QAbstractTableModel *model)
{
    m_model = model;
    // An earlier delegate stays a child of the view until the view goes.
    m_delegate = new VnTableDelegate(this);

    verticalHeader()->hide();
    QHeaderView *header = horizontalHeader();
    header->setFixedHeight(25);
    header->setHighlightSections(false);
    header->setFocusPolicy(Qt::NoFocus);
    header->setStyle(SortArrowStyle::instance());

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Before the model: attaching it must not sort it.
    setSortingEnabled(true);

    setAlternatingRowColors(true);
    setTextElideMode(Qt::ElideRight);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    setModel(model);
    setItemDelegate(m_delegate);
}

void VnAbstractTableView::setColumnWidths(const ColumnMap &columns)
{
    for (const auto &entry : columns)
        setColumnWidth(entry.first, entry.second.width);
}

void VnAbstractTableView::setHeaderResizeMode(QHeaderView::ResizeMode mode)
{
    horizontalHeader()->setSectionResizeMode(mode);
}

void VnAbstractTableView::setRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
}

void VnAbstractTableView::setSortingEnabled(bool enable)
{
    QTableView::setSortingEnabled(enable);
    // Qt wires the indicator straight to the model's sort, past the slot; a page's
    // own slot must see every click, and an indicator of -1 must not sort.
    QHeaderView *header = horizontalHeader();
    disconnect(header, &QHeaderView::sortIndicatorChanged, this, nullptr);
    if (enable)
        connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column) { sortByColumn(column); });
}

void VnAbstractTableView::sortByColumn(int column)
{
    if (column == -1 || !model())
        return;
    model()->sort(column, horizontalHeader()->sortIndicatorOrder());
}

void VnAbstractTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only reports the cell the first click made current; no editing.
    const QModelIndex current = currentIndex();
    if (event->button() == Qt::LeftButton && current.isValid())
        emit doubleClicked(current);
}
