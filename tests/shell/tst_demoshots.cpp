// The demo's pictures of the pages: every page switched to in order, the hidden
// ad radar page included, one file per page, the first page shown again.
#include "common/TempSettings.h"

#include "connection/ConfigFile.h"
#include "resources/BlResources.h"
#include "shell/DemoShots.h"
#include "shell/MainWindow.h"

#include <QImage>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Drives DemoShots over a real main window and checks what it leaves behind: the finished signal,
// the saved file list, the page changes and the pictures on disk. initTestCase() puts the settings
// in a temporary folder before any window exists, and makeWindow() then gives the tests that need
// one a shown window of their own. The failure test uses a bare widget instead. Runs end through
// the event loop, so each test waits on a signal spy before it looks at the results.
class TestDemoShots : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void everyPageInOrder();
    void missingButtonFails();
    void environment();

private:
    std::unique_ptr<MainWindow> makeWindow();

    std::unique_ptr<TempSettings> m_settings;
};

void TestDemoShots::initTestCase()
{
    initBlResources();
    m_settings = std::make_unique<TempSettings>();
    QVERIFY(m_settings->isValid());
    // No console here: the window's heartbeat finds no address to dial.
    QVERIFY(WriteConfigString(ConfigKey::ServerIp, QStringLiteral("none")));
}

std::unique_ptr<MainWindow> TestDemoShots::makeWindow()
{
    MainWindowServices services;
    // An ending that does nothing keeps a confirmed exit from taking the test process with it.
    services.endProcess = [](int) {};
    auto window = std::make_unique<MainWindow>(nullptr, services);
    window->show();
    return window;
}

void TestDemoShots::everyPageInOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto window = makeWindow();
    auto *stack = window->findChild<QStackedWidget *>(QStringLiteral("userWidget"));
    QVERIFY(stack);
    // Attached once the window is built and before the run starts, so it records only the page
    // changes the run makes.
    QSignalSpy shown(stack, &QStackedWidget::currentChanged);

    DemoShots shots(window.get(), dir.path(), 0, 0);
    QSignalSpy finished(&shots, &DemoShots::finished);
    shots.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.first().at(0).toBool(), true);

    const QStringList names = {"gamedownload", "smartdata", "adradar", "pcmonitor"};
    QStringList expected;
    for (const QString &name : names)
        expected << dir.filePath(QStringLiteral("demo-%1.png").arg(name));
    QCOMPARE(shots.savedFiles(), expected);

    // Pages 1, 2 (hidden button) and 3 in turn, then back to the first one.
    QList<int> order;
    for (const QList<QVariant> &args : qAsConst(shown))
        order << args.at(0).toInt();
    // currentChanged comes only with a real change. Page 0 is already current at the start, so its
    // picture adds no entry, and the 0 at the end is the return.
    QCOMPARE(order, (QList<int>{1, 2, 3, 0}));
    QVERIFY(!window->findChild<QWidget *>(QStringLiteral("tool_advertiseWidget"))->isVisible());

    // Each file is the whole window showing a page of its own.
    QList<QImage> images;
    for (const QString &file : qAsConst(expected)) {
        QImage image(file);
        QVERIFY2(!image.isNull(), qPrintable(file));
        // A grabbed image counts device pixels: at a ratio of 2 a window of 1100x700 gives
        // 2200x1400.
        QCOMPARE(image.size(), window->size() * window->devicePixelRatio());
        // Comparing with every earlier image catches a picture taken before the page had switched.
        for (const QImage &earlier : qAsConst(images))
            QVERIFY2(image != earlier, qPrintable(file));
        images << image;
    }
}

void TestDemoShots::missingButtonFails()
{
    QTemporaryDir dir;
    QWidget window;
    DemoShots shots(&window, dir.path(), 0, 0);
    QSignalSpy finished(&shots, &DemoShots::finished);
    shots.start();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    // The bare widget has no tool buttons, so the run fails at the first one it looks for, names
    // it in the message and saves nothing.
    QVERIFY(finished.first().at(1).toString().contains(QStringLiteral("tool_srcdownBtn")));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void TestDemoShots::environment()
{
    auto window = makeWindow();
    qunsetenv("BL_DEMO_SHOTS");
    QVERIFY(DemoShots::startFromEnvironment(window.get()) == nullptr);

    QTemporaryDir dir;
    qputenv("BL_DEMO_SHOTS", dir.path().toUtf8());
    qputenv("BL_DEMO_SHOTS_DELAY_MS", "0");
    DemoShots *shots = DemoShots::startFromEnvironment(window.get());
    qunsetenv("BL_DEMO_SHOTS");
    qunsetenv("BL_DEMO_SHOTS_DELAY_MS");
    QVERIFY(shots);
    QCOMPARE(shots->parent(), window.get());
    // The spy comes after the start, which works because the run reports its end later, from the
    // event loop.
    QSignalSpy finished(shots, &DemoShots::finished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), DemoShots::pages().size());
}

QTEST_MAIN(TestDemoShots)
#include "tst_demoshots.moc"
