// The game-download page's state cells and disk pop-up, painted offscreen.
#include "gamedownload/page/CShowPageModel.h"
#include "gamedownload/page/DiskSpaceText.h"
#include "gamedownload/page/FreeDiskInfoDlg.h"
#include "gamedownload/page/GameFilter.h"
#include "gamedownload/page/SrcDownLineDelegate.h"
#include "resources/BlResources.h"
#include "widgets/CellMarkup.h"
#include "widgets/VnAbstractTableView.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Shared by Table's view and by paintState, so a box computed for a rectangle at 0,0 has the same
// offsets within the image as it has within a real cell of the view.
constexpr int kCellWidth = 160;
constexpr int kCellHeight = 40;

// Fields not set here keep the defaults of GameRow, so a test that needs one, such as a category,
// sets it on the returned row. The text goes into the state cell as it is, whether plain or built
// by cellmarkup.
GameRow row(quint32 gid, quint32 state, const QString &text = QString())
{
    GameRow r;
    r.gid = gid;
    r.gname = QStringLiteral("游戏%1").arg(gid);
    r.localState = state;
    r.state = text;
    return r;
}

// Ranges, not exact colours, so gradients and softened edges still match. No colour is both
// greenish and blueish: one needs blue below 160, the other above 180. White fails both on its red
// of 255.
bool greenish(QRgb c)
{
    return qGreen(c) > 140 && qRed(c) < 120 && qBlue(c) < 160;
}

bool blueish(QRgb c)
{
    return qBlue(c) > 180 && qRed(c) < 120;
}

// Sizes are in MiB, and the drive is stored as the character code of its letter, so 'D' becomes
// 68.
DiskRecord disk(const QString &name, char letter, quint32 type, quint64 sizeMiB, quint64 freeMiB)
{
    DiskRecord d;
    d.diskname = name;
    d.diskdriver = quint32(letter);
    d.disktype = type;
    d.disksize = sizeMiB;
    d.diskfreesize = freeMiB;
    return d;
}

// Searches the whole widget tree below the pop-up by object name. The tests compare the result
// with ordered lists, so the order in which the labels were created counts as well as their text.
QStringList texts(const QWidget &popup, const char *name)
{
    QStringList out;
    for (const QLabel *label : popup.findChildren<QLabel *>(QString::fromLatin1(name)))
        out << label->text();
    return out;
}

// A table of games shown offscreen with the page's delegate.
struct Table
{
    explicit Table(const QVector<GameRow> &rows)
        : delegate(&view, &view)
    {
        model.setGames(rows);
        view.setTableModel(&model);
        view.setItemDelegate(&delegate);
        view.setRowHeight(kCellHeight);
        // Five columns of 160 pixels in a view 840 wide leave 40 to spare, so the state column on
        // the right is in sight and can be clicked.
        for (int c = 0; c < 5; ++c)
            view.setColumnWidth(c, kCellWidth);
        view.resize(5 * kCellWidth + 40, 300);
        // The mouse tests send events to the viewport at positions taken from visualRect, which
        // needs a view that is shown and laid out.
        view.show();
    }

    // The state cell of the row, painted alone.
    QImage paintState(int r)
    {
        QImage image(kCellWidth, kCellHeight, QImage::Format_ARGB32);
        // Whatever the delegate leaves unpainted stays white, which counts as neither green nor
        // blue in the checks.
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        // Must come before the rectangle is set, because initFrom fills in the rectangle of the
        // whole view. It does not fill in the font, which is therefore copied separately.
        option.initFrom(&view);
        option.rect = QRect(0, 0, kCellWidth, kCellHeight);
        option.font = view.font();
        delegate.paint(&painter, option, model.index(r, SrcDownLineDelegate::kStateColumn));
        return image;
    }

    // The point is in viewport coordinates, as visualRect gives them, so mouse events for it go to
    // view.viewport() and not to the view.
    QPoint buttonCentre(int r) const
    {
        return SrcDownLineDelegate::boxRect(view.visualRect(model.index(r, SrcDownLineDelegate::kStateColumn))).center();
    }

