/*
 * Renders small tables through the view's default delegate and through LineDelegate, then judges
 * the result by counting or probing pixels in the captured image. Most tests go through paintRow,
 * which puts model, view, optional delegate and a grab of the viewport into one Table; cells are
 * then located with visualRect on that same view, so rectangles and picture share coordinates. The
 * last two tests build their own view and install subclasses, to check which hooks are called and
 * with what. The icon file written by initTestCase must exist before the rows that name it are
 * painted.
 */
#include "SampleTableModel.h"
#include "widgets/CellGeometry.h"
#include "widgets/CellMarkup.h"
#include "widgets/CellPainting.h"
#include "widgets/LineDelegate.h"
#include "widgets/VnAbstractTableView.h"
#include "widgets/VnTableDelegate.h"

#include <QtTest>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

// Fills both the test icon and the page delegate's column. It is compared exactly, so it has to
// reach the screen unscaled and unblended.
const QColor kMagenta(255, 0, 255);

using PixelTest = std::function<bool(QRgb)>;

// The thresholds allow for slight blending at glyph edges: (255, 0, 0) passes, but red half mixed
// with white, about (255, 128, 128), does not. A text therefore needs at least one nearly solid
// pixel to count as red.
bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; }
bool isYellow(QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80; }
// QColor built from a QRgb ignores alpha, so only the three colour channels are compared.
bool isMagenta(QRgb p) { return QColor(p) == kMagenta; }
bool isBarFill(QRgb p) { return QColor(p) == QColor(60, 160, 238); }

// QRect's right() and bottom() are the last pixels inside the rectangle, hence the <= in both
// loops; an empty rectangle counts 0. The rectangle must lie inside the image, because pixel() has
// no valid answer outside it.
int countPixels(const QImage &image, const QRect &rect, const PixelTest &test)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// Records what a subclass is handed.
class SpyDelegate : public LineDelegate
{
public:
    using LineDelegate::LineDelegate;
    void paintCell(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const override
    {
        // A missing key starts at 0, so the first paint of a cell stores 1 and a repeated paint
        // shows up as 2.
        calls[qMakePair(index.row(), index.column())] += 1;
        if (option.state & QStyle::State_HasFocus)
            sawFocus = true;
        // Passing the call on keeps the cell painted as usual; the spy only observes.
        LineDelegate::paintCell(painter, option, index);
    }
    // Mutable because paintCell is const in the base and the override has to match it.
    mutable QMap<QPair<int, int>, int> calls;
    mutable bool sawFocus = false;
};

// Replaces one painter: records the red cells instead of painting them.
template <class Delegate>
class RedSpy : public Delegate
{
public:
    using Delegate::Delegate;
    // The override keyword ties this to a virtual of the same signature in Delegate, so the
    // template compiles only for delegates that offer this hook.
    void paintRedText(QPainter *, const QStyleOptionViewItem &, const QModelIndex &index,
                      const QString &text) const override
    {
        // The text is filled in last: a place marker such as %1 inside it would otherwise be
        // replaced by a later arg() call. Row 0, column 1 gives "0,1 %r|WWWW".
        seen << QString("%1,%2 %3").arg(index.row()).arg(index.column()).arg(text);
    }
    mutable QStringList seen;
};

// A page's delegate: paints its second column itself, the rest as markup.
class PageDelegate : public QStyledItemDelegate
{
public:
    // Derives from the plain Qt delegate, so markup in the other columns comes only from the free
    // function paintMarkup and not from a table delegate base class.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        if (index.column() == 1)
            painter->fillRect(option.rect, kMagenta);
        else
            cellpaint::paintMarkup(painter, option, index);
    }
};

} // namespace

class TestDelegates : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs initTestCase once before the tests. A slot ending in _data is not a test itself:
    // it fills the rows for the slot of the same name.
    void initTestCase();
    void cellPixels_data();
    void cellPixels();
    void gridLine_data();
    void gridLine();
    void progressBarExtent_data();
    void progressBarExtent();
    void selectedCell_data();
    void selectedCell();
    void subclassGetsEachCellOnceWithoutFocus();
    void painterOverridesAndPageDelegate();

