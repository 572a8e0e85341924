/*
 * Tests the address fields: how one ipPart corrects its text and when it passes focus to the next,
 * and what ipLine shows in its message box. PartPair puts two parts in an active window so that
 * focus can be followed, and runBox answers the modal box while the call under test is blocked in
 * it. Modes are plain numbers: 0 is an IPv4 part, 2 a MAC part and 1 a part of four characters.
 * The last test types through a whole line with key events.
 */
#include "dormant/ipLine.h"
#include "dormant/ipPart.h"

#include <QtTest>
#include <QAbstractButton>
#include <QHBoxLayout>
#include <QMessageBox>

namespace {

// A part and the part after it in one active window.
struct PartPair
{
    // Owns both parts as their parent, so the two pointers are not deleted by hand.
    QWidget window;
    ipPart *part;
    ipPart *next;

    PartPair(int mode, bool linked)
    {
        auto *layout = new QHBoxLayout(&window);
        part = new ipPart(mode, &window);
        next = new ipPart(mode, &window);
        next->setMaxLength(8);
        layout->addWidget(part);
        layout->addWidget(next);
        if (linked)
            part->setNextPart(next);
        // Markers for a move: after textIpvCheck this text shows up as a selection, and after
        // macModify the cursor has gone from 2 to 0.
        next->setText(QStringLiteral("12"));
        next->setCursorPosition(2);
    }

    // Focus checks mean something only in the active window, so a false return must end the test.
    bool activate()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        // A Tab reason would make the line edit select its text; this one leaves the selection
        // alone.
        part->setFocus(Qt::OtherFocusReason);
        return QApplication::focusWidget() == part;
    }
};

struct BoxSeen
{
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    int buttons = 0;
    bool seen = false;
};

// Reads the modal box that the call opens and presses its OK button.
BoxSeen runBox(const std::function<void()> &call)
{
    BoxSeen seen;
    QTimer poll;
    poll.setInterval(10);
    int rounds = 0;
    // Fires inside the nested event loop of the modal box, so it works while call() is blocked.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            // Copied before the click, since closing may end the life of the box.
            seen = {box->windowTitle(), box->text(), box->textFormat(),
                    int(box->buttons().size()), true};
            box->button(QMessageBox::Ok)->click();
            poll.stop();
        } else if (++rounds > 500) {
            // After about 5 seconds (500 rounds of 10 ms) a modal widget still open is closed so
            // that call() can return; seen stays false and the test fails.
            if (auto *other = QApplication::activeModalWidget())
                other->close();
            poll.stop();
        }
    });
    poll.start();
    call();
    return seen;
}

} // namespace

class TestIpLine : public QObject
{
    Q_OBJECT
private slots:
    void textCheck_data();
    void textCheck();
    void macModify_data();
    void macModify();
    void info_data();
    void info();
    void typingMovesThroughParts();
};

void TestIpLine::textCheck_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("resultCursor"); // -1: not checked
    QTest::addColumn<bool>("movedOn");

    QTest::newRow("ipv4 one character") << 0 << "5" << 1 << true << "5" << -1 << false;
    QTest::newRow("ipv4 leading zero") << 0 << "05" << 2 << true << "5" << -1 << false;
    // Up to 25 a third digit can still fit, as in 250 to 255. From 26 on it would pass 255, so the
    // next row moves on after two digits.
    QTest::newRow("ipv4 25 stays") << 0 << "25" << 2 << true << "25" << -1 << false;
    QTest::newRow("ipv4 26 moves on") << 0 << "26" << 2 << true << "26" << -1 << true;
    QTest::newRow("ipv4 three characters") << 0 << "192" << 3 << true << "192" << -1 << true;
    // The length counts before the zeros go: three characters move on though only 7 is left.
    QTest::newRow("ipv4 three with zeros") << 0 << "007" << 3 << true << "7" << -1 << true;
    QTest::newRow("ipv4 not a number") << 0 << "ab" << 2 << true << "0" << -1 << false;
    QTest::newRow("ipv4 without a next part") << 0 << "192" << 3 << false << "192" << -1 << false;
    QTest::newRow("four chars, three typed") << 1 << "abc" << 3 << true << "abc" << -1 << false;
    QTest::newRow("four chars complete") << 1 << "abcd" << 4 << true << "abcd" << -1 << true;
    // A lone character is padded with F on the other side of the cursor, which stays put: A gives
    // AF with the cursor after it and FA with the cursor before it.
    QTest::newRow("mac cursor after") << 2 << "A" << 1 << true << "AF" << 1 << false;
    QTest::newRow("mac cursor before") << 2 << "A" << 0 << true << "FA" << 0 << false;
    QTest::newRow("mac two characters") << 2 << "AB" << 1 << true << "AB" << 1 << false;
    QTest::newRow("mac empty") << 2 << "" << 0 << true << "" << 0 << false;
}

void TestIpLine::textCheck()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(bool, linked);
    QFETCH(QString, result);
    QFETCH(int, resultCursor);
    QFETCH(bool, movedOn);

    PartPair pair(mode, linked);
    QVERIFY(pair.activate());
    pair.part->setText(text);
    pair.part->setCursorPosition(cursor);

    pair.part->textIpvCheck(text);

    QCOMPARE(pair.part->text(), result);
    if (resultCursor >= 0)
        QCOMPARE(pair.part->cursorPosition(), resultCursor);
    QCOMPARE(QApplication::focusWidget(), movedOn ? pair.next : pair.part);
    // Moving on also selects the whole text of the next part, so typing there replaces it.
    QCOMPARE(pair.next->selectedText(), movedOn ? QStringLiteral("12") : QString());
}

