/*
 * Checks what SrcDownloadDlg offers and shows for a given set of server disks. Disks go in through
 * setServerDisks(), setDownloadServer() fills the download disk box, and the index chosen there
 * decides which target disks each server's row still offers and which drive the game paths start
 * with. The tests read the results from the dialog's own boxes and tables. A fresh dialog is built
 * for each test function and each of its data rows.
 */
#include "dormant/SrcDownloadDlg.h"

#include <QtTest>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>

namespace {

// The size is in MiB while the entries show whole GB, so 409600 reads as 400GB.
DormantDiskInfo disk(char letter, const char *name, quint32 type, quint64 leftMiB)
{
    DormantDiskInfo d;
    d.diskdriver = static_cast<quint32>(letter);
    d.diskname = QString::fromUtf8(name);
    d.disktype = type;
    d.diskleftsize = leftMiB;
    return d;
}

QMap<QString, QVector<DormantDiskInfo>> sampleDisks()
{
    // Both servers have a drive D of type 4, the type the tests expect never to be offered as a
    // target. H has type 0, to show that types other than 1 are offered too.
    return {
        {QStringLiteral("srvA"),
         {disk('D', "Down", 4, 409600), disk('E', "Game1", 1, 204800), disk('F', "Game2", 1, 1023)}},
        {QStringLiteral("srvB"),
         {disk('D', "BDown", 4, 0), disk('G', "BGame", 1, 2048), disk('H', "BOther", 0, 5120)}},
    };
}

QStringList entriesOf(QComboBox *box)
{
    QStringList entries;
    // Joins the shown text and the stored drive letter, as in "E(Game1)(可用200GB)=E", so one
    // comparison covers both.
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i) + QLatin1Char('=') + box->itemData(i).toString();
    return entries;
}

// Finds the row by server name, so the tests do not depend on row order. Returns null if no row
// has that name.
QComboBox *targetBoxOf(SrcDownloadDlg *dlg, const QString &server)
{
    QTableWidget *table = dlg->serverTable();
    for (int row = 0; row < table->rowCount(); ++row) {
        auto *label = qobject_cast<QLabel *>(table->cellWidget(row, 0));
        if (label && label->text() == server)
            return qobject_cast<QComboBox *>(table->cellWidget(row, 1));
    }
    return nullptr;
}

} // namespace

class TestSrcDownloadDlg : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void entryText_data();
    void entryText();
    void targetDisks_data();
    void targetDisks();
    void gamePaths_data();
    void gamePaths();
    void fewerRowsThanGames();
    void serverNamesArePlainText();

private:
    QWidget *m_parent = nullptr;
    // Becomes null when the dialog is destroyed, which cleanup() relies on.
    QPointer<SrcDownloadDlg> m_dlg;
};

void TestSrcDownloadDlg::init()
{
    m_parent = new QWidget;
    m_parent->resize(800, 600);
    m_dlg = new SrcDownloadDlg(m_parent);
}

void TestSrcDownloadDlg::cleanup()
{
    // Deleting the parent must take the dialog with it; the check below fails if the dialog was
    // not its child.
    delete m_parent;
    QVERIFY(m_dlg.isNull());
}

void TestSrcDownloadDlg::entryText_data()
{
    QTest::addColumn<quint32>("diskdriver");
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint64>("leftMiB");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole GiB") << quint32('E') << "Game" << quint64(204800) << "E(Game)(可用200GB)";
    QTest::newRow("below one GiB") << quint32('F') << "x" << quint64(1023) << "F(x)(可用0GB)";
    // 2047 / 1024 is just under 2 and is cut to 1, not rounded to the nearest.
    QTest::newRow("rounded down") << quint32('G') << "y" << quint64(2047) << "G(y)(可用1GB)";
    // 0x1245 has 0x45 as its lowest byte, which is 'E'; the higher byte must not affect the
    // letter.
    QTest::newRow("drive from the lowest byte") << quint32(0x1245) << "z" << quint64(1024)
                                               << "E(z)(可用1GB)";
    // 2^42 MiB is 2^32 GiB, one more than 32 bits can hold, so the division and the formatting
    // both have to be 64-bit.
    QTest::newRow("beyond 32 bits") << quint32('H') << "big" << (quint64(1) << 42)
                                   << "H(big)(可用4294967296GB)";
    QTest::newRow("name kept as it is") << quint32('I') << "<b>a|b</b>" << quint64(0)
                                       << "I(<b>a|b</b>)(可用0GB)";
}

