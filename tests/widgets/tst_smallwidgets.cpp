/*
 * Checks a set of small widgets mostly one at a time: tip bubbles and their geometry functions, a
 * picture label, a waiting animation, a tab button, chart hover signals, the signal hub and a page
 * base. Geometry is compared with literal numbers first, and painted pixels are then checked
 * against the same layout. Widgets are either rendered onto a transparent image or grabbed with
 * their background, depending on whether the background matters. The colours at the top are those
 * expected from the pictures the widgets load.
 */
#include "connection/LSignals.h"
#include "widgets/CImageLabel.h"
#include "widgets/MyChart.h"
#include "widgets/MyTabButton.h"
#include "widgets/PageBase.h"
#include "widgets/PageWait.h"
#include "widgets/TipGeometry.h"
#include "widgets/WidgetAirTipBase.h"
#include "widgets/WidgetArrowTipBase.h"

#include <QtTest>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPointer>

namespace {

const QColor kHintGreen(10, 200, 30);
// The air tip shows this colour for direction 1 and kLeftTip for direction 0.
const QColor kRightTip(200, 50, 50);
const QColor kLeftTip(50, 50, 200);

// The widget's own painting, without a window background.
QImage paintedBy(QWidget *widget)
{
    // The image starts fully transparent, so a pixel the widget never touched keeps alpha 0 and
    // can be told from a painted one.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Naming only DrawChildren drops DrawWindowBackground, which render() would otherwise include.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Global because a Qt message handler is a plain function and cannot capture a local list.
QStringList g_warnings;

// Keeps warnings and anything more severe. While it is installed, messages are no longer printed.
void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

} // namespace

class TestSmallWidgets : public QObject
{
    Q_OBJECT
private slots:
    void arrowTipGeometry_data();
    void arrowTipGeometry();
    void arrowTipSizes();
    void arrowTipContent();
    void arrowTipPaint();
    void airTipImageMode();
    void airTipTextMode();
    void placeholderRect_data();
    void placeholderRect();
    void imageLabel_data();
    void imageLabel();
    void pageWait();
    void tabButton_data();
    void tabButton();
    void chartHover_data();
    void chartHover();
    void signalHub();
    void pageBaseWhiteWithoutWarnings();
};

void TestSmallWidgets::arrowTipGeometry_data()
{
    QTest::addColumn<QSize>("tip");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QPolygon>("arrow");
    QTest::addColumn<QRect>("body");

    // The arrow spans x 50 to 50 + 15 = 65 with its point at 50 + 15 / 2 = 57, rounded down. It
    // starts below the 15-pixel margin and ends at 15 + 10 = 25, where the body begins. The body
    // is 180 - 30 = 150 wide and 74 - 25 - 15 = 34 high.
    QTest::newRow("new tip") << QSize(180, 74) << 50 << 15 << 10
                             << QPolygon({QPoint(50, 25), QPoint(57, 15), QPoint(65, 25)})
                             << QRect(15, 25, 150, 34);
    QTest::newRow("free-disk pop-up") << QSize(360, 144) << 265 << 30 << 24
                                      << QPolygon({QPoint(265, 39), QPoint(280, 15), QPoint(295, 39)})
                                      << QRect(15, 39, 330, 90);
}

void TestSmallWidgets::arrowTipGeometry()
{
    QFETCH(QSize, tip);
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QPolygon, arrow);
    QFETCH(QRect, body);

    QCOMPARE(tipgeometry::arrowTipArrow(offset, width, height), arrow);
    QCOMPARE(tipgeometry::arrowTipBody(tip, height), body);
    const QPainterPath path = tipgeometry::arrowTipPath(tip, offset, width, height);
    // Three pixels below the point is inside the arrow, while the margin and the spot left of and
    // above the arrow's base are outside.
    QVERIFY(path.contains(QPointF(arrow.point(1)) + QPointF(0, 3)));
    QVERIFY(path.contains(QRectF(body).center()));
    QVERIFY(!path.contains(QPointF(5, 5)));
    QVERIFY(!path.contains(QPointF(arrow.point(0)) + QPointF(-3, -3)));
}

