/*
 * Compares jsonlists::read, which hands a reply's lists to a Reading entry by entry, with
 * webjson::read, which parses the same bytes whole. Recording collects the frame and the entries
 * and puts them together again as one document, and compare() holds the verdict and that document
 * against the whole reading. The whole reading is the measure throughout, so the rows state no
 * expected result of their own. Fixed bodies cover the known edge cases, and randomly edited ones
 * look for the rest.
 */
#include "smartdata/JsonLists.h"
#include "smartdata/WebJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Keeps everything it is given.
class Recording : public jsonlists::Reading
{
public:
    void frame(const QJsonDocument &frame) override
    {
        m_frame = frame;
        // A new frame starts a new reply: entries kept from before it are dropped, so the frame
        // has to come before its own entries.
        m_lists.clear();
    }
    bool entry(int list, const QJsonValue &value) override
    {
        // The first entry creates the list's array. A list without entries never gets one here,
        // and document() allows for that.
        m_lists[list].append(value);
        return true;
    }
    // The frame with each list's entries back in their place.
    QJsonDocument document() const
    {
        // A reply that is no object, such as a top-level array, has no members to refill and is
        // returned as the frame gave it.
        if (!m_frame.isObject())
            return m_frame;
        QJsonObject object = m_frame.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // In the frame a list's place is held by a value from which listOf gets the list's
            // number; for other members the number is negative and the value stays. A number
            // without entries yields an empty array, so {"a":[]} comes back whole.
            const int list = jsonlists::listOf(it.value());
            if (list >= 0)
                it.value() = m_lists.value(list);
        }
        return QJsonDocument(object);
    }

private:
    QJsonDocument m_frame;
    QMap<int, QJsonArray> m_lists;
};

// What reading the reply whole gives: the document, null when it is no JSON.
QJsonDocument whole(const QByteArray &body)
{
    // A null document stands for a refused reply. An empty object or array is not null, so {}
    // still counts as read.
    QJsonParseError error;
    const QJsonDocument document = webjson::read(body, &error);
    return error.error == QJsonParseError::NoError ? document : QJsonDocument();
}

// JSON written with ' for ".
QByteArray json(const char *text)
{
    // Takes the text up to its first NUL and turns every single quote, so bodies with a NUL are
    // built as QByteArray with an explicit length instead.
    return QByteArray(text).replace('\'', '"');
}

// The object counts as the first level: nested(3) gives {"a":[[]]}, one object and two arrays.
QByteArray nested(int depth)
{
    return "{\"a\":" + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + '}';
}

} // namespace