    // The order of these members matters: the view is built before the delegate that is given its
    // address, and on destruction the delegate goes first, then the view, then the model.
    CShowPageModel model;
    VnAbstractTableView view;
    SrcDownLineDelegate delegate;
};

} // namespace

class TestPageWidgets : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the call is made before any delegate
    // paints. Each slot ending in _data fills the table for the test of the same name, which then
    // runs once per row.
    void initTestCase() { initBlResources(); }

    void progressPixmap_data();
    void progressPixmap();
    void barInTheCell_data();
    void barInTheCell();
    void buttonAgainstDoneMark();
    void otherColumnsShowNamesPlain();
    void selectedCellsInTheStyleHighlight_data();
    void selectedCellsInTheStyleHighlight();
    void pressIsConsumedReleaseEmitsOnce();
    void releaseOutsideTheCellEmitsNothing();
    void queuedAndPresentCellsAreOrdinaryCells();

    void rowText_data();
    void rowText();
    void onlyTheFirstDownloadDisk();
    void everyGameDiskWithoutADownloadDisk();
    void emptyList();
};

// One percent is one pixel, held within 0 to 100: 45 gives a width of 45, 250 gives 100 and -3
// gives 0.
void TestPageWidgets::progressPixmap_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("width");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("5: the left end, cut") << 5 << 5;
    QTest::newRow("15: both ends") << 15 << 15;
    QTest::newRow("45") << 45 << 45;
    QTest::newRow("100") << 100 << 100;
    QTest::newRow("beyond the box") << 250 << 100;
    QTest::newRow("negative") << -3 << 0;
}

void TestPageWidgets::progressPixmap()
{
    QFETCH(int, percent);
    QFETCH(int, width);
    const QImage bar = SrcDownLineDelegate::progressPixmap(percent).toImage();
    QCOMPARE(bar.width(), width);
    // An empty bar has no pixels to read and no height worth checking.
    if (width == 0)
        return;
    QCOMPARE(bar.height(), 20);
    // Covered from end to end along the middle row (the round ends soften its
    // outermost pixels).
    for (int x = 0; x < width; ++x) {
        // Row 10 is the middle of the 20 rows, where the round ends reach furthest out.
        const QRgb c = bar.pixel(x, 10);
        QVERIFY2(qAlpha(c) > 0, qPrintable(QString::number(x)));
        // At a width of 5 this leaves x = 2 alone to be judged by colour, at 100 it leaves 2 to
        // 97. qUnpremultiply divides the alpha out, so a translucent pixel is judged by its own
        // colour and not by a darkened one.
        if (x >= 2 && x < width - 2)
            QVERIFY2(greenish(qUnpremultiply(c)), qPrintable(QString::number(x)));
    }
}

void TestPageWidgets::barInTheCell_data()
{
    QTest::addColumn<int>("percent");
    for (int p : {0, 5, 15, 45, 100})
        QTest::newRow(qPrintable(QString::number(p))) << p;
}

// Paints the state cell with progress markup and measures how far the green reaches from the left
// of the box, which should be one pixel per percent, as in progressPixmap.
void TestPageWidgets::barInTheCell()
{
    QFETCH(int, percent);
    Table table({row(30001, GameRecord::kQueued, cellmarkup::progress(percent, QStringLiteral("正在下载")))});
    const QImage cell = table.paintState(0);
    const QRect box = SrcDownLineDelegate::boxRect(QRect(0, 0, kCellWidth, kCellHeight));
    // Away from the label in the middle: the top band of the box.
    const int y = box.top() + 10;
    int green = 0;
    int lastGreen = -1;
    for (int x = box.left(); x <= box.right(); ++x) {
        // In a box 100 pixels wide the centre is at offset 49, so offsets 28 to 70 are left out,
        // where letters could hide the bar or be taken for it.
        if (qAbs(x - box.center().x()) < 22)
            continue; // the label
        if (greenish(cell.pixel(x, y))) {
            ++green;
            // Kept as an offset from the left of the box, so it can be compared with the
            // percentage directly.
            lastGreen = x - box.left();
        }
    }
    if (percent == 0) {
        QCOMPARE(green, 0);
    } else {
        QVERIFY(green > 0);
        // The last green pixel can be compared only if it lies outside the skipped columns: 15
        // percent ends at offset 14 and 100 at 99, but 45 ends at 44, under the label, where
        // lastGreen would be too small.
        if (percent < 28 || percent > 72)
            QCOMPARE(lastGreen, percent - 1);
        // The first pixel past the end must not be green. For 45 percent this is the one check
        // that the bar stops in the right place. At 100 that pixel is already beyond the bar's
        // full length, so it is exempt.
        QVERIFY(!greenish(cell.pixel(box.left() + percent, box.top() + 3)) || percent == 100);
    }
}

