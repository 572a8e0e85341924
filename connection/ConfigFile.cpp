/*
 * Reads and writes settings by handing each call to a fresh IniFile on the current path, so
 * nothing is cached between calls. The ConfigKey overloads take section, key and default from the
 * key table and end in the overloads that take section and key, which are the ones that reach the
 * file.
 */
#include "ConfigFile.h"

#include "platform/ExecutablePath.h"
#include "platform/IniFile.h"

namespace {

platform::IniFile configFile()
{
    return platform::IniFile(configFilePath());
}

} // namespace

QString configFilePath()
{
    // No separator is added here, so executableDir() has to end with a slash.
    return platform::executableDir() + QStringLiteral("config/config.ini");
}

QString ReadConfigString(const QString &section, const QString &key, int bufferUnits,
                         const QString &defaultValue)
{
    return configFile().readString(section, key, bufferUnits, defaultValue);
}

int ReadConfigInt(const QString &section, const QString &key, int defaultValue)
{
    return configFile().readInt(section, key, defaultValue);
}

bool WriteConfigString(const QString &section, const QString &key, const QString &value)
{
    return configFile().writeString(section, key, value);
}

bool WriteConfigInt(const QString &section, const QString &key, unsigned value)
{
    // The cast turns 4294967295 into "-1", which fits the signed result of ReadConfigInt.
    return WriteConfigString(section, key, QString::number(static_cast<int>(value)));
}

QString ReadConfigString(ConfigKey key, int bufferUnits)
{
    return ReadConfigString(key, bufferUnits, configKeyInfo(key).defaultText);
}

QString ReadConfigString(ConfigKey key, int bufferUnits, const QString &defaultValue)
{
    const ConfigKeyInfo &info = configKeyInfo(key);
    return ReadConfigString(info.section, info.key, bufferUnits, defaultValue);
}

int ReadConfigInt(ConfigKey key)
{
    const ConfigKeyInfo &info = configKeyInfo(key);
    // isNumber is not checked: a text key read here falls back to the 0 in its row.
    return ReadConfigInt(info.section, info.key, info.defaultNumber);
}

bool WriteConfigString(ConfigKey key, const QString &value)
{
    const ConfigKeyInfo &info = configKeyInfo(key);
    return WriteConfigString(info.section, info.key, value);
}

bool WriteConfigInt(ConfigKey key, unsigned value)
{
    const ConfigKeyInfo &info = configKeyInfo(key);
    return WriteConfigInt(info.section, info.key, value);
}

QString GetFileVersionString(const QString &path, int bufferUnits)
{
    Q_UNUSED(path)
    const QString version = QStringLiteral("0.0.0.0");
    // The text has 7 characters and needs room for a terminating zero: 8 units are enough, 7 give
    // the null text.
    if (version.size() >= bufferUnits)
        return QString();
    return version;
}
