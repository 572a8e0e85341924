/*
 * Drives cdObj entries and the cdTree that holds them, checking selection, look, click timing and
 * scroll snapping. A mouse click starts the timer of the entry that was hit, and the time out does
 * the selecting, so most tests invoke the time out directly. An entry's first time out has no
 * effect and must be used up before a click counts. A click is reported by the top-level entry
 * above the one clicked, which becomes the tree's current item, while selection elsewhere in the
 * tree is cleared.
 */
#include "dormant/cdObj.h"
#include "dormant/cdTree.h"

#include <QtTest>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// The two style sheets need only differ, so that a title's style tells whether its entry is
// selected.
const QString kNormal = QStringLiteral("color:rgb(1,1,1);");
const QString kSelected = QStringLiteral("color:rgb(2,2,2);");

// Consumes the first time out, as the timer started at construction would.
cdObj *armed(cdObj *item)
{
    // Invoking by name reaches the slot whatever its access. Within one thread the call is direct,
    // so the time out has been handled when this returns.
    QMetaObject::invokeMethod(item, "_timerOut");
    return item;
}

// Skips the mouse and the wait for the timer. The entry must have been through armed() first, or
// this call is the one that has no effect.
void click(cdObj *item)
{
    QVERIFY(QMetaObject::invokeMethod(item, "_timerOut"));
}

QTimer *timerOf(cdObj *item)
{
    // Limited to direct children, because a wider search could return the timer of an entry nested
    // below this one.
    return item->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
}

// Two top-level entries: A(0) { a1(1), a2(2) { x(5) } } and B(1) { b1(1) }.
struct SampleTree
{
    cdTree tree;
    // Holds plain pointers and frees nothing. The map is sorted by name with upper case first, and
    // the lists built from it come out in that order, so expected lists must be written as A, B,
    // a2.
    QMap<QString, cdObj *> items;

    SampleTree()
    {
        cdObj *a = add("A", 0, nullptr);
        add("a1", 1, a);
        cdObj *a2 = add("a2", 2, a);
        add("x", 5, a2);
        cdObj *b = add("B", 1, nullptr);
        add("b1", 1, b);
        tree.addItem(a);
        tree.addItem(b);
    }

    cdObj *add(const char *name, int number, cdObj *parent)
    {
        // Each entry is armed as it is made, so the first click() in a test already selects.
        auto *item = armed(new cdObj(number, QString::fromLatin1(name)));
        item->setTitleStyleSheets(kNormal, kSelected);
        if (parent)
            parent->addChild(item);
        items.insert(QString::fromLatin1(name), item);
        return item;
    }

    QStringList selected() const
    {
        QStringList names;
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            if (it.value()->isSelected())
                names << it.key();
        }
        return names;
    }

    QStringList expanded() const
    {
        QStringList names;
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            if (it.value()->isExpanded())
                names << it.key();
        }
        return names;
    }

    // The cast is needed because the map holds non-const pointers; the entry is compared and not
    // changed. Null gives an empty string, as does an entry that is not in the map.
    QString nameOf(const cdObj *item) const { return item ? items.key(const_cast<cdObj *>(item)) : QString(); }

    // Each entry's current child, "parent>child".
    QStringList currents() const
    {
        QStringList pairs;
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            if (it.value()->currentChild())
                pairs << it.key() + QLatin1Char('>') + nameOf(it.value()->currentChild());
        }
        return pairs;
    }
};

// One pixel is enough because each test icon is a single colour. A label without a pixmap gives an
// invalid colour, which equals none of the expected ones.
QColor colorOf(const QLabel *label)
{
    const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
    return pixmap.isNull() ? QColor() : pixmap.toImage().pixelColor(0, 0);
}

} // namespace

class TestCdTree : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void firstTimeOutSelectsNothing();
    void selection_data();
    void selection();
    void look_data();
    void look();
    void clickStartsOwnTimerOnly();
    void snapping_data();
    void snapping();

private:
    QTemporaryDir m_dir;
    QString iconPath(const char *name) const { return m_dir.filePath(QString::fromLatin1(name) + ".png"); }
};

void TestCdTree::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QList<QPair<const char *, QColor>> icons = {
        {"normal", Qt::red}, {"selected", Qt::green}, {"collapsed", Qt::blue}, {"expanded", Qt::yellow}};
    for (const auto &icon : icons) {
        // PNG keeps pixels without loss, so the colours read back from the labels can be compared
        // exactly.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(icon.second);
        QVERIFY(image.save(iconPath(icon.first)));
    }
}

// This entry is deliberately not armed. Its timer is started at construction, and that first time
// out must neither select nor report, though it does leave the timer stopped.
void TestCdTree::firstTimeOutSelectsNothing()
{
    cdObj item(4, QStringLiteral("entry"));
    // QSignalSpy can record a cdObj* argument only if the type is registered, so a missing
    // registration shows here and not as an empty spy.
    QVERIFY(QMetaType::type("cdObj*") != QMetaType::UnknownType);
    QSignalSpy spy(&item, QOverload<cdObj *>::of(&cdObj::_clicked));

    click(&item);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!item.isSelected());
    QVERIFY(!timerOf(&item)->isActive());

    click(&item);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<cdObj *>(), &item);
    QVERIFY(item.isSelected());
}

