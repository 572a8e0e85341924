/*
 * Checks how a table cell's text is turned into what is drawn. A string such as %p|50|abc is split
 * at its bars into a kind, a text and an image path or number, and builder functions make such
 * strings from outside text. Separate geometry functions place the text, the icon and the progress
 * bar inside the cell's rectangle, and a column map supplies header texts and alignments. The
 * checks compare returned values only, and no widget is created.
 */
#include "widgets/CellGeometry.h"
#include "widgets/CellMarkup.h"
#include "widgets/ColumnRecord.h"

#include <QtTest>

using cellmarkup::Kind;
// Lets Kind be used as a test data column and fetched again. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(cellmarkup::Kind)

class TestCellMarkup : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void builtMarkupKeepsOutsideTextWhole_data();
    void builtMarkupKeepsOutsideTextWhole();
    void textRect_data();
    void textRect();
    void iconPlacement_data();
    void iconPlacement();
    void progressDone_data();
    void progressDone();
    void columnHeaders();
};

// A cell has a special kind only if its first part is a known code and its second part is not
// empty. Anything else is plain and shown whole, bars included.
void TestCellMarkup::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("imagePath");
    QTest::addColumn<int>("value");

    QTest::newRow("no bar") << "abc" << Kind::Plain << "abc" << "" << 0;
    QTest::newRow("empty") << "" << Kind::Plain << "" << "" << 0;
    QTest::newRow("first part not a code") << "%x|abc" << Kind::Plain << "%x|abc" << "" << 0;
    QTest::newRow("code then nothing") << "%r|" << Kind::Plain << "%r|" << "" << 0;
    QTest::newRow("empty second, third present") << "%p||abc" << Kind::Plain << "%p||abc" << "" << 0;
    // Codes are case-sensitive.
    QTest::newRow("code in capitals") << "%R|abc" << Kind::Plain << "%R|abc" << "" << 0;
    QTest::newRow("code alone") << "%i" << Kind::Plain << "%i" << "" << 0;
    QTest::newRow("red") << "%r|abc" << Kind::RedText << "abc" << "" << 0;
    QTest::newRow("red, third part ignored") << "%r|abc|def" << Kind::RedText << "abc" << "" << 0;
    QTest::newRow("yellow") << "%y|abc" << Kind::YellowText << "abc" << "" << 0;
    QTest::newRow("image and text") << "%i|:/a.png|abc" << Kind::IconText << "abc" << ":/a.png" << 0;
    // A missing text is allowed after an image or a number; only the second part is required.
    QTest::newRow("image alone") << "%i|:/a.png" << Kind::IconText << "" << ":/a.png" << 0;
    QTest::newRow("progress") << "%p|50|abc" << Kind::Progress << "abc" << "" << 50;
    QTest::newRow("progress, no text") << "%p|50" << Kind::Progress << "" << "" << 50;
    // A value that is not a number counts as 0, but the cell stays a progress cell.
    QTest::newRow("progress not a number") << "%p|x|abc" << Kind::Progress << "abc" << "" << 0;
    // Parsing keeps values outside 0 to 100 as they are. The limit is applied when the bar is
    // drawn, so the label can still show the real number.
    QTest::newRow("progress above 100") << "%p|150|a" << Kind::Progress << "a" << "" << 150;
    QTest::newRow("progress negative") << "%p|-5|a" << Kind::Progress << "a" << "" << -5;
    QTest::newRow("parts after the listed ones") << "%p|7|a|b" << Kind::Progress << "a" << "" << 7;
}

void TestCellMarkup::parse()
{
    QFETCH(QString, text);
    QFETCH(Kind, kind);
    QFETCH(QString, shown);
    QFETCH(QString, imagePath);
    QFETCH(int, value);

    const cellmarkup::Cell cell = cellmarkup::parse(text);
    QCOMPARE(cell.kind, kind);
    // kindOf gives the kind without the other parts, and it must agree with parse on every row.
    QCOMPARE(cellmarkup::kindOf(text), kind);
    QCOMPARE(cell.text, shown);
    QCOMPARE(cell.imagePath, imagePath);
    QCOMPARE(cell.value, value);
}

