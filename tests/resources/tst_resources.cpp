/*
 * Checks the picture resources built into the program: that each listed file is there, decodes,
 * has its expected size and is stored as intended. The tables kImages and kIcons are the shared
 * reference; they feed the row-by-row tests and also the comparison with the whole bundle, so a
 * picture added to or dropped from the bundle needs the same change here. Qt Test calls
 * initTestCase() first, which sets the bundle up for the ":/" lookups that follow, and then runs
 * each slot once per row of its "_data" partner. The hand-written main() creates a GUI application
 * because icons need one.
 */
#include "BlResources.h"

#include <algorithm>

#include <QDirIterator>
#include <QGuiApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QResource>
#include <QSet>
#include <QtTest>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with this macro.
#define BL_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature instead. The inner #if stays nested because a compiler
// without __has_feature could not parse the call, even behind a defined() test on the same line.
#define BL_LSAN 1
#endif
#endif
#ifndef BL_LSAN
// From here on the macro is 0 or 1, so the later uses can test its value and not whether it is
// defined.
#define BL_LSAN 0
#endif
#if BL_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// One expected picture: its resource path, the format name that QImageReader reports for it and
// its size in pixels. The path also serves as the row name, so it has to stay within Latin-1.
struct Entry {
    const char *path;
    const char *format;
    int width;
    int height;
};

// Every file of the bundle with the size the windows draw it at. The icons
// are checked apart (several sizes in one file).
const Entry kImages[] = {
    {":/window/images/window/messagebox.png", "png", 30, 30},
    {":/window/images/window/hint.png", "png", 285, 292},
    {":/window/images/window/bg-login.png", "png", 682, 302},
    {":/window/images/window/uncheckedBox.png", "png", 14, 14},
    {":/window/images/window/checkedBox.png", "png", 14, 14},
    {":/window/images/window/closeBtn-login.png", "png", 12, 12},
    {":/window/images/window/about_back.png", "png", 628, 84},
    {":/window/images/window/exception-tip.png", "png", 30, 30},
    {":/window/images/window/icon0.png", "png", 35, 27},
    {":/window/images/window/normal-tip.png", "png", 30, 30},
    {":/window/images/window/about.png", "png", 16, 16},
    {":/window/images/window/rh_close.png", "png", 30, 30},
    {":/window/images/window/rh_close_hot.png", "png", 30, 30},
    {":/window/images/window/button.png", "png", 100, 20},
    {":/window/images/window/okBtn-login.png", "png", 150, 24},
    {":/title/images/title/max.png", "png", 16, 16},
    {":/title/images/title/min.png", "png", 16, 16},
    {":/title/images/title/license.png", "png", 16, 16},
    {":/title/images/title/logo.png", "png", 120, 24},
    {":/title/images/title/close.png", "png", 16, 16},
    {":/title/images/title/listBtn.png", "png", 16, 16},
    {":/toolBar/images/toolBar/background-hot.png", "png", 120, 90},
    {":/toolBar/images/toolBar/AIData.png", "png", 50, 50},
    {":/toolBar/images/toolBar/adradar.png", "png", 50, 50},
    {":/toolBar/images/toolBar/pcwatch.png", "png", 50, 50},
    {":/toolBar/images/toolBar/gamedown.png", "png", 50, 50},
    {":/AI/images/AI/button-pressed.png", "png", 474, 40},
    {":/AI/images/AI/button-normal.png", "png", 474, 40},
    {":/AI/images/AI/backBtn.png", "png", 120, 30},
    {":/AI/images/AI/null.png", "png", 497, 290},
    {":/AI/images/AI/clq-1.png", "png", 497, 290},
    {":/AI/images/AI/clq-2.png", "png", 497, 290},
    {":/AI/images/AI/clq-3.png", "png", 497, 290},
    {":/AI/images/AI/xk-1.png", "png", 497, 290},
    {":/AI/images/AI/xk-2.png", "png", 497, 290},
    {":/AI/images/AI/xk-3.png", "png", 497, 290},
    {":/PcMoni/images/PcMoni/pc-irr.png", "png", 62, 79},
    {":/PcMoni/images/PcMoni/left-tip.png", "png", 164, 108},
    {":/PcMoni/images/PcMoni/right-tip.png", "png", 164, 108},
    {":/PcMoni/images/PcMoni/pc_online.png", "png", 58, 50},
    {":/PcMoni/images/PcMoni/pc_offline.png", "png", 58, 50},
    {":/PcMoni/images/PcMoni/pc_wrong.png", "png", 58, 50},
    {":/PcMoni/images/PcMoni/pc-problem.png", "png", 58, 50},
    {":/adradar/images/adradar/backBtn.png", "png", 100, 30},
    {":/adradar/images/adradar/window_ad.png", "png", 150, 150},
    {":/adradar/images/adradar/haijacking_ad.png", "png", 150, 150},
    {":/adradar/images/adradar/desktop_ad.png", "png", 150, 150},
    {":/Res/scroll_up.png", "png", 12, 15},
    {":/Res/scroll_down.png", "png", 12, 15},
    {":/Downing/images/downing/disk.png", "png", 38, 36},
    {":/Downing/images/downing/downedOk.png", "png", 12, 12},
    {":/Downing/images/downing/mid-progress.png", "png", 10, 20},
    {":/Downing/images/downing/left-progress.png", "png", 10, 20},
    {":/Downing/images/downing/right-progress.png", "png", 10, 20},
    {":/Downing/images/downing/panlabel.png", "png", 30, 40},
    {":/Downing/images/downing/back.png", "png", 100, 20},
    {":/Downing/images/downing/searchBtn.png", "png", 80, 32},
    {":/Downing/images/downing/button.png", "png", 100, 20},
    {":/doc/images/doc/wait.gif", "gif", 55, 55},
    // The game-download page's own (resources/gen_gamedownload.py).
    {":/doc/images/doc/search-on.png", "png", 24, 24},
    {":/doc/images/doc/start-on.png", "png", 16, 16},
    {":/doc/images/doc/cancel-on.png", "png", 16, 16},
    {":/doc/images/doc/question.png", "png", 16, 16},
    {":/Downing/images/downing/setting.png", "png", 38, 36},
};

