#pragma once

#include "widgets/LineDelegate.h"

#include <QPixmap>

class HardwareList;

// The hardware list's delegate: the texts as plain text, and in the rank
// column a "查看" button that opens the machine's rankings when released.
class HardwareLineDelegate : public LineDelegate
{
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 100;
    static constexpr int kButtonHeight = 20;

    HardwareLineDelegate(QTableView *view, HardwareList *page);

    // The button's rectangle in a cell.
    static QRect buttonRect(const QRect &cell);

    void paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

signals:
    void clickedBtn(const QModelIndex &index);

private:
    QPixmap m_button;
};
