#include "VnTableDelegate.h"

#include "CellPainting.h"

#include <QPainter>
#include <QStyle>

VnTableDelegate::VnTableDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void VnTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const QString text = cellpaint::displayText(index);
    QStyleOptionViewItem cellOption(option);
    cellOption.state &= ~QStyle::State_HasFocus;

    painter->save();
    if (cellOption.state & QStyle::State_Selected) {
        painter->fillRect(cellOption.rect, QColor(35, 110, 188));
        painter->setPen(QColor(255, 255, 255));
    }
    switch (cellpaint::choose(index, text)) {
    case cellpaint::Painter::IconText:
        paintIconText(painter, cellOption, index, text);
        break;
    case cellpaint::Painter::RedText:
        paintRedText(painter, cellOption, index, text);
        break;
    case cellpaint::Painter::YellowText:
        paintYellowText(painter, cellOption, index, text);
        break;
    case cellpaint::Painter::Progress:
        paintProgress(painter, cellOption, index, text);
        break;
    case cellpaint::Painter::Text:
        paintText(painter, cellOption, index, text);
        break;
    }
    painter->restore();
}

void VnTableDelegate::paintText(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index, const QString &text) const
{
    cellpaint::paintText(painter, option, index, text);
}

void VnTableDelegate::paintIconText(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index, const QString &text) const
{
    cellpaint::paintIconText(painter, option, index, text);
}

void VnTableDelegate::paintRedText(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index, const QString &text) const
{
    cellpaint::paintRedText(painter, option, index, text);
}

void VnTableDelegate::paintYellowText(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index, const QString &text) const
{
    cellpaint::paintYellowText(painter, option, index, text);
}

void VnTableDelegate::paintProgress(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index, const QString &text) const
{
    cellpaint::paintProgress(painter, option, index, text);
}
