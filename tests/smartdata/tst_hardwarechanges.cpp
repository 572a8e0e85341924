/*
 * Starts each test from the same four machines in a peer that answers SQL over loopback. init()
 * fills the hardware and change tables, reloads the client's links and reads the records into
 * m_records. The tests of accept() pass it lookup() and compare both its outcome and the rows left
 * in the tables; faults set on the console make chosen statements fail. cleanup() closes the links
 * before the peer goes down.
 */
#include "common/CafeFixture.h"
#include "common/Loopback.h"

#include "smartdata/HardwareChanges.h"

#include "connection/LNetWork.h"
#include "dataaccess/HardwareQueries.h"
#include "dataaccess/ReplyProblemLog.h"

#include <QtTest>

// Accepting reported hardware changes, checked in the peer's tables.
using testpeer::Faults;
using testpeer::Request;
using testpeer::Service;

namespace {

const QString kConsole = loopback::address(1);
// The value lists inserted in init() follow this order, so a column added or moved here needs the
// same change in each row there.
const QStringList kChangeColumns = {"MACHINE", "cpu", "mainboard", "memory", "disk", "video", "netcard", "camera",
                                    "modifytime"};

} // namespace

class TestHardwareChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LNetWork::setReconnectIntervalsForTest(20, 20); }

    void init()
    {
        ReplyProblemLog::resetForTest();
        QString error;
        QVERIFY2(m_cafe.setUp({kConsole}, &error), qPrintable(error));
        QVector<QVariantList> hardware;
        for (const char *machine : {"PC01", "PC02", "PC03", "PC04"})
            hardware << testpeer::cafe::hardwareRow(machine, "Intel Core i5-10400F");
        QVERIFY(testpeer::cafe::addHardware(m_cafe.console(), hardware, &error));
        // PC01 reports every part; PC02 only a new disk and camera; PC03 the
        // texts it has already; PC04 nothing.
        QVERIFY(testpeer::cafe::insertRows(
            m_cafe.console(), int(Service::Management), "tPcHdInfoChange", kChangeColumns,
            {{"PC01", "Intel Core i7-12700F", "ASUS B660", "32768", "WD SN770 1T", "RTX 3070", "Intel I225-V",
              "Logi C920", 1700001111},
             {"PC02", "", "", "", "Crucial P3 2T", "", "", "HD Cam", 1700002222},
             {"PC03", "Intel Core i5-10400F", "", "", "", "", "", "", 1700003333}},
            &error));
        QVERIFY(LNetWork::instance()->reload());
        QString text;
        QCOMPARE(QueryHardwareList(m_records, text), 0);
        // Set-up itself sends statements; dropping them here lets acceptWritesAndRemoves() count
        // those of accept() alone.
        m_cafe.console().clearRequests();
    }

    void cleanup()
    {
        LNetWork::instance()->closeDbLinks();
        LNetWork::instance()->closeExtLinks();
        m_cafe.tearDown();
    }

    void appliedRecord()
    {
        // PC02 reported a disk and a camera, so those two replace the stored texts, and the
        // report's modifytime 1700002222 becomes the record's updatetime.
        const HardwareRecord r = hardwarechanges::applied(m_records.value("PC02"));
        QCOMPARE(r.disk, QString("Crucial P3 2T"));
        QCOMPARE(r.camera, QString("HD Cam"));
        QCOMPARE(r.cpu, QString("Intel Core i5-10400F")); // empty reports keep the current part
        QCOMPARE(r.updatetime, 1700002222u);
    }

    void acceptWritesAndRemoves()
    {
        // GONE is in no table, so lookup() returns false for it, and PC04 has no report. Neither
        // counts as a failure: ok() holds, and the two accepted are PC01 and PC02.
        const auto outcome = hardwarechanges::accept({"PC01", "PC02", "PC03", "PC04", "GONE"}, lookup());
        QVERIFY(outcome.ok());
        // Two accepted machines, each with one hardware UPDATE and one delete of its report, make
        // the four statements counted at the end.
        QCOMPARE(outcome.accepted, 2); // PC03's report matches what it has: no change pending

        const auto pc01 = m_cafe.console().query(
            Service::Management,
            "select cpu, mainboard, memory, disk, video, netcard, camera, updatetime from tPcHdInfo where MACHINE='PC01'");
        QCOMPARE(pc01.value(0), (QVariantList{"Intel Core i7-12700F", "ASUS B660", "32768", "WD SN770 1T", "RTX 3070",
                                              "Intel I225-V", "Logi C920", 1700001111}));
        const auto pc02 = m_cafe.console().query(
            Service::Management, "select cpu, disk, camera, updatetime from tPcHdInfo where MACHINE='PC02'");
        QCOMPARE(pc02.value(0), (QVariantList{"Intel Core i5-10400F", "Crucial P3 2T", "HD Cam", 1700002222}));
        const auto left = m_cafe.console().query(Service::Management, "select MACHINE from tPcHdInfoChange");
        QCOMPARE(left, (QVector<QVariantList>{{"PC03"}}));
        // Only the machines with a pending change were sent anything.
        QCOMPARE(CafeFixture::statements(m_cafe.console(), Service::Management).size(), 4);
    }

    void failedWriteKeepsTheReport()
    {
        Faults refuse;
        refuse.errorStatus = 5;
        refuse.errorText = "disk full";
        // Matches on the SQL text, case included, so the UPDATE of PC01 is refused while PC02's
        // statements pass.
        refuse.when = [](const Request &r) {
            return r.sql.contains("WHERE MACHINE='PC01'") && r.sql.startsWith("UPDATE");
        };
        m_cafe.console().setFaults(refuse);
        const auto outcome = hardwarechanges::accept({"PC01", "PC02"}, lookup());
        QCOMPARE(outcome.accepted, 1);
        // A refused write leaves both the report and the old CPU text in place, so PC01 stays
        // pending, and it does not stop PC02 from being accepted.
        QCOMPARE(outcome.failures, QStringList{"PC01: hardware not written: disk full"});
        const auto left = m_cafe.console().query(Service::Management, "select MACHINE from tPcHdInfoChange order by MACHINE");
        QCOMPARE(left, (QVector<QVariantList>{{"PC01"}, {"PC03"}}));
        const auto pc01 = m_cafe.console().query(Service::Management, "select cpu from tPcHdInfo where MACHINE='PC01'");
        QCOMPARE(pc01.value(0).value(0).toString(), QString("Intel Core i5-10400F"));
    }

    void failedRemovalIsReported()
    {
        Faults refuse;
        refuse.errorStatus = 5;
        refuse.errorText = "locked";
        refuse.when = [](const Request &r) { return r.sql.startsWith("delete from tPcHdInfoChange"); };
        m_cafe.console().setFaults(refuse);
        const auto outcome = hardwarechanges::accept({"PC02"}, lookup());
        // The hardware was written, yet PC02 is not counted: a machine is accepted once its report
        // is gone as well. The order matters, since a report deleted before a failed write would
        // be lost.
        QCOMPARE(outcome.accepted, 0);
        QCOMPARE(outcome.failures, QStringList{"PC02: hardware written, change report not removed"});
    }

private:
    hardwarechanges::RecordLookup lookup()
    {
        // Captures this, so the returned function must not outlive the test object. For an unknown
        // machine out is left untouched.
        return [this](const QString &machine, HardwareRecord &out) {
            if (!m_records.contains(machine))
                return false;
            out = m_records.value(machine);
            return true;
        };
    }

    CafeFixture m_cafe;
    HardwareMap m_records;
};

// No widgets are created, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestHardwareChanges)
#include "tst_hardwarechanges.moc"