void TestPageWidgets::buttonAgainstDoneMark()
{
    Table table({row(30001, GameRecord::kNotDownloaded, QStringLiteral("未下载")),
                 row(30002, GameRecord::kPresent, QStringLiteral("已下载"))});
    const QRect box = SrcDownLineDelegate::boxRect(QRect(0, 0, kCellWidth, kCellHeight));
    // Rows are found by gid, so the test does not depend on the order in which the model keeps its
    // games.
    const QImage button = table.paintState(table.model.rowOf(30001));
    const QImage done = table.paintState(table.model.rowOf(30002));
    // The button is blue where the done mark shows the grey background, and the
    // done mark's icon is green where the button is blue.
    QVERIFY(blueish(button.pixel(box.left() + 8, box.center().y())));
    QVERIFY(!blueish(done.pixel(box.left() + 8, box.center().y())));
    const QPoint icon(box.left() + 16 + 6, box.top() + 4 + 2); // the disc above the tick
    QVERIFY(greenish(done.pixel(icon)));
    // The same spot on the button may fall on a letter of its text, so a high red value, as white
    // has, is accepted beside the blue.
    QVERIFY(blueish(button.pixel(icon)) || qRed(button.pixel(icon)) > 200); // blue face or white text
    // Text: white on the button, black beside the done icon.
    bool white = false, black = false;
    // One matching pixel of each kind is enough. The search for black starts past offset 38, clear
    // of the icon probed at offset 22, and the limits of 240 and 60 leave room for softened letter
    // edges.
    for (int x = box.left(); x <= box.right(); ++x) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            const QRgb b = button.pixel(x, y), d = done.pixel(x, y);
            white = white || (qRed(b) > 240 && qGreen(b) > 240 && qBlue(b) > 240 && x > box.left() + 20);
            black = black || (qRed(d) < 60 && qGreen(d) < 60 && qBlue(d) < 60 && x > box.left() + 38);
        }
    }
    QVERIFY(white);
    QVERIFY(black);
}

void TestPageWidgets::otherColumnsShowNamesPlain()
{
    GameRow odd = row(30001, GameRecord::kPresent, QStringLiteral("已下载"));
    // A name shaped like the markup for red text. Painted in column 0 it must not be interpreted,
    // since markup belongs to the state column.
    odd.gname = QStringLiteral("%r|红字");
    Table table({odd});
    QImage image(kCellWidth, kCellHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.initFrom(&table.view);
    option.rect = QRect(0, 0, kCellWidth, kCellHeight);
    table.delegate.paint(&painter, option, table.model.index(0, 0));
    painter.end();
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb c = image.pixel(x, y);
            // Strong red with little green and blue. White fails this on its green of 255 and
            // black on its red of 0, so ordinary text on the white image passes.
            QVERIFY2(!(qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80), "a name is never red markup");
        }
    }
}

void TestPageWidgets::selectedCellsInTheStyleHighlight_data()
{
    // One run for each column before the state column, numbered from 0.
    QTest::addColumn<int>("column");
    for (int column = 0; column < SrcDownLineDelegate::kStateColumn; ++column)
        QTest::newRow(qPrintable(QString::number(column))) << column;
}

