#include "smartdata/HotGameRanking.h"

#include <QtTest>

Q_DECLARE_METATYPE(QVector<HotGame>)

namespace {

HotGame game(quint32 gid, quint32 svrclick, quint32 cid = 1)
{
    return HotGame{gid, cid, QString("game %1").arg(gid), svrclick};
}

QList<quint32> ids(const QVector<HotGame> &games)
{
    QList<quint32> out;
    for (const HotGame &g : games)
        out << g.gid;
    return out;
}

} // namespace

// The ranking over plain game values, in the holder's order (ascending ids).
class TestHotGames : public QObject
{
    Q_OBJECT

private slots:
    void rank_data()
    {
        QTest::addColumn<QVector<HotGame>>("games");
        QTest::addColumn<QList<quint32>>("ranked");

        QTest::newRow("fewer than ten") << QVector<HotGame>{game(10001, 5), game(10002, 9)}
                                        << QList<quint32>{10002, 10001};
        QTest::newRow("ties by id") << QVector<HotGame>{game(10003, 7), game(10001, 7), game(10002, 8)}
                                    << QList<quint32>{10002, 10001, 10003};
        QTest::newRow("categories 77 and 78 left out")
            << QVector<HotGame>{game(10001, 100, 77), game(10002, 100, 78), game(10003, 1, 76), game(10004, 2, 79)}
            << QList<quint32>{10004, 10003};
        QTest::newRow("4294967295 comes first")
            << QVector<HotGame>{game(10001, 2147483648u), game(10002, 4294967295u), game(10003, 1)}
            << QList<quint32>{10002, 10001, 10003};
        QVector<HotGame> many;
        for (quint32 i = 0; i < 25; ++i)
            many << game(10001 + i, i % 12);
        QTest::newRow("only ten of more")
            << many << QList<quint32>{10012, 10024, 10011, 10023, 10010, 10022, 10009, 10021, 10008, 10020};
        QTest::newRow("none") << QVector<HotGame>() << QList<quint32>();
    }

    void rank()
    {
        QFETCH(QVector<HotGame>, games);
        QFETCH(QList<quint32>, ranked);
        QCOMPARE(ids(hotgames::rank(games)), ranked);
    }

    void ascending()
    {
        const QVector<HotGame> games{game(10001, 5), game(10002, 1), game(10003, 1)};
        QCOMPARE(ids(hotgames::rank(games, Qt::AscendingOrder)), (QList<quint32>{10002, 10003, 10001}));
    }

    void categoryText_data()
    {
        QTest::addColumn<quint32>("gid");
        QTest::addColumn<quint32>("cid");
        QTest::addColumn<QString>("text");

        QTest::newRow("own game") << 10000u << 3u << "自定义";
        QTest::newRow("listed game") << 10001u << 3u << "网络游戏";
        QTest::newRow("category missing") << 10001u << 4u << "自定义";
    }

    void categoryText()
    {
        QFETCH(quint32, gid);
        QFETCH(quint32, cid);
        QFETCH(QString, text);
        const CategoryNames names{{3, "网络游戏"}};
        QCOMPARE(hotgames::categoryText(HotGame{gid, cid, "g", 0}, names), text);
    }
};

QTEST_GUILESS_MAIN(TestHotGames)
#include "tst_hotgames.moc"
