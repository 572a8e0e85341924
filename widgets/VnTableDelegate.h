#pragma once

#include "CellPainting.h"

#include <QStyledItemDelegate>

// The default delegate of VnAbstractTableView: the markup of LineDelegate,
// a darker selection and no grid line.
class VnTableDelegate : public QStyledItemDelegate, public cellpaint::MarkupPainters
{
public:
    explicit VnTableDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
