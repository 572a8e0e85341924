#pragma once

#include "ConfigKeys.h"

#include <QString>

// Settings in config/config.ini beside the executable. Every call reads or
// writes the file anew (the path too is built at each call), so a value written
// anywhere is seen by the next read everywhere.

// Units a text setting is read into unless the caller says otherwise.
constexpr int kConfigTextUnits = 260;

QString configFilePath();

// The value, or the default when file, section or key is missing, cut to
// bufferUnits - 1 units.
QString ReadConfigString(const QString &section, const QString &key, int bufferUnits,
                         const QString &defaultValue);

// The value as a decimal number (text that is not a number reads as 0), or the
// default when it is missing.
int ReadConfigInt(const QString &section, const QString &key, int defaultValue);

// False when the value could not be stored; the folder config/ must exist.
bool WriteConfigString(const QString &section, const QString &key, const QString &value);

// Stored as "%d" of the value, so values above INT_MAX read back negative.
bool WriteConfigInt(const QString &section, const QString &key, unsigned value);

// The same through the key table, with the table's default.
QString ReadConfigString(ConfigKey key, int bufferUnits = kConfigTextUnits);
QString ReadConfigString(ConfigKey key, int bufferUnits, const QString &defaultValue);
int ReadConfigInt(ConfigKey key);
bool WriteConfigString(ConfigKey key, const QString &value);
bool WriteConfigInt(ConfigKey key, unsigned value);

// The file version of an executable as "%d.%d.%d.%d". Linux executables carry no
// version resource, so this is always "0.0.0.0"; a null text when bufferUnits
// cannot hold it with its terminating zero.
QString GetFileVersionString(const QString &path, int bufferUnits);