void TestSmallWidgets::arrowTipSizes()
{
    QWidget page;
    WidgetArrowTipBase tip(&page);
    QCOMPARE(tip.windowFlags(), Qt::WindowFlags(Qt::FramelessWindowHint));
    // Despite the frameless flag the tip is a child of the page, not a window of its own.
    QVERIFY(!tip.isWindow());
    QVERIFY(tip.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(tip.size(), QSize(180, 74));
    QCOMPARE(tip.minimumSize(), tip.maximumSize());
    QCOMPARE(tip.layout()->contentsMargins(), QMargins(15, 25, 15, 15));
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(tip.graphicsEffect());
    QVERIFY(shadow);
    QCOMPARE(shadow->blurRadius(), 15.0);
    QCOMPARE(shadow->offset(), QPointF(0, 0));
    QCOMPARE(shadow->color(), QColor(Qt::gray));

    tip.setArrowOffset(265);
    tip.setArrowSize(30, 24);
    // The top margin follows the arrow's height, 15 + 24 = 39, so the content always begins below
    // the arrow.
    QCOMPARE(tip.layout()->contentsMargins(), QMargins(15, 39, 15, 15));
    QCOMPARE(tip.size(), QSize(180, 74)); // until the page sets the content size
    // The size becomes 330 + 30 = 360 by 80 + 24 + 40 = 144.
    tip.setContentSize(330, 80);
    QCOMPARE(tip.minimumSize(), QSize(360, 144));
    QCOMPARE(tip.maximumSize(), QSize(360, 144));
    QVERIFY(tip.resetContent());
    // Resetting the content takes 30 pixels off the maximum height, 144 - 30 = 114.
    QCOMPARE(tip.maximumSize(), QSize(360, 114));
    QCOMPARE(tipgeometry::arrowTipSizeFor(QSize(330, 80), 24), QSize(360, 144));
}

void TestSmallWidgets::arrowTipContent()
{
    QWidget page;
    WidgetArrowTipBase tip(&page);
    QVERIFY(!tip.content());
    tip.clearContent(); // empty: nothing happens
    QCOMPARE(tip.layout()->count(), 0);

    QVERIFY(tip.resetContent());
    // QPointer turns null when the label is destroyed, which is how the checks below see the
    // deletion.
    QPointer<QLabel> first = tip.content();
    QVERIFY(first);
    QCOMPARE(first->parentWidget(), &tip);
    QCOMPARE(tip.layout()->indexOf(first), 0);
    QCOMPARE(first->styleSheet(), QString("background-color:rgb(255,255,255)"));

    // A widget of the caller's own, taken out, stays alive without a parent.
    auto *own = new QLabel("own");
    // Adding it to the layout makes the tip its parent; resetContent undoes that, so the test has
    // to delete it itself.
    tip.layout()->addWidget(own);
    QVERIFY(tip.resetContent());
    QPointer<QLabel> second = tip.content();
    QVERIFY(second && second != first);
    QCOMPARE(tip.layout()->count(), 1);
    QVERIFY(!own->parent());
    delete own;

    // The tip's own content labels do not pile up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    tip.clearContent();
    QVERIFY(!tip.content());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!second);

    tip.show();
    tip.hideTip();
    // The page was never shown, so isVisible would be false in any case; only isHidden proves that
    // hideTip did something.
    QVERIFY(tip.isHidden());
}

