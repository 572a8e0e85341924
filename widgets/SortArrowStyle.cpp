/*
 * Turns the header's sort arrow round by handing the base style a copy of the option with its
 * direction swapped. Other primitives, and headers without a sort, pass through unchanged.
 */
#include "SortArrowStyle.h"

#include <QApplication>
#include <QStyleOptionHeader>

SortArrowStyle::SortArrowStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void SortArrowStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
    if (element != PE_IndicatorHeaderArrow || !header || header->sortIndicator == QStyleOptionHeader::None) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The option arrives const, so the swap is made on a copy: SortUp comes in, SortDown is drawn.
    QStyleOptionHeader flipped(*header);
    flipped.sortIndicator = header->sortIndicator == QStyleOptionHeader::SortUp ? QStyleOptionHeader::SortDown
                                                                                 : QStyleOptionHeader::SortUp;
    QProxyStyle::drawPrimitive(element, &flipped, painter, widget);
}

SortArrowStyle *SortArrowStyle::instance()
{
    static SortArrowStyle *style = [] {
        auto *s = new SortArrowStyle;
        // The application deletes its children, so callers must not delete the style.
        s->setParent(qApp);
        return s;
    }();
    return style;
}
