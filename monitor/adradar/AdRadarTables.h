#pragma once

// The column tables of the ad radar's tabs. The names of the suspected types
// live with the client definitions (adTypeName).

#include "monitor/ClientDefinitions.h"
#include "widgets/ColumnRecord.h"

// The desktop log: machine, time, type, title, process.
extern const ColumnMap g_adDesktopColumns;
// The two event tabs: time, event, process.
extern const ColumnMap g_adEventColumns;
