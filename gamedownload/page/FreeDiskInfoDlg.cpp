/*
 * Fills the disk-space pop-up with one row per shown disk. setDisks() clears the old content, lays
 * a new column on the content widget and has buildRows() add the rows and size the pop-up by their
 * count. Titles, bar values and free-room texts come from diskspace, worked out with the bytes
 * queued for the drive at that moment, so the queue source must be set before setDisks() to count.
 * When the pointer leaves, the pop-up tells its page and hides.
 */
#include "FreeDiskInfoDlg.h"

#include "DiskSpaceText.h"
#include "SrcShowPage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

constexpr int kContentWidth = 330;
constexpr int kRowHeight = 40;

QLabel *plainLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText); // disk names come from the server
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label->setFixedHeight(15);
    return label;
}

} // namespace

FreeDiskInfoDlg::FreeDiskInfoDlg(QWidget *parent)
    : WidgetArrowTipBase(parent)
    , m_page(parent)
{
}

void FreeDiskInfoDlg::setQueuedBytesSource(QueuedBytes queued)
{
    m_queued = std::move(queued);
}

void FreeDiskInfoDlg::setDisks(const QVector<DiskRecord> &disks)
{
    // A widget takes only one layout, so the reset has to come before the new one is made.
    resetContent();
    m_contentLayout = new QVBoxLayout(content());
    m_contentLayout->setSpacing(0);
    m_contentLayout->setObjectName(QStringLiteral("verticalLayout_main"));
    m_contentLayout->setContentsMargins(5, 5, 5, 5);
    // Stored before buildRows(), which reads the member and not the argument.
    m_disks = disks;
    buildRows();
}

void FreeDiskInfoDlg::buildRows()
{
    // Restarted for each list, or a second setDisks() would add the earlier rows to the height.
    m_rowCount = 0;
    for (int i : diskspace::shownDisks(m_disks))
        addDiskRow(m_disks.at(i));
    // One row height more than there are rows: 3 rows give 40 * (3 + 1) = 160, no rows still give
    // 40.
    setContentSize(kContentWidth, kRowHeight * (m_rowCount + 1));
}

void FreeDiskInfoDlg::addDiskRow(const DiskRecord &disk)
{
    // Asked once while the row is built; a later change of the queue shows only after the next
    // setDisks().
    const qint64 queued = m_queued ? m_queued(int(disk.diskdriver)) : 0;
    const diskspace::RowText text = diskspace::rowText(disk, queued);
    QWidget *host = content();

    auto *icon = new QLabel(host);
    icon->setObjectName(QStringLiteral("label_disk"));
    icon->setFixedSize(30, 40);
    icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    icon->setPixmap(QPixmap(QStringLiteral(":/Downing/images/downing/panlabel.png")));

    QLabel *title = plainLabel(host, QStringLiteral("label_pan"));
    title->setText(text.title);
    title->adjustSize();

    auto *bar = new QProgressBar(host);
    bar->setObjectName(QStringLiteral("progressBar"));
    bar->setFixedSize(205, 15);
    bar->setTextVisible(true);
    bar->setStyleSheet(QStringLiteral(
        "QProgressBar {border: 1px solid grey; background-color: #FFFFFF; text-align: center;} "
        "QProgressBar::chunk {background-color: rgb(35,242,90); width:1px; margin:0px;}"));
    // A negative value means there is no share to show. setValue() would ignore a number outside
    // the bar's range, so reset() states the empty bar outright.
    if (text.barValue >= 0)
        bar->setValue(text.barValue);
    else
        bar->reset();

    QLabel *free = plainLabel(host, QStringLiteral("label_desc"));
    free->setAlignment(Qt::AlignCenter);
    free->setText(text.freeText);
    free->adjustSize();

    auto *line = new QFrame(host);
    line->setObjectName(QStringLiteral("lineControl"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(1);
    line->setMidLineWidth(0);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background-color:rgb(240,240,240)"));

    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout_right_top"));
    top->setSpacing(6);
    top->addWidget(title);
    top->addStretch();

    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout_right_top"));
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(6);
    bottom->addWidget(bar, 0, Qt::AlignLeft);
    bottom->addWidget(free, 0, Qt::AlignLeft);

    auto *right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("verticalLayout_right"));
    right->setSpacing(0);
    right->addLayout(top);
    right->addLayout(bottom);

    auto *oneDisk = new QHBoxLayout;
    oneDisk->setObjectName(QStringLiteral("horizontalLayout_onedisk"));
    oneDisk->setSpacing(6);
    oneDisk->addWidget(icon, 0, Qt::AlignCenter);
    oneDisk->addLayout(right);

    auto *row = new QVBoxLayout;
    row->setObjectName(QStringLiteral("verticalLayout"));
    row->setSpacing(6);
    row->addLayout(oneDisk);
    row->addWidget(line);
    // Takes up surplus height, so that the line stays right under its disk.
    row->addStretch();

    m_contentLayout->addLayout(row);
    ++m_rowCount;
}

void FreeDiskInfoDlg::leaveEvent(QEvent *event)
{
    if (isVisible()) {
        // The parent may be another kind of widget or null; the cast then gives null and the
        // pop-up only hides.
        if (auto *page = qobject_cast<SrcShowPage *>(m_page))
            page->resetDiskHover();
        hide();
    }
    WidgetArrowTipBase::leaveEvent(event);
}