void TestPageWidgets::selectedCellsInTheStyleHighlight()
{
    QFETCH(int, column);
    GameRow game = row(30001, GameRecord::kNotDownloaded, QStringLiteral("未下载"));
    game.category = QStringLiteral("网络游戏");
    Table table({game});
    // Far from the blue (22, 132, 230) that is ruled out below, so a highlight taken from the
    // palette cannot be mistaken for a fixed one.
    const QColor highlight(200, 30, 160);
    QImage image(kCellWidth, kCellHeight, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.initFrom(&table.view);
    // initFrom leaves this unset, and item painting commonly uses it to find the view and its
    // style.
    option.widget = &table.view;
    option.rect = QRect(0, 0, kCellWidth, kCellHeight);
    option.state |= QStyle::State_Selected;
    // Both groups are set because the painting code picks one by whether the window is active,
    // which an offscreen run should not have to depend on.
    option.palette.setColor(QPalette::Active, QPalette::Highlight, highlight);
    option.palette.setColor(QPalette::Inactive, QPalette::Highlight, highlight);
    table.delegate.paint(&painter, option, table.model.index(0, column));
    painter.end();
    // The style's highlight (behind the text, as this style draws it), none of another blue.
    int inHighlight = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // Adds 1 for an exact match. Pixels where letters blend with the highlight are not
            // counted.
            inHighlight += c == highlight;
            QVERIFY(c != QColor(22, 132, 230));
        }
    }
    // 100 of the cell's 6400 pixels are enough, since the highlight need not fill the cell. A
    // failure prints the number found.
    QVERIFY2(inHighlight >= 100, qPrintable(QString::number(inHighlight)));
}