private:
    // Members are destroyed in reverse order: the delegate goes before the view it was built with,
    // and the view before the model it reads. Keep this order. Returning a Table moves the
    // pointers only, so the objects stay at their addresses and their links to each other hold.
    struct Table
    {
        std::unique_ptr<SampleTableModel> model;
        std::unique_ptr<VnAbstractTableView> view;
        std::unique_ptr<LineDelegate> line;
        QImage shot;
    };
    // One row of texts in 180-pixel columns, rows 40 high, painted by the
    // view's default delegate or by a LineDelegate.
    Table paintRow(const QStringList &texts, bool useLineDelegate, bool showLine = true,
                   const QList<int> &plainColumns = {}, bool selectFirstRow = false);
    QString m_iconPath;
    // Removes the directory with the icon when the test object dies, so the file lasts for all
    // rows.
    QTemporaryDir m_dir;
};

void TestDelegates::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QImage icon(12, 12, QImage::Format_RGB32);
    // One solid colour stored as PNG, which is lossless, so the exact comparison with kMagenta
    // still holds after loading.
    icon.fill(kMagenta);
    m_iconPath = m_dir.filePath("icon.png");
    QVERIFY(icon.save(m_iconPath));
}

TestDelegates::Table TestDelegates::paintRow(const QStringList &texts, bool useLineDelegate,
                                             bool showLine, const QList<int> &plainColumns,
                                             bool selectFirstRow)
{
    ColumnMap columns;
    for (int i = 0; i < texts.size(); ++i)
        columns[i] = ColumnRecord{QString("c%1").arg(i), Qt::AlignLeft, true, 180};
    Table t;
    // Both rows get the same texts: row 0 stands on the base colour, row 1 on the alternate
    // colour. Only row 0 can be flagged plain below.
    t.model = std::make_unique<SampleTableModel>(columns, QVector<QStringList>{texts, texts});
    for (int c : plainColumns)
        t.model->markPlain(0, c);
    t.view = std::make_unique<VnAbstractTableView>();
    t.view->setTableModel(t.model.get());
    QPalette palette = t.view->palette();
    palette.setColor(QPalette::Base, Qt::white);
    // A grey that differs from white, so that a white line on row 1 can be told from its
    // background.
    palette.setColor(QPalette::AlternateBase, QColor(200, 200, 200));
    t.view->setPalette(palette);
    if (useLineDelegate) {
        t.line = std::make_unique<LineDelegate>(t.view.get(), showLine);
        t.view->setItemDelegate(t.line.get());
    }
    // With the view's own grid off, a line at a cell's bottom edge can only come from the
    // delegate.
    t.view->setShowGrid(false);
    t.view->setRowHeight(40);
    t.view->setColumnWidths(columns);
    // Wide enough for all columns without scrolling: three texts give 3 * 180 + 20 = 560 pixels.
    t.view->resize(180 * texts.size() + 20, 200);
    if (selectFirstRow)
        t.view->selectRow(0);
    t.view->show();
    // Only a warning, since QVERIFY returns without a value and cannot be used in a function that
    // returns a Table.
    if (!QTest::qWaitForWindowExposed(t.view.get()))
        qWarning("table view not exposed");
    t.shot = t.view->viewport()->grab().toImage();
    return t;
}

void TestDelegates::cellPixels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plainRole");
    QTest::addColumn<bool>("red");
    QTest::addColumn<bool>("yellow");
    QTest::addColumn<bool>("image");

    const QString icon = "%i|" + m_iconPath + "|WWW";
    QTest::newRow("red") << "%r|WWWW" << false << true << false << false;
    QTest::newRow("red, third part") << "%r|WWWW|MMMM" << false << true << false << false;
    QTest::newRow("yellow") << "%y|WWWW" << false << false << true << false;
    QTest::newRow("plain") << "WWWW" << false << false << false << false;
    // The codes are case-sensitive: %R is expected to be drawn as ordinary text.
    QTest::newRow("capital code is plain") << "%R|WWWW" << false << false << false << false;
    QTest::newRow("image") << icon << false << false << false << true;
    QTest::newRow("image alone") << "%i|" + m_iconPath << false << false << false << true;
    QTest::newRow("missing image draws nothing") << "%i|:/none.png|WWW" << false << false << false << false;
    // Outside text flagged by the model: never markup.
    QTest::newRow("outside red code") << "%r|WWWW" << true << false << false << false;
    QTest::newRow("outside yellow code") << "%y|WWWW" << true << false << false << false;
    QTest::newRow("outside image code") << icon << true << false << false << false;
}