// Selecting an entry expands its ancestors but not the entry itself, and a click elsewhere leaves
// them expanded. After x and then b1, the current children of A and a2 are cleared, yet A and a2
// stay in the expanded list. The current pairs describe the path down to the selected entry.
void TestCdTree::selection_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("currents");
    QTest::addColumn<QStringList>("expanded");
    QTest::addColumn<QString>("reportedBy");
    QTest::addColumn<QString>("treeCurrent");

    QTest::newRow("top entry") << QStringList{"A"} << QStringList{"A"} << QStringList{}
                               << QStringList{} << "A" << "A";
    QTest::newRow("child") << QStringList{"a1"} << QStringList{"a1"} << QStringList{"A>a1"}
                           << QStringList{"A"} << "A" << "A";
    QTest::newRow("grandchild") << QStringList{"x"} << QStringList{"x"}
                                << QStringList{"A>a2", "a2>x"} << QStringList{"A", "a2"} << "A"
                                << "A";
    QTest::newRow("entry in the other tree")
        << QStringList{"x", "b1"} << QStringList{"b1"} << QStringList{"B>b1"}
        << QStringList{"A", "B", "a2"} << "B" << "B";
    QTest::newRow("sibling in the same tree")
        << QStringList{"x", "a1"} << QStringList{"a1"} << QStringList{"A>a1"}
        << QStringList{"A", "a2"} << "A" << "A";
    QTest::newRow("back to the top entry")
        << QStringList{"x", "A"} << QStringList{"A"} << QStringList{} << QStringList{"A", "a2"}
        << "A" << "A";
    QTest::newRow("other top entry unselects the first")
        << QStringList{"A", "B"} << QStringList{"B"} << QStringList{} << QStringList{} << "B"
        << "B";
}

void TestCdTree::selection()
{
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, currents);
    QFETCH(QStringList, expanded);
    QFETCH(QString, reportedBy);
    QFETCH(QString, treeCurrent);

    SampleTree t;
    QSignalSpy treeClicked(&t.tree, &cdTree::_clicked);
    QList<cdObj *> reporters;
    // Listens to every entry, not just the top ones. The later check that there are as many
    // reports as clicks then also proves that nested entries do not report on their own.
    for (cdObj *item : t.items) {
        connect(item, QOverload<cdObj *>::of(&cdObj::_clicked), this,
                [&reporters](cdObj *by) { reporters << by; });
    }

    for (const QString &name : clicks)
        click(t.items.value(name));

    QCOMPARE(t.selected(), selected);
    QCOMPARE(t.currents(), currents);
    QCOMPARE(t.expanded(), expanded);
    QCOMPARE(reporters.size(), clicks.size());
    QCOMPARE(t.nameOf(reporters.last()), reportedBy);
    QCOMPARE(t.nameOf(t.tree.currentItem()), treeCurrent);
    QCOMPARE(treeClicked.count(), clicks.size());
}

// Expanding an entry without children changes its state icon, but the height limit stays and no
// child area appears. A selected entry with no selected icon falls back to the normal icon, while
// its title still takes the selected style.
void TestCdTree::look_data()
{
    QTest::addColumn<bool>("withChild");
    QTest::addColumn<bool>("expand");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("selectedIconSet");
    QTest::addColumn<bool>("heightLimited");
    QTest::addColumn<bool>("childrenShown");
    QTest::addColumn<QColor>("stateIcon");
    QTest::addColumn<QColor>("icon");
    QTest::addColumn<QString>("titleStyle");

    QTest::newRow("collapsed") << true << false << false << true << true << false
                               << QColor(Qt::blue) << QColor(Qt::red) << kNormal;
    QTest::newRow("expanded") << true << true << false << true << false << true
                              << QColor(Qt::yellow) << QColor(Qt::red) << kNormal;
    QTest::newRow("expanded without children") << false << true << false << true << true << false
                                               << QColor(Qt::yellow) << QColor(Qt::red) << kNormal;
    QTest::newRow("selected") << false << false << true << true << true << false
                              << QColor(Qt::blue) << QColor(Qt::green) << kSelected;
    QTest::newRow("selected without its icon") << false << false << true << false << true << false
                                               << QColor(Qt::blue) << QColor(Qt::red) << kSelected;
}

