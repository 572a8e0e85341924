#pragma once

// A console server for the login tests: a cafe of one test peer (CafeFixture)
// with the option "userid" and a login handler whose answer the test chooses.
// Settings live in a temporary executable folder without config/ (the login
// makes it), the update-server unit folder in a temporary folder too. The test
// points the vault's key elsewhere itself, before any data row protects a
// password. Header-only: a test that uses it links blshell, bltestpeer, blproto.

#include "common/CafeFixture.h"
#include "common/PooledLinks.h"

#include "shell/platform/PasswordVault.h"

#include "connection/ConfigFile.h"
#include "dataaccess/ClientInfoStore.h"
#include "dataaccess/DbServiceManager.h"
#include "dataaccess/DynamicManager.h"
#include "platform/UpdateServerCheck.h"
#include "vservice/vservice.pb.h"

#include <QDir>
#include <QFile>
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
    static void configureLinks() { PooledLinks::configure(); }

    bool setUp(QString *error)
    {
        tearDown();
        m_private = std::make_unique<QTemporaryDir>();
        if (!m_private->isValid())
            return fail(error, QStringLiteral("no temporary folder"));
        QDir(m_private->path()).mkpath(QStringLiteral("units"));
        platform::setUpdateServerUnitFoldersForTest({m_private->filePath(QStringLiteral("units"))});
        m_up = true;
        if (!m_cafe.setUp({m_address}, error, CafeFixture::Settings::NoSettings))
            return false;
        setLoginAnswer(Answer::Value, 0);
        return peer().exec(testpeer::Service::Management,
                           QStringLiteral("insert into tOption values ('userid', 'cafe-7731');"), error);
    }

    void tearDown()
    {
        if (!m_up)
            return;
        NetWorkMgr::Instance().ResetForTest();
        DynamicManager::instance()->resetForTest();
        DbServiceManager::instance()->resetForTest();
        ClientInfoStore::instance()->resetForTest();
        m_cafe.tearDown();
        platform::setUpdateServerUnitFoldersForTest({});
        m_private.reset();
        m_up = false;
    }

    void setLoginAnswer(Answer answer, int loginsuccess = 0)
    {
        peer().setHandler(testpeer::Service::Management, testpeer::PortKind::Extern, kLoginCommand,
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
        peer().setHandler(testpeer::Service::Management, testpeer::PortKind::Extern, kLoginCommand,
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
        for (const testpeer::Request &r : peer().requests()) {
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

    testpeer::TestPeer &peer() { return m_cafe.console(); }
    const testpeer::TestPeer &peer() const { return m_cafe.console(); }
    QString address() const { return m_address; }
    QString folder() const { return m_cafe.folder(); }

private:
    static bool fail(QString *error, const QString &text)
    {
        if (error)
            *error = text;
        return false;
    }

    QString m_address;
    bool m_up = false;
    CafeFixture m_cafe;
    std::unique_ptr<QTemporaryDir> m_private;
};