void TestSmallWidgets::arrowTipPaint()
{
    QWidget page;
    page.resize(400, 200);
    QPalette palette;
    // Black, so that the white tip stands out from the page and from its own shadow.
    palette.setColor(QPalette::Window, QColor(0, 0, 0));
    page.setPalette(palette);
    page.setAutoFillBackground(true);
    WidgetArrowTipBase tip(&page);
    tip.move(10, 10);
    tip.setArrowOffset(100);
    // With offset 100 and size 30 x 24 the arrow covers x 100 to 130 and y 15 to 39, with its
    // point at x 115. The probes below are tip coordinates, which the lambda shifts to the page's.
    tip.setArrowSize(30, 24);
    tip.setContentSize(200, 60);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QImage shot = page.grab().toImage();
    const QPoint origin = tip.pos();
    const auto at = [&](int x, int y) { return QColor(shot.pixel(origin + QPoint(x, y))); };
    QCOMPARE(at(115, 30), QColor(Qt::white)); // inside the arrow
    QCOMPARE(at(115, 80), QColor(Qt::white)); // the body
    QVERIFY(at(98, 20) != QColor(Qt::white)); // beside the arrow
    QVERIFY(at(2, 2) != QColor(Qt::white));   // the shadow's margin
}

void TestSmallWidgets::airTipImageMode()
{
    QWidget page;
    page.resize(400, 300);
    WidgetAirTipBase tip(&page, true);
    QCOMPARE(tip.windowFlags(), Qt::WindowFlags(Qt::FramelessWindowHint));
    QVERIFY(!tip.isWindow());
    QCOMPARE(tip.size(), QSize(164, 108));
    QVERIFY(!tip.contentLabel());
    QCOMPARE(tip.direction(), 1);

    // Each stand-in bubble has a transparent corner away from its point.
    tip.setDirection(1);
    // The mask's missing corner tells the two shapes apart: top right for direction 1, top left
    // for direction 0.
    QVERIFY(!tip.mask().contains(QPoint(150, 5)));
    QVERIFY(tip.mask().contains(QPoint(5, 5)));
    QCOMPARE(QColor(paintedBy(&tip).pixel(80, 60)), kRightTip);

    tip.setDirection(0);
    QVERIFY(tip.mask().contains(QPoint(150, 5)));
    QVERIFY(!tip.mask().contains(QPoint(5, 5)));
    QCOMPARE(QColor(paintedBy(&tip).pixel(80, 60)), kLeftTip);
    // The picture is also set as the texture of the palette's window brush, at exactly the tip's
    // size.
    QCOMPARE(tip.palette().brush(QPalette::Window).texture().size(), QSize(164, 108));

    // No picture belongs to another direction: the shape stays, nothing is painted.
    const QRegion before = tip.mask();
    // The number is stored although it has no picture, and the mask of the last valid direction is
    // kept.
    tip.setDirection(2);
    QCOMPARE(tip.direction(), 2);
    QCOMPARE(tip.mask(), before);
    QCOMPARE(paintedBy(&tip).pixel(80, 60), QColor(Qt::transparent).rgba());
    QCOMPARE(tipgeometry::airTipImagePath(2), QString());
}

