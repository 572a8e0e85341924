/*
 * Paints a cell in two layers: paintCell draws the selection and the markup, then paint adds the
 * line along the bottom edge. The delegate passes itself to paintMarkup as the set of painters, so
 * painter overrides in subclasses take effect.
 */
#include "LineDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTableView>

namespace {

QPen makeGridPen(QTableView *view, bool showLine)
{
    QColor color(255, 255, 255);
    Qt::PenStyle penStyle = Qt::SolidLine;
    if (view)
        penStyle = view->gridStyle();
    if (showLine) {
        QStyle *style = view ? view->style() : QApplication::style();
        const QStyleOptionViewItem option;
        color = QColor(QRgb(style->styleHint(QStyle::SH_Table_GridLineColor, &option, nullptr)));
    }
    // Width 0 makes the pen cosmetic, one pixel wide under any painter transform.
    return QPen(QBrush(color), 0, penStyle, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

LineDelegate::LineDelegate(QTableView *view, bool showLine)
    : m_gridPen(makeGridPen(view, showLine))
    , m_view(view)
{
}

void LineDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                         const QModelIndex &index) const
{
    painter->save();
    QStyleOptionViewItem cellOption(option);
    // Cleared on a copy, so paintCell and its overrides never see the focus state.
    cellOption.state &= ~QStyle::State_HasFocus;
    paintCell(painter, cellOption, index);

    const QPen oldPen = painter->pen();
    painter->setPen(m_gridPen);
    // Drawn after the cell, or the selection's fill would cover it.
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->setPen(oldPen);
    painter->restore();
}

void LineDelegate::paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(option.rect, QColor(22, 132, 230));
        painter->setPen(QColor(255, 255, 255));
    }
    cellpaint::paintMarkup(painter, option, index, *this);
}
