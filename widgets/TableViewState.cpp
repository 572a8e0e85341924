/*
 * Carries a view's selection, current cell and scroll position across a reload by translating rows
 * to keys and back. save reads them from the selection model and the viewport; restore looks the
 * keys up in one call and sets selection, current cell and scroll position in that order. Both do
 * nothing when the view's model is not a TableModelBase, as when a proxy sits between.
 */
#include "TableViewState.h"

#include "TableModelBase.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSet>
#include <QTableView>

#include <algorithm>

namespace {

TableModelBase *keyedModel(const QTableView *view)
{
    return view ? qobject_cast<TableModelBase *>(view->model()) : nullptr;
}

} // namespace

TableViewState TableViewState::save(const QTableView *view)
{
    TableViewState state;
    const TableModelBase *model = keyedModel(view);
    if (!model || !view->selectionModel())
        return state;
    // Ranges of single cells can share a row; the set keeps its key from being stored twice.
    QSet<int> seen;
    QVector<int> rows;
    const QItemSelection selection = view->selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (!seen.contains(row)) {
                seen.insert(row);
                rows.append(row);
            }
        }
    }
    std::sort(rows.begin(), rows.end());
    for (int row : qAsConst(rows))
        state.selectedKeys.append(model->rowKey(row));
    const QModelIndex current = view->selectionModel()->currentIndex();
    if (current.isValid()) {
        state.currentKey = model->rowKey(current.row());
        state.currentColumn = current.column();
    }
    const int top = view->rowAt(0);
    if (top >= 0)
        state.topKey = model->rowKey(top);
    return state;
}

void TableViewState::restore(QTableView *view) const
{
    TableModelBase *model = keyedModel(view);
    if (!model || !view->selectionModel())
        return;
    const QVariantList others{currentKey, topKey};
    // The current and top keys ride at the end of the list, so their rows are found at
    // selectedKeys.size() and the place after it.
    const QVector<int> found = model->rowsOfKeys(selectedKeys + others);

    QVector<int> selected = found.mid(0, selectedKeys.size());
    selected.removeAll(-1);
    std::sort(selected.begin(), selected.end());
    QItemSelection selection;
    const int lastColumn = model->columnCount() - 1;
    // Joins neighbouring rows into one range: rows 2, 3, 4, 7 become 2-4 and 7-7. The <= also
    // absorbs a row that appears twice.
    for (int i = 0; i < selected.size();) {
        int last = i;
        while (last + 1 < selected.size() && selected.at(last + 1) <= selected.at(last) + 1)
            ++last;
        selection.select(model->index(selected.at(i), 0),
                         model->index(selected.at(last), lastColumn));
        i = last + 1;
    }
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);

    // Before the scroll: a new current row scrolls itself into view.
    const int currentRow = found.at(selectedKeys.size());
    if (currentRow >= 0) {
        view->selectionModel()->setCurrentIndex(model->index(currentRow, currentColumn),
                                                QItemSelectionModel::NoUpdate);
    }
    const int topRow = found.at(selectedKeys.size() + 1);
    if (topRow >= 0) {
        // The scroll range must already count the rows that came in.
        view->doItemsLayout();
        // Scrolling to column 0 can also move the view sideways, so the horizontal position is put
        // back afterwards.
        QScrollBar *horizontal = view->horizontalScrollBar();
        const int left = horizontal->value();
        view->scrollTo(model->index(topRow, 0), QAbstractItemView::PositionAtTop);
        horizontal->setValue(left);
    }
}
