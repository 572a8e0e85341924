/*
 * Draws the table's cells and makes the state cell of a game not yet downloaded work as a button.
 * Other columns keep the style's look; the state cell is painted by the row's localState as a done
 * badge, a progress bar or text, or the button. editorEvent() uses the same boxRect() as the
 * painting, so the area that reacts is the one drawn, and a left release there emits clickedBtn().
 * The hand cursor is an application-wide override, tracked in m_handCursor so that it is set and
 * taken back in pairs.
 */
#include "SrcDownLineDelegate.h"

#include "CShowPageModel.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QToolTip>

namespace {

constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignJustify | Qt::AlignVCenter; // 140

const GameRow *gameOf(const QModelIndex &index)
{
    // Null for a model of another class, such as a proxy; the callers then paint nothing and take
    // no event.
    const auto *model = qobject_cast<const CShowPageModel *>(index.model());
    return model ? model->gameAt(index) : nullptr;
}

} // namespace

SrcDownLineDelegate::SrcDownLineDelegate(QTableView *view, QWidget *page)
    : LineDelegate(view, true)
    , m_page(page)
    , m_backPixmap(QStringLiteral(":/Downing/images/downing/back.png"))
    , m_doneIconPixmap(QStringLiteral(":/Downing/images/downing/downedOk.png"))
    , m_buttonPixmap(QStringLiteral(":/window/images/window/button.png"))
{
    // The page owns its delegate.
    setParent(page);
}

SrcDownLineDelegate::~SrcDownLineDelegate()
{
    // The override cursor belongs to the application and would outlive the delegate.
    releaseCursor();
}

QRect SrcDownLineDelegate::boxRect(const QRect &cell)
{
    // Centres the box; in a cell smaller than the box it sticks out on both sides.
    return QRect(cell.x() + (cell.width() - kBoxWidth) / 2, cell.y() + (cell.height() - kBoxHeight) / 2, kBoxWidth,
                 kBoxHeight);
}

