// blassistant-demo-config [--login] FOLDER ADDRESS PASSWORD [WEBHOST]
// Writes FOLDER/config/config.ini for an assistant whose executable lives in
// FOLDER: console address, automatic login (with --login none: the assistant
// starts at the login dialog), and the remembered password in the protected
// form (sealed under the current user's key, bound to the address); with
// WEBHOST (host:port) the web statistics and rank services too.
#include "connection/ConfigFile.h"
#include "platform/ExecutablePath.h"
#include "shell/platform/PasswordVault.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QStringList args = app.arguments();
    const bool manualLogin = args.size() > 1 && args[1] == QLatin1String("--login");
    if (manualLogin)
        args.removeAt(1);
    if (args.size() != 4 && args.size() != 5) {
        err << "usage: blassistant-demo-config [--login] FOLDER ADDRESS PASSWORD [WEBHOST]" << Qt::endl;
        return 2;
    }
    const QString folder = QDir(args[1]).absolutePath();
    const QString address = args[2];
    if (!QDir(folder).mkpath(QStringLiteral("config"))) {
        err << "cannot create " << folder << "/config" << Qt::endl;
        return 1;
    }
    platform::setExecutableDirOverride(folder);

    QString error;
    const QString sealed = PasswordVault::protect(args[3], address, &error);
    if (sealed.isEmpty()) {
        err << "password not protected: " << error << Qt::endl;
        return 1;
    }
    const bool written = WriteConfigString(ConfigKey::ServerIp, address)
                         && WriteConfigInt(ConfigKey::EnableAutoLogin, manualLogin ? 0 : 1)
                         && WriteConfigInt(ConfigKey::EnableRememberPwd, 1)
                         && WriteConfigString(ConfigKey::Password, sealed)
                         && (args.size() < 5 || (WriteConfigString(ConfigKey::WebServer, args[4])
                                                 && WriteConfigString(ConfigKey::RankServer, args[4])));
    if (!written) {
        err << "cannot write " << configFilePath() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << "wrote " << configFilePath() << Qt::endl;
    return 0;
}
