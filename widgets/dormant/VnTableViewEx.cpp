/*
 * Turns the scroll position into a range of model rows, counting only rows that are not hidden,
 * and stores it in the model at each change of the vertical scroll bar.
 */
#include "VnTableViewEx.h"

#include "VnStandardItemModel.h"

#include <QHeaderView>
#include <QScrollBar>

VnTableViewEx::VnTableViewEx(QWidget *parent)
    : VnTableView(parent)
{
    // The slot divides pixels by kRowHeight, so rows of another height would shift its result.
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            &VnTableViewEx::onVerticalbarValueChanged);
}

VnTableViewEx::~VnTableViewEx() = default;

void VnTableViewEx::onVerticalbarValueChanged(int iVal)
{
    Q_UNUSED(iVal)
    auto *model = qobject_cast<VnStandardItemModel *>(m_model);
    if (!model)
        return;
    const int rows = model->rowCount();
    // An offset of 75 gives top 3. If row 1 is hidden, the visible rows are 0, 2, 3, 4, and first
    // becomes 4.
    const int top = verticalOffset() / kRowHeight;

    // The first row is the visible row numbered top, or the last visible one.
    int first = 0;
    int visible = 0;
    for (int row = 0; row < rows; ++row) {
        if (isRowHidden(row))
            continue;
        first = row;
        if (visible++ == top)
            break;
    }

    const int page = height() / kRowHeight;
    int span = 0;
    int counted = 0;
    // The span includes hidden rows in between: from row 4 with page 4 and row 6 hidden, it runs
    // to row 8 and is 5.
    for (int row = first; row < rows && counted < page; ++row) {
        ++span;
        if (!isRowHidden(row))
            ++counted;
    }
    model->setVisibleWindow(first, span);
}