void TestDelegates::cellPixels()
{
    QFETCH(QString, text);
    QFETCH(bool, plainRole);
    QFETCH(bool, red);
    QFETCH(bool, yellow);
    QFETCH(bool, image);

    // Each row is painted by both delegates, which must agree on the markup.
    for (bool line : {true, false}) {
        const Table t = paintRow({text}, line, true, plainRole ? QList<int>{0} : QList<int>{});
        const QRect cell = t.view->visualRect(t.model->index(0, 0));
        // Comparing "any such pixel" with the flag checks both ways: the colour has to appear when
        // expected and be wholly absent when not.
        QCOMPARE(countPixels(t.shot, cell, isRed) > 0, red);
        QCOMPARE(countPixels(t.shot, cell, isYellow) > 0, yellow);
        QCOMPARE(countPixels(t.shot, cell, isMagenta) > 0, image);
        if (image) {
            // The opposite corners of the 12 x 12 icon, offsets (0, 0) and (11, 11), must both be
            // magenta, which fixes its place and rules out a smaller drawing.
            const QPoint at = cellgeometry::iconPos(cell, QSize(12, 12));
            QCOMPARE(QColor(t.shot.pixel(at)), kMagenta);
            QCOMPARE(QColor(t.shot.pixel(at + QPoint(11, 11))), kMagenta);
        }
    }
}

void TestDelegates::gridLine_data()
{
    QTest::addColumn<bool>("showLine");
    QTest::newRow("grid colour") << true;
    QTest::newRow("white when hidden") << false;
}

void TestDelegates::gridLine()
{
    QFETCH(bool, showLine);
    const Table t = paintRow({"a", "b"}, true, showLine);
    const QColor expected = showLine ? t.line->gridPen().color() : QColor(Qt::white);
    // Guards the test itself: if the line had the background's grey, the comparisons below would
    // prove nothing.
    QVERIFY(expected != QColor(200, 200, 200));
    // The second row stands on the grey alternate colour.
    const QRect cell = t.view->visualRect(t.model->index(1, 0));
    // Left edge, middle and right edge: the line has to span the cell's full width.
    for (int x : {cell.left(), cell.center().x(), cell.right()})
        QCOMPARE(QColor(t.shot.pixel(x, cell.bottom())), expected);
    // Two pixels above the bottom the background shows again, so the line is thin.
    QCOMPARE(QColor(t.shot.pixel(cell.left() + 1, cell.bottom() - 2)), QColor(200, 200, 200));

    // The view's default delegate draws no line.
    const Table plain = paintRow({"a", "b"}, false);
    const QRect cell2 = plain.view->visualRect(plain.model->index(1, 0));
    QCOMPARE(QColor(plain.shot.pixel(cell2.center().x(), cell2.bottom())), QColor(200, 200, 200));
}

void TestDelegates::progressBarExtent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("doneWidth");

    // The expected widths follow from a 172-pixel bar: 172 * 50 / 100 = 86. Values are held to
    // 0..100, so 150 fills all 172 pixels and -5 none; text that is no number counts as 0.
    QTest::newRow("half") << "%p|50|x" << 86;
    QTest::newRow("not a number is empty") << "%p|abc|x" << 0;
    QTest::newRow("over 100 is full") << "%p|150|x" << 172;
    QTest::newRow("negative is empty") << "%p|-5|x" << 0;
    QTest::newRow("full") << "%p|100" << 172;
}

void TestDelegates::progressBarExtent()
{
    QFETCH(QString, text);
    QFETCH(int, doneWidth);

    for (bool line : {true, false}) {
        const Table t = paintRow({text}, line);
        const QRect cell = t.view->visualRect(t.model->index(0, 0));
        const QRect bar = cellgeometry::progressRect(cell);
        // Pins the width on which the literal numbers in the data rows rest.
        QCOMPARE(bar.width(), 172);
        // Scan one row near the bar's top, away from the centred label.
        const QRect scan(cell.left(), bar.top() + 2, cell.width(), 1);
        QCOMPARE(countPixels(t.shot, scan, isBarFill), doneWidth);
        // For 86 the filled ends are at offsets 0 and 85. Width 0 is skipped, as its last pixel
        // would lie left of the bar.
        if (doneWidth > 0) {
            QVERIFY(isBarFill(t.shot.pixel(bar.left(), bar.top() + 2)));
            QVERIFY(isBarFill(t.shot.pixel(bar.left() + doneWidth - 1, bar.top() + 2)));
        }
    }
}

void TestDelegates::selectedCell_data()
{
    QTest::addColumn<bool>("line");
    QTest::addColumn<QColor>("background");
    QTest::newRow("LineDelegate") << true << QColor(22, 132, 230);
    QTest::newRow("VnTableDelegate") << false << QColor(35, 110, 188);
}

