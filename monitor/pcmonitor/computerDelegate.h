#pragma once

#include <QFont>
#include <QStyledItemDelegate>

class PcMonitorPage;
class QAbstractItemView;

// Paints one machine of the PC monitor grid: a computer picture by the
// machine's state (the long-offline machine under the pointer gets its
// hovered picture) and the machine name under it, on white.
class computerDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    computerDelegate(QAbstractItemView *view, PcMonitorPage *owner);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QFont font() const { return m_font; }

private:
    QAbstractItemView *m_view; // not owned
    QFont m_font;
    PcMonitorPage *m_owner; // not owned
};
