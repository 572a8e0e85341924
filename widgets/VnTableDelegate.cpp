/*
 * Paints a cell in two steps: a blue fill and a white pen if it is selected, then the shared
 * markup painter on top.
 */
#include "VnTableDelegate.h"

#include <QPainter>
#include <QStyle>

VnTableDelegate::VnTableDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void VnTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem cellOption(option);
    // Cleared on a copy, so the markup painter never sees a focused cell.
    cellOption.state &= ~QStyle::State_HasFocus;

    painter->save();
    if (cellOption.state & QStyle::State_Selected) {
        painter->fillRect(cellOption.rect, QColor(35, 110, 188));
        painter->setPen(QColor(255, 255, 255));
    }
    cellpaint::paintMarkup(painter, cellOption, index, *this);
    painter->restore();
}