void TestSrcDownloadDlg::entryText()
{
    QFETCH(quint32, diskdriver);
    QFETCH(QString, name);
    QFETCH(quint64, leftMiB);
    QFETCH(QString, text);
    DormantDiskInfo d;
    d.diskdriver = diskdriver;
    d.diskname = name;
    d.diskleftsize = leftMiB;
    QCOMPARE(SrcDownloadDlg::diskEntryText(d), text);
}

void TestSrcDownloadDlg::targetDisks_data()
{
    QTest::addColumn<QString>("downloadServer");
    QTest::addColumn<int>("loadIndex");
    QTest::addColumn<QStringList>("loadEntries");
    QTest::addColumn<QStringList>("targetsA");
    QTest::addColumn<QStringList>("targetsB");

    const QStringList loadA{"D(Down)(可用400GB)=D", "E(Game1)(可用200GB)=E", "F(Game2)(可用0GB)=F"};
    const QStringList loadB{"D(BDown)(可用0GB)=D", "G(BGame)(可用2GB)=G", "H(BOther)(可用5GB)=H"};
    const QStringList allA{"E(Game1)(可用200GB)=E", "F(Game2)(可用0GB)=F"};
    const QStringList allB{"G(BGame)(可用2GB)=G", "H(BOther)(可用5GB)=H"};

    // Index 0 is drive D, of type 4 and so no target anyway: both servers keep all their other
    // disks.
    QTest::newRow("download disk chosen: only download disks left out")
        << "srvA" << 0 << loadA << allA << allB;
    QTest::newRow("game disk chosen on srvA is left out there")
        << "srvA" << 1 << loadA << QStringList{"F(Game2)(可用0GB)=F"} << allB;
    // Choosing G on srvB takes G from srvB's targets and leaves srvA's list whole. The exclusion
    // goes by server and drive together.
    QTest::newRow("disk chosen on srvB is left out on srvB only")
        << "srvB" << 1 << loadB << allA << QStringList{"H(BOther)(可用5GB)=H"};
    QTest::newRow("disk of any other type is offered") << "srvB" << 2 << loadB << allA
                                                       << QStringList{"G(BGame)(可用2GB)=G"};
    // A server without disks leaves the box empty and the index at -1, so no target is held back.
    QTest::newRow("unknown download server") << "srvX" << -1 << QStringList{} << allA << allB;
}

void TestSrcDownloadDlg::targetDisks()
{
    QFETCH(QString, downloadServer);
    QFETCH(int, loadIndex);
    QFETCH(QStringList, loadEntries);
    QFETCH(QStringList, targetsA);
    QFETCH(QStringList, targetsB);

    m_dlg->setServerDisks(sampleDisks());
    m_dlg->setDownloadServer(downloadServer);
    QCOMPARE(entriesOf(m_dlg->downloadDiskBox()), loadEntries);
    // QComboBox signals only a change of index. Where the box already stands at this index, the
    // lists must be right from the filling alone.
    m_dlg->downloadDiskBox()->setCurrentIndex(loadIndex);

    QCOMPARE(m_dlg->serverTable()->rowCount(), 2);
    QComboBox *boxA = targetBoxOf(m_dlg, QStringLiteral("srvA"));
    QComboBox *boxB = targetBoxOf(m_dlg, QStringLiteral("srvB"));
    // targetBoxOf() can return null, and entriesOf() would dereference it.
    QVERIFY(boxA && boxB);
    QCOMPARE(entriesOf(boxA), targetsA);
    QCOMPARE(entriesOf(boxB), targetsB);
}