// Lists read a run at a time against the same reply read whole: the same
// verdict and, for JSON, the same document, for any run length.
class TestJsonLists : public QObject
{
    Q_OBJECT

private:
    // Empty when both readings agree, else what differs.
    static QString compare(const QByteArray &body, int runBytes)
    {
        Recording recording;
        const bool read = jsonlists::read(body, recording, runBytes);
        const QJsonDocument expected = whole(body);
        // The verdicts are compared first. When both readings refuse the body the result is empty,
        // and whatever was recorded before the refusal does not matter.
        if (read != !expected.isNull())
            return QString("read %1, whole %2").arg(read).arg(!expected.isNull());
        if (read && recording.document() != expected)
            return QString("got %1, whole %2")
                .arg(QString(recording.document().toJson(QJsonDocument::Compact)),
                     QString(expected.toJson(QJsonDocument::Compact)));
        return QString();
    }

private slots:
    void sameAsWhole_data()
    {
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("lists and values")
            << json("{'a':[1,{'b':[2,3]},[4,[5]],'x]','y,'],'c':{'d':[6]},'e':7}");
        QTest::newRow("blanks everywhere") << QByteArray(" \r\n{ \"a\" :\t[ 1 , 2 ] , \"b\" : [ ] }\n");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("empty object, blanks") << QByteArray(" { } ");
        QTest::newRow("empty list") << json("{'a':[]}");
        QTest::newRow("blank list") << json("{'a':[ ]}");
        QTest::newRow("top-level array") << QByteArray("[1,[2,3]]");
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"a\":[1,2]}");
        QTest::newRow("mark after a blank") << QByteArray(" \xEF\xBB\xBF{\"a\":[1,2]}");
        QTest::newRow("duplicate list: the last wins") << json("{'a':[1],'b':0,'a':[2,3]}");
        QTest::newRow("list, then no list") << json("{'a':[1],'a':2}");
        // As JSON the list holds the strings "\"]" and ",\\" and the object {"]":"["}. Brackets,
        // commas and escaped quotes inside strings must not end an entry or the list.
        QTest::newRow("escaped quotes and brackets") << json("{'a':['\\']',',\\\\',{']':'['}],'b\\'':[1]}");
        QTest::newRow("escaped key") << json("{'\\u0061':[1,2]}");
        QTest::newRow("list as text") << json("{'a':'[1,2]'}");
        QTest::newRow("what Qt lets pass") << QByteArray("{\"a\":[1.,\"\x01\"]}");
        // Qt's parser is laxer than the JSON standard: a number ending in its point and a raw
        // control character in a string are the cases tried here.
        QTest::newRow("cut at the NUL") << QByteArray("{\"a\":[1,2]}\0garbage", 19);
        // The length 19 counts 11 bytes of JSON, the NUL and 7 bytes behind it; without it the
        // literal would end at the NUL.
        QTest::newRow("NUL in a list") << QByteArray("{\"a\":[1,\0 2]}", 13);
        // The byte ff occurs nowhere in UTF-8, and e2 82 is a three-byte character that lacks its
        // last byte.
        QTest::newRow("no UTF-8 in a list") << QByteArray("{\"a\":[\"\xff\",\"\xe2\x82\"]}");
        QTest::newRow("no UTF-8 in a key") << QByteArray("{\"\xff\":[1]}");
        QTest::newRow("no UTF-8 outside strings") << QByteArray("{\"a\":[1,\xff]}");
        QTest::newRow("trailing comma") << json("{'a':[1,]}");
        QTest::newRow("leading comma") << json("{'a':[,1]}");
        QTest::newRow("two commas") << json("{'a':[1,,2]}");
        QTest::newRow("only a comma") << json("{'a':[,]}");
        QTest::newRow("no comma") << json("{'a':[1 2]}");
        QTest::newRow("garbage after a list") << json("{'a':[1] x}");
        QTest::newRow("list closed by a brace") << json("{'a':[1}}");
        QTest::newRow("brackets crossed") << json("{'a':[{]}]}");
        QTest::newRow("list not closed") << json("{'a':[1");
        QTest::newRow("object not closed") << json("{'a':[1]");
        QTest::newRow("two closing brackets") << json("{'a':[1]]}");
        QTest::newRow("garbage after the object") << QByteArray("{\"a\":[1]}\x0c");
        QTest::newRow("trailing member comma") << json("{'a':[1],}");
        QTest::newRow("no colon") << json("{'a' [1]}");
        QTest::newRow("key without quotes") << QByteArray("{a:[1]}");
        QTest::newRow("key not closed") << QByteArray("{\"a:[1]}");
        QTest::newRow("string not closed in a list") << json("{'a':['x]}");
        QTest::newRow("escape at the end") << QByteArray("{\"a\":[\"\\");
        QTest::newRow("only a brace") << QByteArray("{");
        QTest::newRow("empty") << QByteArray();
        // QJsonDocument stops at 1024 levels. The pair sits on both sides of that limit, which
        // reading a list piece by piece has to keep as well.
        QTest::newRow("nested as deep as Qt allows") << nested(1024);
        QTest::newRow("nested one deeper") << nested(1025);
        QJsonArray entries;
        // Every third entry is an array, beginning with [0,"0"], and the others are objects such
        // as {"sort":1}. toJson() indents by default, so blanks and line breaks stand between
        // them.
        for (int i = 0; i < 20000; ++i)
            entries.append(i % 3 ? QJsonValue(QJsonObject{{"sort", i}})
                                 : QJsonValue(QJsonArray{i, QString::number(i)}));
        QTest::newRow("20 000 entries")
            << QJsonDocument(QJsonObject{{"a", entries}, {"b", entries}}).toJson();
    }

    void sameAsWhole()
    {
        QFETCH(QByteArray, body);
        // The result must not depend on where a run ends. The tiny lengths put run ends into even
        // the short bodies; the last is the library's own constant.
        for (int runBytes : {1, 5, 64, jsonlists::kRunBytes}) {
            const QString difference = compare(body, runBytes);
            QVERIFY2(difference.isEmpty(),
                     qPrintable(QString("runs of %1: %2").arg(runBytes).arg(difference)));
        }
    }

    // Replies broken at random places (a fixed seed: every run the same).
    void brokenRepliesSameAsWhole()
    {
        // The seeds hold brackets, commas and an escaped quote inside strings, nested lists and an
        // empty one, so that a small edit can change what those characters mean.
        const QList<QByteArray> seeds = {
            json("{'is_cpu':true,'cpuInfo':{'sort':2},"
                 "'cpuRanks':[{'brand':'Intel','sort':1},{'sort':2,'v':['a,]']}],"
                 "'gpuRanks':[[1,{'x':[]}],'\\'',3.5,null]}"),
            json("{'a':[1,2],'b':{'c':[3]},'d':[]}"),
        };
        static const char kBytes[] = "[]{},:\" \\\n0a\xff\xe2";
        QRandomGenerator random(20211201);
        int agreedValid = 0;
        for (int round = 0; round < 20000; ++round) {
            QByteArray body = seeds[random.bounded(seeds.size())];
            const int edits = 1 + random.bounded(3);
            for (int e = 0; e < edits; ++e) {
                // The position may equal the size: an insertion then appends, and a removal leaves
                // the body unchanged.
                const int at = random.bounded(body.size() + 1);
                switch (random.bounded(3)) {
                case 0:
                    body.remove(at, 1);
                    break;
                case 1:
                    // sizeof counts the literal's closing NUL; the -1 keeps it from being picked.
                    body.insert(at, kBytes[random.bounded(int(sizeof(kBytes)) - 1)]);
                    break;
                default:
                    // Repeats a piece of 1 to 8 bytes from elsewhere in the body, cut short at its
                    // end. This produces doubled members and brackets that single bytes rarely
                    // would.
                    body.insert(at, body.mid(random.bounded(body.size() + 1), 1 + random.bounded(8)));
                    break;
                }
            }
            const int runBytes = QVector<int>{1, 3, 16, jsonlists::kRunBytes}[random.bounded(4)];
            const QString difference = compare(body, runBytes);
            // The body is reported in hex, since it may hold control characters or bytes that are
            // no UTF-8.
            QVERIFY2(
                difference.isEmpty(),
                qPrintable(
                    QString("%1 (runs of %2): %3").arg(QString(body.toHex())).arg(runBytes).arg(difference)));
            // Counted after the comparison has passed, so these are rounds in which both readings
            // accepted the reply and their documents were equal.
            if (!whole(body).isNull())
                ++agreedValid;
        }
        // Enough of the broken replies were still JSON for the documents to be compared.
        QVERIFY2(agreedValid > 1000, qPrintable(QString::number(agreedValid)));
    }
};

QTEST_GUILESS_MAIN(TestJsonLists)
#include "tst_jsonlists.moc"
