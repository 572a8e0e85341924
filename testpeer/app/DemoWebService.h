#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>

class QThread;

namespace testpeer {

// The maker's two web services for the demo, on one HTTP port: "/netbar?"
// answers the cafe's 30-day history of machines online, "/rank?" the CPU and
// graphics-card rankings with the demo cafe's parts among them. Runs on a
// thread of its own until destroyed.
class DemoWebService
{
public:
    DemoWebService();
    ~DemoWebService();
    DemoWebService(const DemoWebService &) = delete;
    DemoWebService &operator=(const DemoWebService &) = delete;

    // False (and *error) when the address cannot be listened on.
    bool start(const QString &address, quint16 port, QString *error);

private:
    std::unique_ptr<QThread> m_thread;
};

namespace demoweb {

// The reply bodies, for the service and its test.
QByteArray historyReply(const QDate &today);
// cpu and gpu as the rank query sends them (lower case, "|" between CPU words).
QByteArray rankReply(const QString &cpu, const QString &gpu);

} // namespace demoweb

} // namespace testpeer
