#pragma once

// A fresh temporary folder that stands in for the executable's folder for the
// life of the object: config/config.ini, the logs and the rest of the program's
// files go there. Header-only: a test that uses it links blconnection.

#include "connection/ConfigFile.h"
#include "platform/ExecutablePath.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

class TempSettings
{
public:
    // Whether config/ exists from the start (a missing one is the program's to make).
    enum class ConfigFolder { Made, Missing };

    explicit TempSettings(ConfigFolder folder = ConfigFolder::Made)
    {
        if (folder == ConfigFolder::Made)
            QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        platform::setExecutableDirOverride(m_dir.path());
    }
    ~TempSettings() { platform::setExecutableDirOverride(QString()); }
    TempSettings(const TempSettings &) = delete;
    TempSettings &operator=(const TempSettings &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Removes every setting.
    void clear() { QFile::remove(configFilePath()); }

    bool set(const QString &section, const QString &key, const QString &value)
    {
        return WriteConfigString(section, key, value);
    }
    bool setServerIp(const QString &ip) { return WriteConfigString(ConfigKey::ServerIp, ip); }
    bool setConnectionNum(int n)
    {
        return set(QStringLiteral("vconsole"), QStringLiteral("conectionnum"), QString::number(n));
    }

    // The day's log of the connection layer, as text.
    QString logText() const
    {
        QFile file(m_dir.filePath(QStringLiteral("log/vconsole-%1.log")
                                      .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QTextCodec::codecForName("UTF-16LE")->toUnicode(file.readAll());
    }

private:
    QTemporaryDir m_dir;
};