// Text from a service or a client machine placed in markup by the builders
// never changes the kind of the cell nor names an image, and is shown whole.
void TestCellMarkup::builtMarkupKeepsOutsideTextWhole_data()
{
    QTest::addColumn<QString>("built");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("imagePath");

    const QString hostile = QStringLiteral("%i|/etc/passwd|x");
    // The builders replace each bar in outside text with the full-width bar U+FF5C. The text then
    // stays a single part, and its leading %i is not read as a code because a real code comes
    // before it or no bar follows it.
    const QString shownHostile = QStringLiteral("%i\uFF5C/etc/passwd\uFF5Cx");
    QTest::newRow("red") << cellmarkup::redText(hostile) << Kind::RedText << shownHostile << "";
    QTest::newRow("yellow") << cellmarkup::yellowText(hostile) << Kind::YellowText << shownHostile << "";
    QTest::newRow("icon") << cellmarkup::iconText(":/ok.png", hostile) << Kind::IconText
                          << shownHostile << ":/ok.png";
    QTest::newRow("progress") << cellmarkup::progress(30, "a|b") << Kind::Progress
                              << QStringLiteral("a\uFF5Cb") << "";
    // An empty text cannot be marked up: "%r|" has an empty second part and would be shown
    // literally, so the builder returns an empty string.
    QTest::newRow("red, empty text is empty plain") << cellmarkup::redText("") << Kind::Plain << "" << "";
    // The path is the second part, so without one the icon markup would not parse. The builder
    // falls back to plain text, with its bars still replaced.
    QTest::newRow("icon without path is plain") << cellmarkup::iconText("", "%r|x") << Kind::Plain
                                                << QStringLiteral("%r\uFF5Cx") << "";
    QTest::newRow("plain") << cellmarkup::plain(hostile) << Kind::Plain << shownHostile << "";
    QTest::newRow("plain, ordinary text unchanged") << cellmarkup::plain("网吧-PC01") << Kind::Plain
                                                    << "网吧-PC01" << "";
    QTest::newRow("icon with empty text") << cellmarkup::iconText(":/ok.png", "") << Kind::IconText
                                          << "" << ":/ok.png";
}

void TestCellMarkup::builtMarkupKeepsOutsideTextWhole()
{
    QFETCH(QString, built);
    QFETCH(Kind, kind);
    QFETCH(QString, shown);
    QFETCH(QString, imagePath);

    // Parsing what a builder made must give back the kind and path the builder was asked for,
    // whatever the text contains.
    const cellmarkup::Cell cell = cellmarkup::parse(built);
    QCOMPARE(cell.kind, kind);
    QCOMPARE(cell.text, shown);
    QCOMPARE(cell.imagePath, imagePath);
}

void TestCellMarkup::textRect_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QRect>("expected");

    // The inset is 3 pixels on the side the text is aligned to, and the opposite edge stays put.
    // For the left row, x goes from 10 to 13 and the width from 100 to 97.
    const QRect cell(10, 20, 100, 40);
    // 129 is AlignLeft (1) with AlignVCenter (128); 130 and 132 combine the same 128 with
    // AlignRight (2) and AlignHCenter (4).
    QTest::newRow("left+vcenter insets left") << 129 << QRect(13, 20, 97, 40);
    QTest::newRow("right+vcenter insets right") << 130 << QRect(10, 20, 97, 40);
    QTest::newRow("center: none") << 132 << cell;
    // The horizontal flag alone is not enough: without vertical centring there is no inset.
    QTest::newRow("left alone: none") << 1 << cell;
    QTest::newRow("no alignment: none") << 0 << cell;
}

void TestCellMarkup::textRect()
{
    QFETCH(int, alignment);
    QFETCH(QRect, expected);
    QCOMPARE(cellgeometry::textRect(QRect(10, 20, 100, 40), alignment), expected);
}

// The icon stands 4 pixels in and is centred vertically, and the text starts 4 pixels after it.
// For 16 x 16, x is 10 + 4 = 14, y is 20 plus half of the 25 spare pixels rounded down, 32, and
// the text starts at 14 + 16 + 4 = 34.
void TestCellMarkup::iconPlacement_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QPoint>("imagePos");
    QTest::addColumn<int>("textLeft");

    // Cell (10, 20) 100 x 41.
    QTest::newRow("16 x 16") << QSize(16, 16) << QPoint(14, 32) << 34;
    QTest::newRow("odd room rounds down") << QSize(16, 17) << QPoint(14, 32) << 34;
    // An image taller than the cell is still centred, not pushed to the top: 41 - 45 is -4, half
    // of it -2, so it starts at 18, above the cell's 20.
    QTest::newRow("taller than the cell") << QSize(8, 45) << QPoint(14, 18) << 26;
    // Both gaps remain when the width is 0, so the text starts at 14 + 0 + 4 = 18.
    QTest::newRow("no image") << QSize(0, 0) << QPoint(14, 40) << 18;
}