void TestIpLine::macModify_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("resultCursor"); // -1: not checked
    QTest::addColumn<bool>("movedOn");

    // A typed hex digit overwrites the one at the cursor and is put in upper case: FF with a at 0
    // gives AF. Filling the second place moves on. The character not typed over keeps its case, so
    // ff with B gives Bf.
    QTest::newRow("first character") << 2 << "FF" << 0 << "a" << true << "AF" << 1 << false;
    QTest::newRow("second character") << 2 << "AF" << 1 << "3" << true << "A3" << -1 << true;
    QTest::newRow("second, no next part") << 2 << "AF" << 1 << "3" << false << "A3" << -1 << false;
    QTest::newRow("upper case kept") << 2 << "ff" << 0 << "B" << true << "Bf" << 1 << false;
    QTest::newRow("only the first typed character") << 2 << "FF" << 0 << "cz" << true << "CF" << 1
                                                    << false;
    QTest::newRow("cursor at the end") << 2 << "AF" << 2 << "3" << true << "AF" << 2 << false;
    QTest::newRow("not a hex digit") << 2 << "FF" << 0 << "g" << true << "FF" << 0 << false;
    QTest::newRow("nothing typed") << 2 << "FF" << 0 << "" << true << "FF" << 0 << false;
    QTest::newRow("one character") << 2 << "F" << 0 << "a" << true << "F" << 0 << false;
    QTest::newRow("ipv4 part") << 0 << "12" << 0 << "3" << true << "12" << 0 << false;
}

void TestIpLine::macModify()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    QFETCH(bool, linked);
    QFETCH(QString, result);
    QFETCH(int, resultCursor);
    QFETCH(bool, movedOn);

    PartPair pair(mode, linked);
    QVERIFY(pair.activate());
    pair.part->setText(text);
    pair.part->setCursorPosition(cursor);

    pair.part->macModify(typed);

    QCOMPARE(pair.part->text(), result);
    if (resultCursor >= 0)
        QCOMPARE(pair.part->cursorPosition(), resultCursor);
    QCOMPARE(QApplication::focusWidget(), movedOn ? pair.next : pair.part);
    // Unlike the text check, this move puts the next part's cursor at 0, ready to overwrite its
    // first character.
    QCOMPARE(pair.next->cursorPosition(), movedOn ? 0 : 2);
}

void TestIpLine::info_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QString>("text");

    QTest::newRow("ipv4 empty") << 0 << QStringList{"", "", "", ""} << "ip is empty";
    // A first part of 0 is answered with a message in place of the address, though the other parts
    // are filled.
    QTest::newRow("ipv4 leading 0") << 0 << QStringList{"0", "1", "2", "3"}
                                       << " the first part of the ipaddress\n can not be 0";
    QTest::newRow("ipv4 address") << 0 << QStringList{"127", "9", "3", "20"} << "127.9.3.20";
    QTest::newRow("ipv4 partly filled") << 0 << QStringList{"10", "", "", "1"} << "10...1";
    QTest::newRow("ipv4 markup stays text") << 0 << QStringList{"<b>", "1", "2", "3"} << "<b>.1.2.3";
    QTest::newRow("mac address") << 2 << QStringList{"AA", "BB", "CC", "DD", "EE", "0F"}
                                 << "AA:BB:CC:DD:EE:0F";
    QTest::newRow("mac empty") << 2 << QStringList{"", "", "", "", "", ""} << ":::::";
    QTest::newRow("other mode") << 1 << QStringList{} << "";
}

void TestIpLine::info()
{
    QFETCH(int, mode);
    QFETCH(QStringList, parts);
    QFETCH(QString, text);

    ipLine line(mode);
    // Mode 1 takes the ipParts branch, but its row lists no parts, so the loop does not index the
    // list.
    const QVector<ipPart *> edits = mode == 2 ? line.macParts() : line.ipParts();
    for (int i = 0; i < parts.size(); ++i)
        edits.at(i)->setText(parts.at(i));
    line.show();

    const BoxSeen seen = runBox([&line] { line.disPlayInfor(); });

    QVERIFY(seen.seen);
    QCOMPARE(seen.title, QStringLiteral("information"));
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.buttons, 1);
}

void TestIpLine::typingMovesThroughParts()
{
    ipLine line(ipLine::Ipv4);
    line.show();
    QApplication::setActiveWindow(&line);
    QVERIFY(QTest::qWaitForWindowActive(&line));
    line.ipParts().first()->setFocus();

    // Each chunk goes to the part that has focus at that moment, so a missing move shows up as
    // wrong text. 19, 16 and 10 are below 26 and wait for a third digit, which then moves on; 27
    // ends in the last part, where focus stays.
    for (const char *chunk : {"192", "168", "100", "27"}) {
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClicks(target, QString::fromLatin1(chunk));
    }

    QStringList texts;
    for (const ipPart *part : line.ipParts())
        texts << part->text();
    // The extra parentheses keep the commas in the braces from splitting the macro arguments.
    QCOMPARE(texts, (QStringList{"192", "168", "100", "27"}));
    QCOMPARE(QApplication::focusWidget(), line.ipParts().last());
}

QTEST_MAIN(TestIpLine)
#include "tst_ipline.moc"
