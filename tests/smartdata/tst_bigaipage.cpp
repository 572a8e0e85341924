/*
 * Builds a page inside a throwaway window and reads its widget tree back through object names, tab
 * texts and casts to the page classes. The resources are set up once in initTestCase(), before the
 * test function constructs a widget. Tab texts, positions and object names are compared literally,
 * so renaming or reordering a tab means changing this test too.
 */
#include "smartdata/BigAIPage.h"
#include "smartdata/GameHotAnalyse.h"
#include "smartdata/HardwareAnalyse.h"
#include "smartdata/OccupancyAnalyse.h"

#include "BlResources.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QtTest>

// The page's frame: three tabs in order, the online tab first.
class TestBigAIPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initBlResources(); }

    void tabs()
    {
        QWidget window;
        // The window on the stack is the page's parent and deletes it, so no delete is needed.
        auto *page = new BigAIPage(&window);
        QCOMPARE(page->objectName(), QString("BigAIPage"));
        QCOMPARE(page->styleSheet(), QString());
        auto *tabs = page->findChild<QTabWidget *>("tabWidget");
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(0), QString("上座率分析"));
        QCOMPARE(tabs->tabText(1), QString("本地游戏排行"));
        QCOMPARE(tabs->tabText(2), QString("客户机硬件排行"));
        QVERIFY(qobject_cast<OccupancyAnalyse *>(tabs->widget(0)));
        QVERIFY(qobject_cast<GameHotAnalyse *>(tabs->widget(1)));
        QVERIFY(qobject_cast<HardwareAnalyse *>(tabs->widget(2)));
        QCOMPARE(tabs->widget(0)->objectName(), QString("tab_occupany"));
        QCOMPARE(tabs->widget(2)->objectName(), QString("tab_pcmonitor"));
        const QMargins margins = page->layout()->contentsMargins();
        QCOMPARE(margins, QMargins(10, 0, 10, 10));
    }
};

QTEST_MAIN(TestBigAIPage)
#include "tst_bigaipage.moc"