void TestDelegates::selectedCell()
{
    QFETCH(bool, line);
    QFETCH(QColor, background);

    // Row 0 is selected and holds three cases: red markup, ordinary text, and the same markup
    // flagged plain in column 2.
    const Table t = paintRow({"%r|WWWW", "WWWW", "%r|WWWW"}, line, true, {2}, true);
    const auto isWhite = [](QRgb p) { return qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240; };
    const QRect red = t.view->visualRect(t.model->index(0, 0));
    const QRect plain = t.view->visualRect(t.model->index(0, 1));
    const QRect outside = t.view->visualRect(t.model->index(0, 2));
    // Probes near the top right corner, away from the left-aligned text, where only the selection
    // background shows.
    QCOMPARE(QColor(t.shot.pixel(red.right() - 2, red.top() + 2)), background);
    QVERIFY(countPixels(t.shot, red, isRed) > 0);
    // The bottom pixel row is cut off because LineDelegate draws its line there; what remains
    // white is the text.
    QCOMPARE(countPixels(t.shot, plain.adjusted(0, 0, 0, -1), isWhite) > 0, true);
    QCOMPARE(countPixels(t.shot, outside, isRed), 0);
    QVERIFY(countPixels(t.shot, outside.adjusted(0, 0, 0, -1), isWhite) > 0);
}

void TestDelegates::subclassGetsEachCellOnceWithoutFocus()
{
    const ColumnMap columns = {{0, {"a", Qt::AlignLeft, true, 80}}, {1, {"b", Qt::AlignLeft, true, 80}}};
    SampleTableModel model(columns, {{"1", "2"}, {"3", "4"}});
    VnAbstractTableView view;
    view.setTableModel(&model);
    SpyDelegate spy(&view, true);
    view.setItemDelegate(&spy);
    view.resize(200, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The view needs real focus and a current cell, or no cell would be a candidate for the focus
    // state and the last check would pass for nothing.
    QApplication::setActiveWindow(&view);
    view.setFocus();
    view.setCurrentIndex(model.index(1, 1));
    QTRY_VERIFY(view.hasFocus());

    // Drops the paints made while the window appeared. sawFocus is not reset, so it covers those
    // as well.
    spy.calls.clear();
    QImage shot(view.viewport()->size(), QImage::Format_ARGB32);
    view.viewport()->render(&shot);
    const QMap<QPair<int, int>, int> once = {
        {qMakePair(0, 0), 1}, {qMakePair(0, 1), 1}, {qMakePair(1, 0), 1}, {qMakePair(1, 1), 1}};
    // Comparing whole maps also catches a cell that was skipped or one that does not belong there.
    QCOMPARE(spy.calls, once);
    QVERIFY(!spy.sawFocus);
}

void TestDelegates::painterOverridesAndPageDelegate()
{
    const ColumnMap columns = {{0, {"a", Qt::AlignLeft, true, 80}}, {1, {"b", Qt::AlignLeft, true, 80}}};
    SampleTableModel model(columns, QVector<QStringList>{{"%r|WWWW", "%r|WWWW"}});
    VnAbstractTableView view;
    view.setTableModel(&model);
    view.setColumnWidths(columns);
    view.resize(200, 100);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Renders at once and returns the picture. The view does not own its delegate, so each one
    // passed in must outlive its use here; all are locals declared after the view.
    const auto paintWith = [&](QAbstractItemDelegate *delegate) {
        view.setItemDelegate(delegate);
        QImage shot(view.viewport()->size(), QImage::Format_ARGB32);
        view.viewport()->render(&shot);
        return shot;
    };
    const QRect first = view.visualRect(model.index(0, 0));
    const QRect second = view.visualRect(model.index(0, 1));

    RedSpy<LineDelegate> line(&view, true);
    // RedSpy paints nothing, so the absence of red shows that red text is drawn through this hook
    // alone.
    QVERIFY(countPixels(paintWith(&line), first, isRed) == 0);
    QCOMPARE(line.seen, QStringList({"0,0 %r|WWWW", "0,1 %r|WWWW"}));
    RedSpy<VnTableDelegate> table(&view);
    QVERIFY(countPixels(paintWith(&table), first, isRed) == 0);
    QCOMPARE(table.seen, QStringList({"0,0 %r|WWWW", "0,1 %r|WWWW"}));

    PageDelegate page;
    const QImage shot = paintWith(&page);
    QVERIFY(countPixels(shot, first, isRed) > 0);
    // The full area must match, so nothing may be painted over the page's own column.
    QCOMPARE(countPixels(shot, second, isMagenta), second.width() * second.height());
}

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestDelegates)
#include "tst_delegates.moc"
