#pragma once

#include <QString>

class QModelIndex;
class QPainter;
class QStyleOptionViewItem;

// The markup painters that LineDelegate and VnTableDelegate share. Each takes
// the cell's whole display text and picks its own parts from it. They draw
// through the application style with the painter's current pen, so a
// selected cell's white pen carries over to plain text.
namespace cellpaint {

enum class Painter { Text, IconText, RedText, YellowText, Progress };

// Which painter a cell needs: plain text for outside text (PlainTextRole)
// and for every text that is not markup.
Painter choose(const QModelIndex &index, const QString &text);

QString displayText(const QModelIndex &index);

// The five painters of a delegate. The defaults are the functions below; a
// delegate (LineDelegate, VnTableDelegate) inherits this and its subclasses
// may replace any one of them.
class MarkupPainters
{
public:
    virtual ~MarkupPainters() = default;

    virtual void paintText(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index, const QString &text) const;
    virtual void paintIconText(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index, const QString &text) const;
    virtual void paintRedText(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index, const QString &text) const;
    virtual void paintYellowText(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index, const QString &text) const;
    virtual void paintProgress(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index, const QString &text) const;
};

// Paints the cell's display text with the painter its markup needs. A page's
// delegate calls this for the columns it does not paint itself, with its own
// painters or the defaults.
void paintMarkup(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                 const MarkupPainters &painters = MarkupPainters());

void paintText(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index, const QString &text);
void paintIconText(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index, const QString &text);
void paintRedText(QPainter *painter, const QStyleOptionViewItem &option,
                  const QModelIndex &index, const QString &text);
void paintYellowText(QPainter *painter, const QStyleOptionViewItem &option,
                     const QModelIndex &index, const QString &text);
void paintProgress(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index, const QString &text);

} // namespace cellpaint