void TestSrcDownloadDlg::gamePaths_data()
{
    QTest::addColumn<QString>("downloadServer");
    QTest::addColumn<int>("loadIndex");
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("download disk D") << "srvA" << 0
                                     << QStringList{"D:/射击/CS", "D:/竞技/LOL", "D://无类"};
    QTest::newRow("changed to F") << "srvA" << 2
                                  << QStringList{"F:/射击/CS", "F:/竞技/LOL", "F://无类"};
    // Without a download disk the drive letter is missing, but the rest of the path is still
    // shown.
    QTest::newRow("no download disk") << "srvX" << -1
                                      << QStringList{":/射击/CS", ":/竞技/LOL", "://无类"};
}

void TestSrcDownloadDlg::gamePaths()
{
    QFETCH(QString, downloadServer);
    QFETCH(int, loadIndex);
    QFETCH(QStringList, paths);

    const QMap<quint32, DormantGameInfo> games{
        {7, {2, QStringLiteral("CS")}},
        {9, {3, QStringLiteral("LOL")}},
        {11, {99, QStringLiteral("无类")}},
    };
    const QMap<quint32, DormantGameTypeInfo> types{
        {2, {QStringLiteral("射击")}},
        {3, {QStringLiteral("竞技")}},
    };
    m_dlg->setServerDisks(sampleDisks());
    // The games go in before any disk is chosen, so the paths compared below must have been
    // rewritten by the later choice.
    m_dlg->setGames({7, 9, 11}, games, types);
    m_dlg->setDownloadServer(downloadServer);
    m_dlg->downloadDiskBox()->setCurrentIndex(loadIndex);

    QTableWidget *table = m_dlg->gameTable();
    QCOMPARE(table->rowCount(), paths.size());
    QStringList shown;
    for (int row = 0; row < table->rowCount(); ++row)
        shown << table->item(row, SrcDownloadDlg::kPathColumn)->text();
    QCOMPARE(shown, paths);
}

void TestSrcDownloadDlg::fewerRowsThanGames()
{
    m_dlg->setServerDisks(sampleDisks());
    m_dlg->setGames({7, 9}, {{7, {2, QStringLiteral("CS")}}, {9, {2, QStringLiteral("DOTA")}}},
                    {{2, {QStringLiteral("射击")}}});
    // Leaves one row for two games. The path update must then keep to the rows that exist and must
    // not add the second one back.
    m_dlg->gameTable()->setRowCount(1);

    m_dlg->setDownloadServer(QStringLiteral("srvA"));
    // Index 1 is drive E, hence "E:/射击/CS" in the remaining row.
    m_dlg->downloadDiskBox()->setCurrentIndex(1);

    QCOMPARE(m_dlg->gameTable()->rowCount(), 1);
    QCOMPARE(m_dlg->gameTable()->item(0, SrcDownloadDlg::kPathColumn)->text(),
             QStringLiteral("E:/射击/CS"));
}

void TestSrcDownloadDlg::serverNamesArePlainText()
{
    const QString name = QStringLiteral("<b>srv</b>");
    m_dlg->setServerDisks({{name, {disk('E', "<i>g</i>", 1, 1024)}}});
    auto *label = qobject_cast<QLabel *>(m_dlg->serverTable()->cellWidget(0, 0));
    QVERIFY(label);
    // text() returns the raw string whatever the format, so only this check shows that the tags
    // are not rendered as bold.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), name);
    QCOMPARE(entriesOf(targetBoxOf(m_dlg, name)), QStringList{"E(<i>g</i>)(可用1GB)=E"});
}

QTEST_MAIN(TestSrcDownloadDlg)
#include "tst_srcdownloaddlg.moc"