// Two paths to the same icon; storage() checks that both hold equal bytes.
const char *const kIcons[] = {":/blassistant.ico", ":/window/blassistant.ico"};

// Stops at the first pixel whose alpha is above 0. A picture without an alpha channel becomes
// opaque in the conversion and so passes, while an empty image gives false.
bool hasVisiblePixel(const QImage &image)
{
    // The cast below needs 32 bits per pixel. In a palette picture a line holds indexes, which
    // would otherwise be read as colours.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) > 0)
                return true;
        }
    }
    return false;
}

// Every file under ":/" except those that the Qt libraries register themselves.
QSet<QString> bundleFiles()
{
    // Qt's own libraries add files to the same ":/" tree, and these would show up as unexpected.
    // The closing slash limits each prefix to that one top folder.
    const QStringList qtOwn = {QStringLiteral(":/qt-project.org/"), QStringLiteral(":/qpdf/"),
                               QStringLiteral(":/qgradient/")};
    QSet<QString> files;
    // Walks the tree recursively but yields files only, so folder names never enter the set that
    // is compared with the tables.
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (std::none_of(qtOwn.begin(), qtOwn.end(),
                         [&path](const QString &prefix) { return path.startsWith(prefix); }))
            files.insert(path);
    }
    return files;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void image_data();
    void image();
    void icon_data();
    void icon();
    void busyAnimation();
    void bundleHoldsExactlyTheListedFiles();
    void storage_data();
    void storage();
    void tipPicturesAreShaped_data();
    void tipPicturesAreShaped();
    void absentPath_data();
    void absentPath();
};

void TestResources::initTestCase()
{
    // Done once for the whole class. Nothing is checked here: if the second call did harm, the
    // lookups in the later tests would fail.
    initBlResources();
    initBlResources(); // a second call must not disturb the first
}

void TestResources::image_data()
{
    // Column names and types have to match the QFETCH lines in image(), since Qt Test compares
    // them only at run time.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    for (const Entry &e : kImages)
        QTest::newRow(e.path) << QString::fromLatin1(e.path) << QByteArray(e.format)
                              << QSize(e.width, e.height);
}

void TestResources::image()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);

    // Tested first so that a missing file is reported as such and not as a wrong format with an
    // empty name.
    QVERIFY2(QFile::exists(path), qPrintable(path + " is missing from the bundle"));
    QImageReader reader(path);
    // Asked before read() moves the device past the header.
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(path + ": " + reader.errorString()));
    // For the gif row this is the size of the first frame, as read() returns one frame per call.
    QCOMPARE(image.size(), size);
    QVERIFY2(hasVisiblePixel(image), qPrintable(path + " is fully transparent"));
}

void TestResources::icon_data()
{
    QTest::addColumn<QString>("path");
    for (const char *path : kIcons)
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestResources::icon()
{
    QFETCH(QString, path);

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("ico"));
    // One image for each side in the loop below: 16, 32, 48 and 256. A fifth size in the file
    // fails here even though the loop would pass.
    QCOMPARE(reader.imageCount(), 4);

    const QIcon icon(path);
    // A QIcon given a file name can be non-null without any usable picture, so the sizes below
    // carry the real proof.
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (int side : {16, 32, 48, 256})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(QString::number(side)));
    // QIcon does not enlarge, so exactly 32 by 32 comes back only because the file holds a picture
    // at least that large.
    QCOMPARE(icon.pixmap(QSize(32, 32)).size(), QSize(32, 32));
}

