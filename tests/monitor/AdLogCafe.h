#pragma once

// A one-server cafe whose security centre holds the ad log, for the tests of
// the ad log's reader, thread and tab; the socket table points at it.

#include "common/CafeFixture.h"

#include "connection/LNetWork.h"
#include "dataaccess/AdRadarLogRecord.h"

#include <QVariantList>

class AdLogCafe
{
public:
    static QStringList columns()
    {
        return {QStringLiteral("type"), QStringLiteral("pcname"), QStringLiteral("title"),
                QStringLiteral("processpath"), QStringLiteral("happentime"), QStringLiteral("inserttime")};
    }

    // Rows as the tests write them: type, pcname, title, processpath, happentime, inserttime.
    static QVariantList row(int type, const QString &pc, const QString &title, const QString &path, qint64 happen,
                            qint64 insert)
    {
        return {type, pc, title, path, happen, insert};
    }

    // n simple rows: type 5 + i % 10, "PCi", "title i", "C:\\pi.exe", 1700000000 + i.
    static QVector<QVariantList> rows(int n)
    {
        QVector<QVariantList> out;
        for (int i = 0; i < n; ++i) {
            out.append(row(5 + i % 10, QStringLiteral("PC%1").arg(i, 3, 10, QLatin1Char('0')),
                           QStringLiteral("title %1").arg(i), QStringLiteral("C:\\p%1.exe").arg(i), 1700000000 + i,
                           1700000100 + i));
        }
        return out;
    }

    bool setUp(const QString &address, QString *error)
    {
        if (!m_cafe.setUp({address}, error))
            return false;
        if (!LNetWork::instance()->reload()) {
            *error = QStringLiteral("socket table not loaded");
            return false;
        }
        m_cafe.console().clearRequests();
        return true;
    }

    void tearDown()
    {
        // Reconnect workers read the settings folder: they end before it goes.
        LNetWork::instance()->closeDbLinks();
        LNetWork::instance()->closeExtLinks();
        m_cafe.tearDown();
    }

    bool seed(const QVector<QVariantList> &rows, QString *error = nullptr)
    {
        return testpeer::cafe::insertRows(console(), int(testpeer::Service::SecurityCentre),
                                          QStringLiteral("tAdRadarLog"), columns(), rows, error);
    }

    bool empty(QString *error = nullptr)
    {
        return console().exec(testpeer::Service::SecurityCentre, QStringLiteral("delete from tAdRadarLog"), error);
    }

    int logSize()
    {
        const auto rows = console().query(testpeer::Service::SecurityCentre,
                                          QStringLiteral("select count(*) from tAdRadarLog"));
        return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
    }

    // The SQL texts the security centre received, in order.
    QStringList statements()
    {
        return CafeFixture::statements(console(), testpeer::Service::SecurityCentre);
    }

    testpeer::TestPeer &console() { return m_cafe.console(); }

    // Faults on the security centre's dbtport.
    void setFaults(const testpeer::Faults &faults)
    {
        console().setFaults(testpeer::Service::SecurityCentre, testpeer::PortKind::Db, faults);
    }

    static testpeer::RequestMatch sqlContaining(const QString &needle)
    {
        return [needle](const testpeer::Request &r) { return r.command == 0x102 && r.sql.contains(needle); };
    }

private:
    CafeFixture m_cafe;
};
