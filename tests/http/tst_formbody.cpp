/*
 * Checks the bytes FormBody::encode makes from a list of name and value pairs, first against fixed
 * strings, then by reading them back with QUrlQuery.
 */
#include "FormBody.h"

#include <QTest>
#include <QUrlQuery>

using Fields = QList<QPair<QString, QString>>;

class TestFormBody : public QObject
{
    Q_OBJECT

private slots:
    void encode_data()
    {
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("no fields") << Fields{} << QByteArray();
        QTest::newRow("unreserved kept") << Fields{{"id", "aZ09-._~"}} << QByteArray("id=aZ09-._~");
        // The plus must become %2B, since form decoders commonly read a bare plus as a blank.
        QTest::newRow("Base64 plus, slash and fill")
            << Fields{{"id", "YWI+cw/x=="}} << QByteArray("id=YWI%2Bcw%2Fx%3D%3D");
        // A blank is written as %20, not as a plus, and the pairs keep their order.
        QTest::newRow("blank in a CPU name")
            << Fields{{"cpu", "Intel(R) Core(TM) i5"}, {"gpu", "GTX 1060"}}
            << QByteArray("cpu=Intel%28R%29%20Core%28TM%29%20i5&gpu=GTX%201060");
        QTest::newRow("separators inside values") << Fields{{"a&b", "c=d&e"}} << QByteArray("a%26b=c%3Dd%26e");
        QTest::newRow("UTF-8 bytes") << Fields{{"name", QStringLiteral("柏岭")}}
                                     << QByteArray("name=%E6%9F%8F%E5%B2%AD");
        // An empty value still keeps its name and the equals sign.
        QTest::newRow("empty value") << Fields{{"id", ""}, {"x", "1"}} << QByteArray("id=&x=1");
    }

    void encode()
    {
        QFETCH(Fields, fields);
        QFETCH(QByteArray, body);
        QCOMPARE(FormBody::encode(fields), body);
    }

    // What a form decoder on the other side reads back.
    void decodesToTheSameFields()
    {
        const Fields fields{{"cpu", "AMD Ryzen 5 3600 6-Core"}, {"id", "YWI+cw=="}, {"名", "柏岭 & co"}};
        // The encoded text is plain ASCII, so reading it as Latin-1 loses nothing.
        QUrlQuery query(QString::fromLatin1(FormBody::encode(fields)));
        QCOMPARE(query.queryItems(QUrl::FullyDecoded), fields);
    }
};

QTEST_GUILESS_MAIN(TestFormBody)
#include "tst_formbody.moc"
