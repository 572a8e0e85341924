#pragma once

// The column tables of the ad radar's tabs and the names of the suspected types.

#include "widgets/ColumnRecord.h"

#include <QString>
#include <QtGlobal>

#include <map>

// The desktop log: machine, time, type, title, process.
extern const ColumnMap g_adDesktopColumns;
// The two event tabs: time, event, process.
extern const ColumnMap g_adEventColumns;
// Type code to its name, 5 to 14.
extern const std::map<quint32, QString> g_adTypeNames;

// The name of a type code; empty for a code without one.
QString adTypeName(quint32 type);
