#pragma once

#include "connection/ConfigFile.h"
#include "platform/ExecutablePath.h"

#include <QDir>
#include <QTemporaryDir>

// Points the settings at config/config.ini of a fresh temporary folder for the
// life of the object.
class TempSettings
{
public:
    TempSettings()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        platform::setExecutableDirOverride(m_dir.path());
    }
    ~TempSettings() { platform::setExecutableDirOverride(QString()); }
    TempSettings(const TempSettings &) = delete;
    TempSettings &operator=(const TempSettings &) = delete;

    bool isValid() const { return m_dir.isValid(); }

    // Removes every setting.
    void clear() { QFile::remove(configFilePath()); }

private:
    QTemporaryDir m_dir;
};