void TestResources::busyAnimation()
{
    // The movie is never started; the test steps through the frames by hand and so needs no timer
    // or event loop.
    QMovie movie(QStringLiteral(":/doc/images/doc/wait.gif"));
    QVERIFY(movie.isValid());
    // frameCount() is 0 when the count is unknown, so this rejects both that case and a still
    // picture.
    QVERIFY(movie.frameCount() > 1);
    QVERIFY(movie.jumpToFrame(0));
    QCOMPARE(movie.currentImage().size(), QSize(55, 55));
    QVERIFY(movie.jumpToFrame(1));
    QCOMPARE(movie.currentImage().size(), QSize(55, 55));
}

void TestResources::bundleHoldsExactlyTheListedFiles()
{
    QSet<QString> expected;
    for (const Entry &e : kImages)
        expected.insert(QString::fromLatin1(e.path));
    for (const char *path : kIcons)
        expected.insert(QString::fromLatin1(path));
    // 64 pictures and 2 icons. A path listed twice collapses in the set and gives 65, so this also
    // catches duplicate rows.
    QCOMPARE(expected.size(), 66);

    const QSet<QString> found = bundleFiles();
    // The differences are printed in both directions before the comparison, because a failed
    // QCOMPARE of two sets does not name the paths that differ. The warnings alone fail nothing.
    for (const QString &path : found - expected)
        qWarning("unexpected in the bundle: %s", qPrintable(path));
    for (const QString &path : expected - found)
        qWarning("missing from the bundle: %s", qPrintable(path));
    QCOMPARE(found, expected);
}

void TestResources::storage_data()
{
    QTest::addColumn<QString>("path");
    // Carried as an int, which needs no meta-type registration as the enum would.
    QTest::addColumn<int>("compression");
    QTest::newRow("icon") << ":/blassistant.ico" << int(QResource::ZlibCompression);
    QTest::newRow("icon copy") << ":/window/blassistant.ico" << int(QResource::ZlibCompression);
    QTest::newRow("png") << ":/window/images/window/hint.png" << int(QResource::NoCompression);
    QTest::newRow("gif") << ":/doc/images/doc/wait.gif" << int(QResource::NoCompression);
}

void TestResources::storage()
{
    QFETCH(QString, path);
    QFETCH(int, compression);

    const QResource resource(path);
    QVERIFY(resource.isValid());
    QCOMPARE(int(resource.compressionAlgorithm()), compression);
    if (path.endsWith(QLatin1String(".ico"))) {
        // The row for this path compares the icon with itself; the copy's row is the one that can
        // fail. Uncompressed data is compared so that the result depends on the content and not on
        // how it is packed.
        const QResource root(QStringLiteral(":/blassistant.ico"));
        QCOMPARE(resource.uncompressedData(), root.uncompressedData());
    }
}

void TestResources::tipPicturesAreShaped_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QPoint>("tailSide"); // a point outside the bubble on the side away from the tail
    // Both points lie at half the height of 108, on the left edge (x = 0) and on the right edge (x
    // = 163) of a picture 164 pixels wide.
    QTest::newRow("left-tip") << ":/PcMoni/images/PcMoni/left-tip.png" << QPoint(0, 54);
    QTest::newRow("right-tip") << ":/PcMoni/images/PcMoni/right-tip.png" << QPoint(163, 54);
}

// The pop-up masks itself to these pictures, so they need a clear outline.
void TestResources::tipPicturesAreShaped()
{
    QFETCH(QString, path);
    QFETCH(QPoint, tailSide);

    const QImage image(path);
    QVERIFY(!image.isNull());
    // The fixed coordinates rely on the size of 164 by 108 that image() checks for both pictures.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(163, 107)), 0);
    // The third corner depends on the row: top right for left-tip, bottom left for right-tip.
    QCOMPARE(qAlpha(tailSide.x() == 0 ? image.pixel(163, 0) : image.pixel(0, 107)), 0);
    QCOMPARE(qAlpha(image.pixel(tailSide)), 0);
    // A point inside the bubble must be fully opaque; without this check a wholly transparent
    // picture would pass.
    QCOMPARE(qAlpha(image.pixel(82, 90)), 255);
}

void TestResources::absentPath_data()
{
    QTest::addColumn<QString>("path");
    // Paths that must not resolve, so a file added under one of them fails here as well as in the
    // full comparison.
    for (const char *path : {":/lang/images/lang/widgets.qm", ":/vconsole.ico", ":/images/rh_close.png",
                             ":/title/images/title/restore.png"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestResources::absentPath()
{
    QFETCH(QString, path);
    QVERIFY(!QFile::exists(path));
    QVERIFY(QImage(path).isNull());
    // isNull() would not do here, since an icon may be non-null for a file that does not exist.
    QVERIFY(QIcon(path).availableSizes().isEmpty());
}

int main(int argc, char **argv)
{
    // Qt 5.15's offscreen platform never frees the screen it creates with the
    // application; keep those allocations out of the leak report.
#if BL_LSAN
    __lsan_disable();
#endif
    QGuiApplication app(argc, argv);
#if BL_LSAN
    // Has to pair with the disable call above; otherwise leaks made by the tests themselves would
    // go unreported too.
    __lsan_enable();
#endif
    // Created after the application and therefore destroyed before it.
    TestResources test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resources.moc"