void TestSmallWidgets::airTipTextMode()
{
    QWidget page;
    WidgetAirTipBase tip(&page, false);
    QVERIFY(tip.contentLabel());
    QCOMPARE(tip.contentLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(tip.layout()->contentsMargins(), QMargins(15, 15, 15, 15));
    tip.setDirection(0);
    QCOMPARE(tip.direction(), 0);
    QVERIFY(tip.mask().isEmpty());
    tip.contentLabel()->setText("PC-01");
    // (2, 2) lies within the 15-pixel margin, where nothing may be painted.
    const QImage painted = paintedBy(&tip);
    QCOMPARE(painted.pixel(2, 2), QColor(Qt::transparent).rgba());
}

void TestSmallWidgets::placeholderRect_data()
{
    QTest::addColumn<QSize>("label");
    QTest::addColumn<QRect>("expected");

    // The picture is 285 x 292.
    QTest::newRow("larger both ways: centred") << QSize(400, 400) << QRect(57, 54, 285, 292);
    // Half of the 3 spare pixels is 1 in both directions; for 400 x 400 the same rule gives 115 /
    // 2 = 57 and 108 / 2 = 54.
    QTest::newRow("odd room rounds down") << QSize(288, 295) << QRect(1, 1, 285, 292);
    QTest::newRow("exactly the picture: stretched") << QSize(285, 292) << QRect(0, 0, 285, 292);
    QTest::newRow("narrower: stretched") << QSize(200, 500) << QRect(0, 0, 200, 500);
    // Centring needs spare room both ways. The height is equal here, so the picture fills the
    // whole label in spite of the extra width.
    QTest::newRow("lower: stretched") << QSize(500, 292) << QRect(0, 0, 500, 292);
}

void TestSmallWidgets::placeholderRect()
{
    QFETCH(QSize, label);
    QFETCH(QRect, expected);
    QCOMPARE(tipgeometry::placeholderRect(label, QSize(285, 292)), expected);
}

void TestSmallWidgets::imageLabel_data()
{
    // Uses the same rows, so the painted label is held to the very rectangles the geometry
    // function must return.
    placeholderRect_data();
}

void TestSmallWidgets::imageLabel()
{
    QFETCH(QSize, label);
    QFETCH(QRect, expected);

    CImageLabel hint;
    hint.setObjectName("hintLable");
    QCOMPARE(hint.image().size(), QSize(285, 292));
    hint.setText("never shown");
    hint.resize(label);
    const QImage shot = hint.grab().toImage();
    QCOMPARE(shot.size(), label);
    // Sorting each pixel into green, white or other makes the check complete. For a 288 x 295
    // label, 285 * 292 = 83220 pixels must be green and the remaining 1740 white; a single pixel
    // of text or of a blended edge would count as other.
    int green = 0, white = 0, other = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c(shot.pixel(x, y));
            if (c == kHintGreen)
                ++green;
            else if (c == QColor(Qt::white))
                ++white;
            else
                ++other;
        }
    }
    QCOMPARE(green, expected.width() * expected.height());
    QCOMPARE(white, label.width() * label.height() - green);
    QCOMPARE(other, 0);
    // The count alone would allow a shifted picture; the two corners fix its place.
    QCOMPARE(QColor(shot.pixel(expected.topLeft())), kHintGreen);
    QCOMPARE(QColor(shot.pixel(expected.bottomRight())), kHintGreen);
}

void TestSmallWidgets::pageWait()
{
    QWidget parent;
    parent.resize(300, 200);
    PageWait wait(&parent);
    QCOMPARE(wait.objectName(), QString("PageWait"));
    QCOMPARE(wait.size(), QSize(100, 100));
    // Centred in the 300 x 200 parent: (300 - 100) / 2 = 100 and (200 - 100) / 2 = 50. An odd
    // remainder, as with 301 x 201 below, rounds down.
    QCOMPARE(wait.pos(), QPoint(100, 50));
    QCOMPARE(tipgeometry::centredIn(QSize(301, 201), QSize(100, 100)), QPoint(100, 50));
    auto *label = wait.findChild<QLabel *>("label");
    QVERIFY(label);
    QCOMPARE(label->movie(), wait.movie());
    QCOMPARE(wait.movie()->fileName(), QString(":/doc/images/doc/wait.gif"));
    // Centred once: a later resize of the parent leaves it where it is.
    parent.resize(600, 600);
    QCOMPARE(wait.pos(), QPoint(100, 50));

    // The animation runs only while it can be seen, its own hiding or its page's.
    QCOMPARE(wait.movie()->state(), QMovie::NotRunning);
    parent.show();
    QCOMPARE(wait.movie()->state(), QMovie::Running);
    wait.hide();
    QCOMPARE(wait.movie()->state(), QMovie::NotRunning);
    wait.show();
    QCOMPARE(wait.movie()->state(), QMovie::Running);
    // Hiding the parent hides the child without a call on the child itself, and the movie must
    // stop for that too.
    parent.hide();
    QCOMPARE(wait.movie()->state(), QMovie::NotRunning);
}

void TestSmallWidgets::tabButton_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

void TestSmallWidgets::tabButton()
{
    QFETCH(int, button);
    MyTabButton tab;
    tab.resize(60, 20);
    QSignalSpy clicked(&tab, &MyTabButton::clicked);
    // The press alone emits nothing; the signal belongs to the release, whichever button is used.
    QTest::mousePress(&tab, Qt::MouseButton(button), {}, QPoint(5, 5));
    QCOMPARE(clicked.count(), 0);
    // The release comes also when the pointer has left the label.
    QTest::mouseRelease(&tab, Qt::MouseButton(button), {}, QPoint(200, 200));
    QCOMPARE(clicked.count(), 1);
}

