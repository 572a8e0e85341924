/*
 * Draws the rank column of the hardware list as a button and leaves the other columns to the base
 * delegate. Painting and mouse handling share buttonRect(), so the area that reacts is the one
 * drawn. A left release inside it emits clickedBtn() with the cell's index, which the page uses to
 * open the machine.
 */
#include "HardwareLineDelegate.h"

#include "HardwareListModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QToolTip>

HardwareLineDelegate::HardwareLineDelegate(QTableView *view, HardwareList *)
    : LineDelegate(view, true)
    , m_button(QStringLiteral(":/window/images/window/button.png"))
{
    setParent(view);
}

QRect HardwareLineDelegate::buttonRect(const QRect &cell)
{
    // Centres the button: in a cell 160 wide and 40 high it starts 30 from the left and 10 from
    // the top.
    return QRect(cell.left() + (cell.width() - kButtonWidth) / 2, cell.top() + (cell.height() - kButtonHeight) / 2,
                 kButtonWidth, kButtonHeight);
}

void HardwareLineDelegate::paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    if (index.column() != HardwareListModel::Rank) {
        LineDelegate::paintCell(painter, option, index);
        return;
    }
    painter->drawPixmap(buttonRect(option.rect), m_button);
    painter->setPen(QColor(0xff, 0xff, 0xff));
    painter->drawText(option.rect, Qt::AlignHCenter | Qt::AlignJustify | Qt::AlignVCenter, QStringLiteral("查看"));
}

bool HardwareLineDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (index.column() != HardwareListModel::Rank)
        return false;
    const auto type = event->type();
    // The cast below is valid only for these mouse event types, so other events must leave here
    // first.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (!buttonRect(option.rect).contains(mouse->pos())) {
        // The cursor belongs to the whole viewport, so it has to be put back once the mouse leaves
        // the button within the cell.
        m_view->viewport()->setCursor(Qt::ArrowCursor);
        return false;
    }
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
        m_view->viewport()->setCursor(Qt::ArrowCursor);
    } else if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        m_view->viewport()->setCursor(Qt::PointingHandCursor);
        emit clickedBtn(index);
    } else if (type == QEvent::MouseMove) {
        m_view->viewport()->setCursor(Qt::PointingHandCursor);
        QToolTip::showText(mouse->globalPos(), QStringLiteral("点击查看硬件排行榜"), m_view);
    }
    // Mouse events on the button count as handled, including double clicks and other mouse
    // buttons, which have no further effect.
    return true;
}
