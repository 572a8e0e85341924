#pragma once

// A console server for the login tests: a test peer on one loopback address
// with the cafe's tables, itself as the only listed server, the option
// "userid", and a login handler whose answer the test chooses. Settings live in
// a temporary executable folder and the update-server unit folder in a
// temporary folder too. The test points the vault's key elsewhere itself, before
// any data row protects a password.

#include "CafeTables.h"
#include "TestPeer.h"
#include "shell/platform/PasswordVault.h"

#include "connection/ConfigFile.h"
#include "connection/LockHolder.h"
#include "connection/NetWorkImp.h"
#include "connection/NetWorkMgr.h"
#include "dataaccess/ClientInfoStore.h"
#include "dataaccess/DbServiceManager.h"
#include "dataaccess/DynamicManager.h"
#include "platform/ExecutablePath.h"
#include "platform/UpdateServerCheck.h"
#include "vservice/vservice.pb.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class LoginCafe
{
public:
    static constexpr std::uint32_t kLoginCommand = 13;

    // What the console answers to a login.
    enum class Answer { Value, ErrorStatus, Silent };

    explicit LoginCafe(const QString &address)
        : m_address(address)
    {
    }
    ~LoginCafe() { tearDown(); }

    // Fast start-up of the pooled links; once per test program.
    static void configureLinks()
    {
        ResolveSRWLockApi();
        NetWorkMgr::SetTimingForTest(50, 3600000);
        NetWorkImp::SetKeepaliveIntervalForTest(60000);
    }

    bool setUp(QString *error)
    {
        tearDown();
        m_dir = std::make_unique<QTemporaryDir>();
        m_private = std::make_unique<QTemporaryDir>();
        if (!m_dir->isValid() || !m_private->isValid())
            return fail(error, QStringLiteral("no temporary folder"));
        platform::setExecutableDirOverride(m_dir->path());
        QDir(m_private->path()).mkpath(QStringLiteral("units"));
        platform::setUpdateServerUnitFoldersForTest({m_private->filePath(QStringLiteral("units"))});

        m_peer = std::make_unique<testpeer::TestPeer>(m_address);
        if (!testpeer::cafe::createTables(*m_peer, error))
            return false;
        testpeer::IpMgrRow row;
        row.server = QStringLiteral("srv1");
        row.ip = m_address;
        row.mac = QStringLiteral("00-16-3E-00-00-01");
        if (!m_peer->seedIpMgr({row}, error))
            return false;
        const QString seed = QStringLiteral(
            "insert into tServer values ('srv1', 0, 'Xeon', 'X99', 'I350', 1000, 32768, 'Windows Server 2016', 64, "
            "'2.1.0', 1700000000);"
            "insert into tOption values ('userid', 'cafe-7731');");
        if (!m_peer->exec(testpeer::Service::Management, seed, error))
            return false;
        setLoginAnswer(Answer::Value, 0);
        return m_peer->start(error);
    }

    void tearDown()
    {
        if (!m_dir)
            return;
        NetWorkMgr::Instance().ResetForTest();
        DynamicManager::instance()->resetForTest();
        DbServiceManager::instance()->resetForTest();
        ClientInfoStore::instance()->resetForTest();
        m_peer.reset();
        platform::setUpdateServerUnitFoldersForTest({});
        platform::setExecutableDirOverride(QString());
        m_dir.reset();
        m_private.reset();
    }

    void setLoginAnswer(Answer answer, int loginsuccess = 0)
    {
        m_peer->setHandler(testpeer::Service::Management, testpeer::PortKind::Extern, kLoginCommand,
                           [answer, loginsuccess](const testpeer::Request &) {
                               if (answer == Answer::Silent)
                                   return testpeer::Reply::silent();
                               if (answer == Answer::ErrorStatus)
                                   return testpeer::Reply::error(5, QStringLiteral("账号服务不可用"));
                               vn_msg::vservice::com::loginaccount_ack ack;
                               ack.set_loginsuccess(loginsuccess);
                               return testpeer::Reply::message(QByteArray::fromStdString(ack.SerializeAsString()));
                           });
    }

    // Accepts exactly this password; any other is a wrong password.
    void acceptOnly(const QString &password)
    {
        const std::string expected = password.toStdString();
        m_peer->setHandler(testpeer::Service::Management, testpeer::PortKind::Extern, kLoginCommand,
                           [expected](const testpeer::Request &request) {
                               vn_msg::vservice::com::loginaccount_req req;
                               req.ParseFromArray(request.message.constData(), request.message.size());
                               vn_msg::vservice::com::loginaccount_ack ack;
                               ack.set_loginsuccess(req.password() == expected ? 0 : -2);
                               return testpeer::Reply::message(QByteArray::fromStdString(ack.SerializeAsString()));
                           });
    }

    // The passwords of the login requests received so far, in order.
    QStringList loginPasswords() const
    {
        QStringList passwords;
        for (const testpeer::Request &r : m_peer->requests()) {
            if (r.command != kLoginCommand)
                continue;
            vn_msg::vservice::com::loginaccount_req req;
            req.ParseFromArray(r.message.constData(), r.message.size());
            passwords << QString::fromStdString(req.password());
        }
        return passwords;
    }

    // Makes this machine look like the cafe's update server.
    void installUpdateServer()
    {
        QFile unit(m_private->filePath(QStringLiteral("units/vserver64.service")));
        if (unit.open(QIODevice::WriteOnly))
            unit.write("[Service]\nExecStart=/usr/bin/vserver64\n");
    }

    // Writes the settings file (an empty one is a file too).
    static void writeSettings(const QString &serverIp, int autoLogin, int remember, const QString &password)
    {
        QDir(platform::executableDir()).mkpath(QStringLiteral("config"));
        if (!serverIp.isNull())
            WriteConfigString(ConfigKey::ServerIp, serverIp);
        if (autoLogin >= 0)
            WriteConfigInt(ConfigKey::EnableAutoLogin, unsigned(autoLogin));
        if (remember >= 0)
            WriteConfigInt(ConfigKey::EnableRememberPwd, unsigned(remember));
        if (!password.isNull())
            WriteConfigString(ConfigKey::Password, password);
    }

    static QString storedPassword() { return ReadConfigString(ConfigKey::Password, 4096, QString()); }

    testpeer::TestPeer &peer() { return *m_peer; }
    QString address() const { return m_address; }
    QString folder() const { return m_dir ? m_dir->path() : QString(); }

private:
    static bool fail(QString *error, const QString &text)
    {
        if (error)
            *error = text;
        return false;
    }

    QString m_address;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_private;
    std::unique_ptr<testpeer::TestPeer> m_peer;
};
