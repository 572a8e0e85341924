/*
 * Paints a grid cell from what the model and the page say at that moment. The model supplies the
 * machine and its current state, the page supplies the cell under the pointer, and the geometry
 * helpers place the picture and the name. The delegate keeps no state of a cell between paints.
 */
#include "computerDelegate.h"

#include "PcMonitorGeometry.h"
#include "PcMonitorPage.h"
#include "PcMonitorPageModel.h"
#include "PcPictures.h"

#include "dataaccess/ClientState.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QPainter>

computerDelegate::computerDelegate(QAbstractItemView *view, PcMonitorPage *owner)
    : m_view(view),
      m_font(QStringLiteral("微软雅黑"), 10),
      m_owner(owner)
{
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
}

void computerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect cell = m_view ? m_view->visualRect(index) : option.rect;
    // Comes before the early return below, so that an empty cell is cleared as well.
    painter->fillRect(cell, QColor(255, 255, 255, 255));

    const auto *model = qobject_cast<const PcMonitorPageModel *>(index.model());
    // The shared pointer keeps the record alive for the whole paint, whatever happens to the
    // model's list.
    const QSharedPointer<const ClientRecord> machine = model ? model->itemAt(index) : nullptr;
    if (!machine || machine->MACHINE.isEmpty())
        return;

    const QPen pen = painter->pen();
    painter->setFont(m_font);

    const int state = model->stateAt(index);
    // The page follows the pointer already; asking the display where it is
    // would cost a round trip for every cell painted.
    const bool hovered = state == ClientOffline48h && m_owner && m_owner->tipCell() == index;
    // The same hovered value must choose the picture and its rectangle, because the hovered
    // picture is 59 by 77 and the others are 58 by 50.
    const QPixmap &picture = pcpictures::forState(state, hovered);
    if (!picture.isNull())
        painter->drawPixmap(pcmonitor::pictureRect(cell, hovered), picture);

    // Measured with the font set on the painter above; a different font here would misplace the
    // name.
    const qreal width = QFontMetricsF(m_font).horizontalAdvance(machine->MACHINE);
    painter->drawText(pcmonitor::namePosition(cell, width), machine->MACHINE);
    painter->setPen(pen);
}
