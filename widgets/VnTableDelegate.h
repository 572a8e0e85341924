#pragma once

#include <QStyledItemDelegate>

// The default delegate of VnAbstractTableView: the markup of LineDelegate,
// a darker selection and no grid line.
class VnTableDelegate : public QStyledItemDelegate
{
public:
    explicit VnTableDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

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