QPixmap SrcDownLineDelegate::progressPixmap(int width)
{
    // Never wider than the box: a task may report more bytes than its total.
    width = qBound(0, width, kBoxWidth);
    QPixmap bar(width, kBoxHeight);
    bar.fill(Qt::transparent);
    // A pixmap of width 0 is null, and no painter can draw on it.
    if (width == 0)
        return bar;
    const QPixmap left = QPixmap(QStringLiteral(":/Downing/images/downing/left-progress.png"))
                             .scaled(10, kBoxHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPixmap right = QPixmap(QStringLiteral(":/Downing/images/downing/right-progress.png"))
                              .scaled(10, kBoxHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPixmap middle(QStringLiteral(":/Downing/images/downing/mid-progress.png"));
    QPainter painter(&bar);
    painter.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform
                           | QPainter::Antialiasing);
    painter.drawPixmap(0, 0, left);
    // Two caps of 10 pixels with the middle stretched between them: width 45 has the left cap at
    // 0, 25 pixels of middle at 10 and the right cap at 35. At 15 the right cap is cut to its
    // first 5 pixels; up to 10 there is only the left one.
    if (width > 10 && width <= 20) {
        painter.drawPixmap(10, 0, right);
    } else if (width > 20) {
        painter.drawPixmap(QRect(10, 0, width - 20, kBoxHeight), middle);
        painter.drawPixmap(width - 10, 0, right);
    }
    return bar;
}

void SrcDownLineDelegate::paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    if (index.column() != kStateColumn) {
        // Plain texts in the style's own look, its selection highlight included.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const GameRow *game = gameOf(index);
    if (!game)
        return;
    const QRect cell = option.rect;
    const QRect box = boxRect(cell);
    painter->setFont(option.font);
    switch (game->localState) {
    case GameRecord::kPresent:
        painter->drawPixmap(box, m_backPixmap);
        painter->drawPixmap(QRect(box.x() + 16, box.y() + 4, 12, 12), m_doneIconPixmap);
        painter->setPen(QColor(0, 0, 0));
        painter->drawText(QRect(box.x() + 39, box.y() + 4, 37, 12), kTextFlags, QStringLiteral("已下载"));
        break;
    case GameRecord::kQueued: {
        painter->drawPixmap(box, m_backPixmap);
        const QString text = index.data(Qt::DisplayRole).toString();
        QString label = text;
        // Progress markup: the percent is the field after the first '|', so "%p|45|..." gives 45.
        // Other text is shown as it is.
        if (text.startsWith(QLatin1String("%p"))) {
            const QString value = text.section(QLatin1Char('|'), 1, 1);
            const int percent = value.toInt();
            // One pixel per percent: 45 draws 45 pixels. The target is clamped to the same range
            // as the pixmap, so the bar is not stretched.
            painter->drawPixmap(QRect(box.topLeft(), QSize(qBound(0, percent, kBoxWidth), kBoxHeight)),
                                progressPixmap(percent));
            // The label keeps the unclamped number, so 130 reads "130%" while the bar ends at the
            // box. A field that is not a number counts as 0.
            label = percent <= 0 ? QStringLiteral("0%") : value + QLatin1Char('%');
        }
        const QFontMetrics metrics(option.font);
        const int w = metrics.horizontalAdvance(label);
        const int h = metrics.height();
        painter->setPen(QColor(0, 0, 0));
        painter->drawText(QRect(cell.x() + (cell.width() - w) / 2, cell.y() + (cell.height() - h) / 2, w, kBoxHeight),
                          kTextFlags, label);
        break;
    }
    case GameRecord::kNotDownloaded:
        painter->drawPixmap(box, m_buttonPixmap);
        painter->setPen(QColor(255, 255, 255));
        painter->drawText(cell, kTextFlags, QStringLiteral("点击下载"));
        break;
    // A state without a case leaves the cell blank.
    default:
        break;
    }
}

bool SrcDownLineDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &,
                                      const QModelIndex &index)
{
    const GameRow *game = gameOf(index);
    // Anything but the button's cell is declined, which leaves the event to the view.
    if (index.column() != kStateColumn || !game || game->localState != GameRecord::kNotDownloaded || !m_view)
        return false;
    const QRect button = boxRect(m_view->visualRect(index));
    // Both in the viewport's coordinates: the event's own position when it has one.
    QPoint pointer;
    bool mouse = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        pointer = static_cast<QMouseEvent *>(event)->pos();
        mouse = true;
        break;
    default:
        pointer = m_view->viewport()->mapFromGlobal(QCursor::pos());
        break;
    }
    // Tested before the kind of event, so that any event handled here with the pointer off the
    // button takes the hand away.
    if (!button.contains(pointer)) {
        setHandCursor(false);
        return false;
    }
    // Other events, such as a key press, are not the button's even with the pointer over it.
    if (!mouse)
        return false;
    auto *mouseEvent = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouseEvent->button() == Qt::LeftButton)
            setHandCursor(false);
        // Other mouse buttons are consumed too, though only the left one acts.
        return true;
    case QEvent::MouseButtonRelease:
        // The click counts at the release; a pointer dragged off the button has already returned
        // above.
        if (mouseEvent->button() == Qt::LeftButton) {
            setHandCursor(true);
            emit clickedBtn(index);
        }
        return true;
    case QEvent::MouseMove:
        setHandCursor(true);
        QToolTip::showText(mouseEvent->globalPos(), QStringLiteral("点击开始下载"), m_view->viewport());
        return true;
    // Only a double click gets here: it is consumed without a signal of its own, which is left to
    // the release after it.
    default:
        return true;
    }
}

void SrcDownLineDelegate::setHandCursor(bool hand)
{
    // Qt stacks override cursors. Without this check each mouse move would push another hand, and
    // a restore with none set could remove a cursor set elsewhere.
    if (hand == m_handCursor)
        return;
    if (hand)
        QApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor));
    else
        QApplication::restoreOverrideCursor();
    m_handCursor = hand;
}

void SrcDownLineDelegate::releaseCursor()
{
    setHandCursor(false);
}