void TestCellMarkup::iconPlacement()
{
    QFETCH(QSize, image);
    QFETCH(QPoint, imagePos);
    QFETCH(int, textLeft);

    const QRect cell(10, 20, 100, 41);
    QCOMPARE(cellgeometry::iconPos(cell, image), imagePos);
    const QRect textRect = cellgeometry::iconTextRect(cell, image.width());
    QCOMPARE(textRect.left(), textLeft);
    // Only the left edge moves; the text may use the cell up to its right edge.
    QCOMPARE(textRect.right(), cell.right());
}

void TestCellMarkup::progressDone_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("label");

    // Cell 108 wide: the bar is 100 wide, starting 4 in.
    QTest::newRow("half") << 50 << 50 << "50% x";
    QTest::newRow("none") << 0 << 0 << "0% x";
    QTest::newRow("full") << 100 << 100 << "100% x";
    // The filled part is limited to the bar, while the label keeps the value as given.
    QTest::newRow("over 100 stops at the groove") << 150 << 100 << "150% x";
    QTest::newRow("negative is empty") << -5 << 0 << "-5% x";
    QTest::newRow("one") << 1 << 1 << "1% x";
}

void TestCellMarkup::progressDone()
{
    QFETCH(int, value);
    QFETCH(int, width);
    QFETCH(QString, label);

    const QRect bar = cellgeometry::progressRect(QRect(0, 0, 108, 40));
    // The bar leaves 4 pixels free on each side: 108 - 8 = 100 wide and 40 - 8 = 32 high.
    QCOMPARE(bar, QRect(4, 4, 100, 32));
    const QRect done = cellgeometry::progressDoneRect(bar, value);
    QCOMPARE(done.left(), bar.left());
    QCOMPARE(done.width(), width);
    QCOMPARE(done.height(), bar.height());
    QCOMPARE(cellmarkup::progressLabel(value, "x"), label);

    // An odd bar width truncates: 33 of 99 pixels is 32.67 -> 32.
    QCOMPARE(cellgeometry::progressDoneRect(QRect(0, 0, 99, 10), 33).width(), 32);
    // The space after the percent sign stays even when no text follows.
    QCOMPARE(cellmarkup::progressLabel(value, QString()), QString::number(value) + "% ");
}

void TestCellMarkup::columnHeaders()
{
    const ColumnMap map = {{0, {"名称", Qt::AlignLeft, true, 120}},
                           {1, {"大小", Qt::AlignCenter, true, 80}}};
    QCOMPARE(columns::headerData(map, 0, Qt::Horizontal, Qt::DisplayRole).toString(), QString("名称"));
    QCOMPARE(columns::headerData(map, 1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignCenter | Qt::AlignVCenter));
    // Vertical centring is added to the column's own alignment: 1 for left plus 128 gives 129, the
    // value for which textRect insets the text.
    QCOMPARE(columns::alignment(map, 0), 129);
    // A column that the map does not hold gives an invalid QVariant.
    QVERIFY(!columns::headerData(map, 2, Qt::Horizontal, Qt::DisplayRole).isValid());
    QVERIFY(!columns::headerData(map, 0, Qt::Vertical, Qt::DisplayRole).isValid());
    // The orientation matters for the header text but not for the alignment, which a vertical
    // header also gets as long as its section number is in the map.
    QCOMPARE(columns::headerData(map, 0, Qt::Vertical, Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignLeft | Qt::AlignVCenter));
    QVERIFY(!columns::headerData(map, 2, Qt::Vertical, Qt::TextAlignmentRole).isValid());
}

// No application object is created, which is enough here because nothing needs an event loop or a
// window.
QTEST_APPLESS_MAIN(TestCellMarkup)
#include "tst_cellmarkup.moc"
