/*
 * Checks when the update server counts as installed: a file named vserver64.service with content
 * must be found in one of the systemd unit folders. The default folder list is compared first; the
 * other rows redirect the lookup to two temporary folders, prepare the second one and ask for the
 * verdict.
 */
#include "platform/UpdateServerCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestUpdateServerCheck : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every row, also a failed one, so no row looks into the deleted folders of the one
    // before.
    void cleanup() { platform::setUpdateServerUnitFoldersForTest({}); }
    void defaultFolders();
    void installed_data();
    void installed();
};

void TestUpdateServerCheck::defaultFolders()
{
    QCOMPARE(platform::updateServerUnitFolders(),
             (QStringList{"/etc/systemd/system", "/lib/systemd/system", "/usr/lib/systemd/system",
                          "/run/systemd/system"}));
}

// Each step prepares the second of two unit folders: "file <bytes>",
// "dir" (a folder of the unit's name), "link <target>" (a symbolic link).
void TestUpdateServerCheck::installed_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("installed");

    QTest::newRow("no unit file") << "" << false;
    QTest::newRow("unit file with content") << "file [Unit]" << true;
    // The blank after "file" matters: mid(5) then gives no bytes and the file is created with size
    // 0.
    QTest::newRow("empty unit file") << "file " << false;
    QTest::newRow("folder of the unit's name") << "dir" << false;
    QTest::newRow("masked unit") << "link /dev/null" << false;
    QTest::newRow("link to a unit elsewhere") << "link elsewhere" << true;
    QTest::newRow("dangling link") << "link missing" << false;
}

void TestUpdateServerCheck::installed()
{
    QFETCH(QString, unit);
    QFETCH(bool, installed);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QDir dir(root.path());
    QVERIFY(dir.mkdir("etc") && dir.mkdir("lib"));
    // With the unit in the second folder, a lookup that stops after the first one fails the test.
    const QString unitPath = dir.filePath("lib/vserver64.service");
    // Other units never count.
    QFile other(dir.filePath("etc/vserver.service"));
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write("[Unit]") > 0);
    other.close();

    if (unit.startsWith("file ")) {
        // The file closes at the end of this block, which flushes its bytes before the check reads
        // its size.
        QFile file(unitPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(unit.mid(5).toUtf8());
    } else if (unit == "dir") {
        QVERIFY(dir.mkpath(unitPath));
    } else if (unit.startsWith("link ")) {
        QString target = unit.mid(5);
        if (target == "elsewhere") {
            target = dir.filePath("unit-store");
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[Service]") > 0);
        } else if (target == "missing") {
            // This target is never created, so the link exists but leads nowhere.
            target = dir.filePath("no-such-unit");
        }
        QVERIFY(QFile::link(target, unitPath));
    }

    platform::setUpdateServerUnitFoldersForTest({dir.filePath("etc"), dir.filePath("lib")});
    QCOMPARE(platform::isUpdateServerInstalled(), installed);
}

QTEST_GUILESS_MAIN(TestUpdateServerCheck)
#include "tst_updateservercheck.moc"