void TestSmallWidgets::chartHover_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("signal");
    // The signal travels as its SIGNAL() string, from which QSignalSpy can be built at run time.
    QTest::newRow("enter") << int(QEvent::GraphicsSceneHoverEnter) << QByteArray(SIGNAL(hoverEnter(QPointF)));
    QTest::newRow("move") << int(QEvent::GraphicsSceneHoverMove) << QByteArray(SIGNAL(hoverMove(QPointF)));
    QTest::newRow("leave") << int(QEvent::GraphicsSceneHoverLeave) << QByteArray(SIGNAL(hoverLeave(QPointF)));
}

void TestSmallWidgets::chartHover()
{
    QFETCH(int, type);
    QFETCH(QByteArray, signal);

    QGraphicsScene scene;
    auto *chart = new MyChart;
    chart->setAcceptHoverEvents(true);
    // The scene takes ownership of the chart, so the test must not delete it.
    scene.addItem(chart);
    chart->setGeometry(0, 0, 300, 200);
    QSignalSpy enter(chart, SIGNAL(hoverEnter(QPointF)));
    QSignalSpy move(chart, SIGNAL(hoverMove(QPointF)));
    QSignalSpy leave(chart, SIGNAL(hoverLeave(QPointF)));
    QSignalSpy wanted(chart, signal.constData());

    // Braces are needed: with parentheses this would declare a function taking a parameter named
    // type.
    QGraphicsSceneHoverEvent event{QEvent::Type(type)};
    event.setPos(QPointF(12.5, 40));
    event.setScenePos(QPointF(12.5, 40));
    // Goes straight to the item, past the scene's own tracking of what is under the pointer.
    scene.sendEvent(chart, &event);
    // One signal in total, and one of the wanted kind, means that neither of the other two was
    // emitted.
    QCOMPARE(enter.count() + move.count() + leave.count(), 1);
    QCOMPARE(wanted.count(), 1);
    QCOMPARE(wanted.at(0).at(0).toPointF(), QPointF(12.5, 40));
}

void TestSmallWidgets::signalHub()
{
    LSignals *hub = LSignals::instance();
    QCOMPARE(LSignals::instance(), hub);
    QVERIFY(!hub->parent());
    QSignalSpy selected(hub, &LSignals::_selectChanged);
    // 5000000000 is above the 32-bit limit of 4294967296, so an argument cut to 32 bits would show
    // up in the comparison.
    emit hub->_selectChanged(3, Q_UINT64_C(5000000000));
    // An unrelated signal of the same hub, which the spy must not count.
    emit hub->_gameListChange();
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 3);
    QCOMPARE(selected.at(0).at(1).toULongLong(), Q_UINT64_C(5000000000));
}

void TestSmallWidgets::pageBaseWhiteWithoutWarnings()
{
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    PageBase page;
    QPalette grey = page.palette();
    // A grey window colour is set on purpose: the page has to come out white regardless of its
    // palette.
    grey.setColor(QPalette::Window, QColor(200, 200, 200));
    page.setPalette(grey);
    auto *label = new QLabel("页面", &page);
    label->setGeometry(10, 10, 80, 30);
    page.resize(200, 100);
    page.show();
    // Kept in a variable and checked later, because a failing check returns at once and would
    // leave the message handler installed.
    const bool exposed = QTest::qWaitForWindowExposed(&page);
    const QImage shot = page.grab().toImage();
    qInstallMessageHandler(previous);

    QVERIFY(exposed);
    QCOMPARE(g_warnings, QStringList());
    // The first point lies in the label's corner, clear of its text, and the second on the bare
    // page, so the label must not bring in a grey patch.
    QCOMPARE(QColor(shot.pixel(12, 12)), QColor(Qt::white));
    QCOMPARE(QColor(shot.pixel(150, 80)), QColor(Qt::white));
}

QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