void TestCdTree::look()
{
    QFETCH(bool, withChild);
    QFETCH(bool, expand);
    QFETCH(bool, select);
    QFETCH(bool, selectedIconSet);
    QFETCH(bool, heightLimited);
    QFETCH(bool, childrenShown);
    QFETCH(QColor, stateIcon);
    QFETCH(QColor, icon);
    QFETCH(QString, titleStyle);

    cdObj *item = armed(new cdObj(0, QStringLiteral("entry")));
    // The entry has no parent widget, so it is deleted here, also when a failed check returns
    // early.
    std::unique_ptr<cdObj> owner(item);
    item->setCollapsedHeight(40);
    item->setTitleStyleSheets(kNormal, kSelected);
    item->setIconPaths(iconPath("normal"), selectedIconSet ? iconPath("selected") : QString(),
                       iconPath("collapsed"), iconPath("expanded"));
    if (withChild)
        item->addChild(armed(new cdObj(1, QStringLiteral("child"))));
    item->show();

    item->setExpanded(expand);
    if (select) {
        click(item);
        QVERIFY(item->isSelected());
    }

    // QWIDGETSIZE_MAX is Qt's value for a widget without a height limit; a collapsed entry is held
    // to the 40 set above.
    QCOMPARE(item->maximumHeight(), heightLimited ? 40 : QWIDGETSIZE_MAX);
    // isHidden looks at the widget's own state, so the result does not depend on whether the
    // window has reached the screen.
    QCOMPARE(!item->childrenWidget()->isHidden(), childrenShown);
    QCOMPARE(colorOf(item->expandIconLabel()), stateIcon);
    QCOMPARE(colorOf(item->iconLabel()), icon);
    QCOMPARE(item->titleLabel()->styleSheet(), titleStyle);

    // Unselected again, the normal look comes back.
    item->unselect();
    // Also holds for rows that never selected the entry, so unselect() must do no harm to an entry
    // that is not selected.
    QCOMPARE(colorOf(item->iconLabel()), QColor(Qt::red));
    QCOMPARE(item->titleLabel()->styleSheet(), kNormal);
}

// Sends a real mouse click to the title of x, which lies inside a2 and A. If the event went on to
// the parents, their timers would start too, and they would be selected in turn.
void TestCdTree::clickStartsOwnTimerOnly()
{
    SampleTree t;
    t.tree.resize(300, 400);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));
    cdObj *a = t.items.value("A");
    cdObj *a2 = t.items.value("a2");
    cdObj *x = t.items.value("x");
    a->setExpanded(true);
    a2->setExpanded(true);
    // Layout and showing happen in the event loop, and a click sent before x is visible might not
    // reach its label.
    QTRY_VERIFY(x->isVisible());
    QSignalSpy reported(a, QOverload<cdObj *>::of(&cdObj::_clicked));

    QTest::mouseClick(x->titleLabel(), Qt::LeftButton);

    QVERIFY(timerOf(x)->isActive());
    QVERIFY(!timerOf(a2)->isActive());
    QVERIFY(!timerOf(a)->isActive());
    // Waits for the real timer to run out. The report comes from A, the top entry above x,
    // although x is the one that gets selected.
    QTRY_COMPARE(reported.count(), 1);
    QVERIFY(x->isSelected());
    QCOMPARE(t.tree.currentItem(), a);
}

// Positions snap to multiples of 36, and exactly half a step goes up: 17 gives 0, 18 gives 36, 53
// gives 36 and 54 gives 72. The end is special: 470 would snap to 468, but that is within 18 of
// the maximum, so it goes to 480. From 440 the snapped 432 is 48 away and stays. Without a current
// entry the value is left alone.
void TestCdTree::snapping_data()
{
    QTest::addColumn<bool>("withCurrent");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("position");

    QTest::newRow("below half a step") << true << 17 << 0;
    QTest::newRow("half a step goes up") << true << 18 << 36;
    QTest::newRow("just below half") << true << 53 << 36;
    QTest::newRow("half of the second step") << true << 54 << 72;
    QTest::newRow("multiple of the step") << true << 72 << 72;
    QTest::newRow("below the last half step") << true << 440 << 432;
    QTest::newRow("snapped within half a step of the maximum") << true << 470 << 480;
    QTest::newRow("the maximum itself") << true << 480 << 480;
    QTest::newRow("no current entry") << false << 17 << 17;
}

void TestCdTree::snapping()
{
    QFETCH(bool, withCurrent);
    QFETCH(int, value);
    QFETCH(int, position);

    SampleTree t;
    // The fillers make the content far taller than the 200-pixel window. Their numbers start at
    // 10, clear of the 0 and 1 used by A and B.
    for (int i = 0; i < 30; ++i)
        t.tree.addItem(armed(new cdObj(10 + i, QStringLiteral("filler"))));
    t.tree.resize(200, 200);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));
    if (withCurrent)
        click(t.items.value("A"));
    // Lets pending layout work finish first, since it could otherwise replace the range set below.
    QCoreApplication::processEvents();
    QScrollBar *bar = t.tree.verticalScrollBar();
    bar->setRange(0, 480);

    bar->setValue(value);

    // The expected positions hold for a maximum of 480, so a range changed in the meantime must
    // fail here and not show up as a wrong position.
    QCOMPARE(bar->maximum(), 480);
    QCOMPARE(bar->value(), position);
}

// Widgets need a QApplication, which this macro creates when QtWidgets is in use; the guiless
// variant would not do.
QTEST_MAIN(TestCdTree)
#include "tst_cdtree.moc"