// Follows one click in two halves: the press selects nothing and emits nothing, and the release
// emits clickedBtn once with the index of the pressed row.
void TestPageWidgets::pressIsConsumedReleaseEmitsOnce()
{
    Table table({row(30001, GameRecord::kNotDownloaded, QStringLiteral("未下载")),
                 row(30002, GameRecord::kNotDownloaded, QStringLiteral("未下载"))});
    QSignalSpy clicked(&table.delegate, &SrcDownLineDelegate::clickedBtn);
    const int r = table.model.rowOf(30002);
    const QPoint at = table.buttonCentre(r);
    QTest::mousePress(table.view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // A press that reached the view's own handling would have selected the row.
    QVERIFY(table.view.selectionModel()->selectedRows().isEmpty());
    QCOMPARE(clicked.count(), 0);
    QTest::mouseRelease(table.view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toModelIndex().row(), r);
    QVERIFY(table.view.selectionModel()->selectedRows().isEmpty());
    // The pointer over the button: a hand, given back when it leaves.
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    // Override cursors belong to the application, not to this table, so a hand left in place would
    // carry over into later tests.
    table.delegate.releaseCursor();
    QVERIFY(!QGuiApplication::overrideCursor());
    // A right click on the button does nothing but is used.
    QTest::mouseClick(table.view.viewport(), Qt::RightButton, Qt::NoModifier, at);
    QCOMPARE(clicked.count(), 1);
    // The right click may have put the hand back, so it is released again before the table goes.
    table.delegate.releaseCursor();
}

// A click needs press and release in the same cell. The first release lands on the button of
// another row, so being over some button is not enough, and the second lands in another column of
// the same row.
void TestPageWidgets::releaseOutsideTheCellEmitsNothing()
{
    Table table({row(30001, GameRecord::kNotDownloaded, QStringLiteral("未下载")),
                 row(30002, GameRecord::kNotDownloaded, QStringLiteral("未下载"))});
    QSignalSpy clicked(&table.delegate, &SrcDownLineDelegate::clickedBtn);
    const QPoint at = table.buttonCentre(0);
    QTest::mousePress(table.view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(table.view.viewport(), Qt::LeftButton, Qt::NoModifier, table.buttonCentre(1));
    // A fresh press, as the release before has ended the first one.
    QTest::mousePress(table.view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(table.view.viewport(), Qt::LeftButton, Qt::NoModifier,
                        table.view.visualRect(table.model.index(0, 1)).center());
    QCOMPARE(clicked.count(), 0);
    table.delegate.releaseCursor();
}

// Where the state cell has no button, a click at the place of the button must be left to the view,
// which selects the row, and must not emit clickedBtn.
void TestPageWidgets::queuedAndPresentCellsAreOrdinaryCells()
{
    Table table({row(30001, GameRecord::kQueued, QStringLiteral("正在下载")),
                 row(30002, GameRecord::kPresent, QStringLiteral("已下载")),
                 row(30003, GameRecord::kNotDownloaded, QStringLiteral("未下载"))});
    QSignalSpy clicked(&table.delegate, &SrcDownLineDelegate::clickedBtn);
    for (quint32 gid : {30001u, 30002u}) {
        QTest::mouseClick(table.view.viewport(), Qt::LeftButton, Qt::NoModifier,
                          table.buttonCentre(table.model.rowOf(gid)));
    }
    // Beside the button of a game not downloaded: an ordinary click too.
    const int r = table.model.rowOf(30003);
    const QRect cell = table.view.visualRect(table.model.index(r, 4));
    QTest::mouseClick(table.view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(cell.left() + 3, cell.center().y()));
    QCOMPARE(clicked.count(), 0);
    // A plain click replaces the earlier selection, so of the three rows clicked only the last is
    // still selected.
    QCOMPARE(table.view.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table.view.selectionModel()->selectedRows().at(0).row(), r);
}

// Sizes are in MiB but queued is in bytes. The bar is the used share with the queued bytes counted
// as used: 200 GB with 100 free and 50 queued leaves 50 free, so 150 of 200 gives 75.
void TestPageWidgets::rowText_data()
{
    QTest::addColumn<quint64>("sizeMiB");
    QTest::addColumn<quint64>("freeMiB");
    QTest::addColumn<qint64>("queued");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("free");
    QTest::addColumn<int>("bar");
    QTest::newRow("half used") << quint64(200 * 1024) << quint64(100 * 1024) << qint64(0)
                               << "Data(D:)下载盘 (共200.0GB)" << "100.0GB 可用" << 50;
    QTest::newRow("queued takes its part") << quint64(200 * 1024) << quint64(100 * 1024) << qint64(50) * (1 << 30)
                                           << "Data(D:)下载盘 (共200.0GB)" << "50.0GB 可用" << 75;
    // Nothing is left, yet the bar is expected at 99, not 100. The next row queues more than is
    // free, and there the free space must read 0.0GB and not go negative.
    QTest::newRow("queued at free") << quint64(200 * 1024) << quint64(100 * 1024) << qint64(100) * (1 << 30)
                                    << "Data(D:)下载盘 (共200.0GB)" << "0.0GB 可用" << 99;
    QTest::newRow("queued above free") << quint64(200 * 1024) << quint64(1) << qint64(5) * (1 << 30)
                                       << "Data(D:)下载盘 (共200.0GB)" << "0.0GB 可用" << 99;
    QTest::newRow("full disk") << quint64(1024) << quint64(0) << qint64(0) << "Data(D:)下载盘 (共1.0GB)"
                               << "0.0GB 可用" << 99;
    QTest::newRow("1048576 MiB is 1.0TB") << quint64(1048576) << quint64(1048576) << qint64(0)
                                          << "Data(D:)下载盘 (共1.0TB)" << "1.0TB 可用" << 0;
    // The unit is chosen before rounding: 1048575 MiB is one short of a TB, so it stays in GB, and
    // 1023.999 then rounds to 1024.0.
    QTest::newRow("1048575 MiB stays in GB") << quint64(1048575) << quint64(0) << qint64(0)
                                             << "Data(D:)下载盘 (共1024.0GB)" << "0.0GB 可用" << 99;
    QTest::newRow("1.8 TiB") << quint64(1887437) << quint64(1887437) << qint64(0) << "Data(D:)下载盘 (共1.8TB)"
                             << "1.8TB 可用" << 0;
    // A share of a total of 0 cannot be worked out, so -1 stands for no value.
    QTest::newRow("total 0: no value") << quint64(0) << quint64(0) << qint64(0) << "Data(D:)下载盘 (共0.0GB)"
                                       << "0.0GB 可用" << -1;
}

void TestPageWidgets::rowText()
{
    QFETCH(quint64, sizeMiB);
    QFETCH(quint64, freeMiB);
    QFETCH(qint64, queued);
    QFETCH(QString, title);
    QFETCH(QString, free);
    QFETCH(int, bar);
    const diskspace::RowText text = diskspace::rowText(disk(QStringLiteral("Data"), 'D', 4, sizeMiB, freeMiB), queued);
    QCOMPARE(text.title, title);
    QCOMPARE(text.freeText, free);
    QCOMPARE(text.barValue, bar);

    // The same in the pop-up.
    QWidget page;
    FreeDiskInfoDlg popup(&page);
    // Answers for drive D alone, so a pop-up that asked with the wrong letter would get 0 and fail
    // the rows with queued bytes. It is set before setDisks so that it is in place when the rows
    // are made.
    popup.setQueuedBytesSource([queued](int drive) { return drive == 'D' ? queued : qint64(0); });
    popup.setDisks({disk(QStringLiteral("Data"), 'D', 4, sizeMiB, freeMiB)});
    QCOMPARE(texts(popup, "label_pan"), QStringList{title});
    QCOMPARE(texts(popup, "label_desc"), QStringList{free});
    const QProgressBar *progress = popup.findChild<QProgressBar *>(QStringLiteral("progressBar"));
    QVERIFY(progress);
    // A QProgressBar without a value, as after reset(), reports one less than its minimum and has
    // an empty text.
    QCOMPARE(progress->value(), bar >= 0 ? bar : progress->minimum() - 1);
    if (bar < 0)
        QVERIFY(progress->text().isEmpty());
}

// One disk of type 4 is enough to leave out the type 1 disk, although that comes first in the
// list, and of two type 4 disks the first is taken. 1000 MiB is 0.98 GB, shown as 1.0GB.
void TestPageWidgets::onlyTheFirstDownloadDisk()
{
    QWidget page;
    FreeDiskInfoDlg popup(&page);
    popup.setDisks({disk(QStringLiteral("Games"), 'E', 1, 1000, 500), disk(QStringLiteral("First"), 'D', 4, 1000, 500),
                    disk(QStringLiteral("Second"), 'F', 4, 1000, 500)});
    QCOMPARE(popup.rowCount(), 1);
    QCOMPARE(texts(popup, "label_pan"), QStringList{QStringLiteral("First(D:)下载盘 (共1.0GB)")});
    // A name from the server is plain text.
    QCOMPARE(popup.findChild<QLabel *>(QStringLiteral("label_pan"))->textFormat(), Qt::PlainText);
}

// With no type 4 disk, the type 1 disks are listed in the order given, and the type 2 disk G is
// left out.
void TestPageWidgets::everyGameDiskWithoutADownloadDisk()
{
    QWidget page;
    FreeDiskInfoDlg popup(&page);
    popup.setArrowSize(30, 24);
    popup.setDisks({disk(QStringLiteral("A"), 'E', 1, 1024, 512), disk(QStringLiteral("X"), 'G', 2, 1024, 512),
                    disk(QStringLiteral("B"), 'F', 1, 1024, 512), disk(QStringLiteral("C"), 'H', 1, 1024, 512)});
    QCOMPARE(popup.rowCount(), 3);
    QCOMPARE(texts(popup, "label_pan"),
             (QStringList{"A(E:)游戏盘 (共1.0GB)", "B(F:)游戏盘 (共1.0GB)", "C(H:)游戏盘 (共1.0GB)"}));
    // The arrow's height of 24 is added to the body's 200, while its width of 30 does not change
    // the 360.
    QCOMPARE(popup.size(), QSize(360, 200 + 24));
}

void TestPageWidgets::emptyList()
{
    QWidget page;
    FreeDiskInfoDlg popup(&page);
    popup.setDisks({});
    QCOMPARE(popup.rowCount(), 0);
    // An empty list still gives the pop-up a body 80 high. No arrow size is set here, so the arrow
    // adds its default 10.
    QCOMPARE(popup.size(), QSize(360, 80 + 10));
}

// The test class is defined in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestPageWidgets)
#include "tst_pagewidgets.moc"
