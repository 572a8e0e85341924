#pragma once

#include "widgets/LineDelegate.h"

#include <QPixmap>

class QWidget;

// The game-download table's delegate. It draws the state column as a download
// button (not downloaded), a progress bar (in the download queue) or a done
// mark (present), and turns a left click on the download button into
// clickedBtn; the other columns are drawn the standard way of the style.
class SrcDownLineDelegate : public LineDelegate
{
    Q_OBJECT
public:
    static constexpr int kStateColumn = 4;
    static constexpr int kBoxWidth = 100;
    static constexpr int kBoxHeight = 20;

    // A child of the page.
    SrcDownLineDelegate(QTableView *view, QWidget *page);
    ~SrcDownLineDelegate() override;

    void paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The bar of a task at `width` percent: the left end, the middle stretched
    // and the right end, width x 20 pixels.
    static QPixmap progressPixmap(int width);
    // The 100 x 20 box centred in a cell.
    static QRect boxRect(const QRect &cell);

    // Gives the pointer back to the widget under it (the pointer left the table).
    void releaseCursor();

signals:
    void clickedBtn(const QModelIndex &index);

private:
    void setHandCursor(bool hand);

    QWidget *m_page; // the parent
    QPixmap m_backPixmap;
    QPixmap m_doneIconPixmap;
    QPixmap m_buttonPixmap;
    bool m_handCursor = false; // our override cursor is on the application's stack
};
