#pragma once

#include "CellPainting.h"

#include <QPen>
#include <QStyledItemDelegate>

class QTableView;

// Paints cell markup (see CellMarkup.h) and a grid line under every cell.
// The list pages install one, or a subclass, on their table views; the
// creator owns it. A subclass may override paintCell or one painter
// (cellpaint::MarkupPainters), and may handle input in editorEvent.
class LineDelegate : public QStyledItemDelegate, public cellpaint::MarkupPainters
{
    Q_OBJECT
public:
    // With showLine false the line is still drawn, in white.
    LineDelegate(QTableView *view, bool showLine);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    virtual void paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const;

    QPen gridPen() const { return m_gridPen; }

protected:
    QPen m_gridPen;
    QTableView *m_view; // not owned
};
