/*
 * Draws a table cell from its display text, whose fields are separated by '|'. paintMarkup reads
 * the text once, choose maps it to one painter, and the call goes through the MarkupPainters
 * object, so a delegate's override wins over the free function that the default forwards to. The
 * free painters take their own fields from the text and find their rectangles through cellgeometry
 * or the cell itself. A pen set by a painter stays set, so the caller has to save and restore the
 * painter around the call.
 */
#include "CellPainting.h"

#include "CellGeometry.h"
#include "CellMarkup.h"

#include <QApplication>
#include <QModelIndex>
#include <QPainter>
#include <QPixmap>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QStyleOptionViewItem>

namespace cellpaint {

namespace {

// Fields count from 0 and i must not be negative. A missing field comes back empty: for "a|b", i =
// 1 gives "b" and i = 2 an empty string.
QString partOf(const QString &text, int i)
{
    const QStringList parts = text.split(QLatin1Char('|'));
    return i < parts.size() ? parts.at(i) : QString();
}

int alignmentOf(const QModelIndex &index)
{
    return index.data(Qt::TextAlignmentRole).toInt();
}

// Leaving out the colour role makes the style write with the pen; a role passed here would
// override the red, the yellow and the selection's white.
void drawText(QPainter *painter, const QRect &rect, int alignment,
              const QStyleOptionViewItem &option, const QString &text)
{
    QApplication::style()->drawItemText(painter, rect, alignment, option.palette, true, text);
}

} // namespace

Painter choose(const QModelIndex &index, const QString &text)
{
    // Tested before the text is parsed, so a flagged cell is drawn literally even when its text
    // looks like markup.
    if (index.data(cellmarkup::PlainTextRole).toBool())
        return Painter::Text;
    switch (cellmarkup::kindOf(text)) {
    case cellmarkup::Kind::IconText:
        return Painter::IconText;
    case cellmarkup::Kind::RedText:
        return Painter::RedText;
    case cellmarkup::Kind::YellowText:
        return Painter::YellowText;
    case cellmarkup::Kind::Progress:
        return Painter::Progress;
    // With no default label a compiler can warn about an unhandled Kind; until it gets a case, it
    // is painted as plain text.
    case cellmarkup::Kind::Plain:
        break;
    }
    return Painter::Text;
}

QString displayText(const QModelIndex &index)
{
    return index.data(Qt::DisplayRole).toString();
}

void MarkupPainters::paintText(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index, const QString &text) const
{
    // The namespace must be spelled out: a bare paintText would find this member first and call
    // itself without end. The same holds for the four forwards below.
    cellpaint::paintText(painter, option, index, text);
}

void MarkupPainters::paintIconText(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index, const QString &text) const
{
    cellpaint::paintIconText(painter, option, index, text);
}

void MarkupPainters::paintRedText(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index, const QString &text) const
{
    cellpaint::paintRedText(painter, option, index, text);
}

void MarkupPainters::paintYellowText(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index, const QString &text) const
{
    cellpaint::paintYellowText(painter, option, index, text);
}

void MarkupPainters::paintProgress(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index, const QString &text) const
{
    cellpaint::paintProgress(painter, option, index, text);
}

void paintMarkup(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                 const MarkupPainters &painters)
{
    const QString text = displayText(index);
    switch (choose(index, text)) {
    case Painter::IconText:
        painters.paintIconText(painter, option, index, text);
        break;
    case Painter::RedText:
        painters.paintRedText(painter, option, index, text);
        break;
    case Painter::YellowText:
        painters.paintYellowText(painter, option, index, text);
        break;
    case Painter::Progress:
        painters.paintProgress(painter, option, index, text);
        break;
    case Painter::Text:
        painters.paintText(painter, option, index, text);
        break;
    }
}

void paintText(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index, const QString &text)
{
    const int alignment = alignmentOf(index);
    const QRect rect = cellgeometry::textRect(option.rect, alignment);
    // Cut to the text rectangle's width, not the cell's, so a long text ends in an ellipsis within
    // it.
    const QString elided = option.fontMetrics.elidedText(text, Qt::ElideRight, rect.width());
    drawText(painter, rect, alignment, option, elided);
}

void paintIconText(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &, const QString &text)
{
    // A path that names no image draws nothing and counts as 0 x 0.
    const QPixmap image(partOf(text, 1));
    if (!image.isNull())
        painter->drawPixmap(cellgeometry::iconPos(option.rect, image.size()), image);
    const QString label = partOf(text, 2);
    if (!label.isEmpty()) {
        drawText(painter, cellgeometry::iconTextRect(option.rect, image.width()),
                 int(option.displayAlignment), option, label);
    }
}

void paintRedText(QPainter *painter, const QStyleOptionViewItem &option,
                  const QModelIndex &index, const QString &text)
{
    const int alignment = alignmentOf(index);
    // Replaces the caller's pen, so the text is red in a selected row too.
    painter->setPen(QColor(255, 0, 0));
    drawText(painter, cellgeometry::textRect(option.rect, alignment), alignment, option,
             partOf(text, 1));
}

void paintYellowText(QPainter *painter, const QStyleOptionViewItem &option,
                     const QModelIndex &, const QString &text)
{
    painter->setPen(QColor(255, 255, 0));
    drawText(painter, option.rect, int(option.decorationAlignment), option, partOf(text, 1));
}

void paintProgress(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &, const QString &text)
{
    // toInt gives 0 for a missing or non-numeric field, so "x|abc" is drawn as progress 0.
    const int value = partOf(text, 1).toInt();
    QStyleOptionProgressBar bar;
    bar.rect = cellgeometry::progressRect(option.rect);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = value;
    bar.textAlignment = Qt::AlignCenter;
    bar.textVisible = true;
    bar.text = cellmarkup::progressLabel(value, partOf(text, 2));

    QStyle *style = QApplication::style();
    painter->setPen(QColor(33, 243, 92));
    style->drawControl(QStyle::CE_ProgressBarGroove, &bar, painter, nullptr);
    // Filled by hand in place of the style's CE_ProgressBarContents. It has to come after the
    // groove and before the label, or it would be hidden by the one or cover the other.
    painter->fillRect(cellgeometry::progressDoneRect(bar.rect, value), QColor(60, 160, 238));
    style->drawControl(QStyle::CE_ProgressBarLabel, &bar, painter, nullptr);
}

} // namespace cellpaint
