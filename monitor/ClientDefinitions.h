#pragma once

// The vocabulary of a client machine's settings on the diskless-boot product:
// the columns of a client list, the choices of its settings and the keys of a
// client and server tree, and the names of the suspected-ad types. Constant,
// built before main runs. Only the ad log reads them (adTypeName), which also
// keeps the other tables in the program: a static library's object that no
// one references is left out by the linker.

#include "widgets/ColumnRecord.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <map>

// One choice of a setting: what the user sees and what is stored. The value's
// type is the same throughout a table (unsigned int, int or bool).
struct OptionEntry
{
    QString text;
    QVariant value;
};

// One SSD initialisation command: the command word and what the user sees.
struct SsdInitCommand
{
    QString command;
    QString text;
};

using OptionTable = std::map<int, OptionEntry>;

// Keys of the client and server tree's top nodes.
extern const QString g_allClientNode;
extern const QString g_allFirstSvrNode;
extern const QString g_allStartImageNode;
extern const QString g_allStartSvrNode;

// The 37 columns of a client list.
extern const ColumnMap g_clientColumns;
// A client's memory cache: 1 automatic, 0 off, 2 local disk, else megabytes (unsigned int).
extern const OptionTable g_cacheSizeOptions;
// "默认" false, "禁用" true.
extern const OptionTable g_defaultDisableOptions;
// Subnet masks in network byte order (unsigned int): 255.255.255.0 is 0x00FFFFFF.
extern const OptionTable g_subnetMaskOptions;
// "6.1_x64" and the like to a short name.
extern const QMap<QString, QString> g_osNames;
// Commands 1 to 4.
extern const std::map<int, SsdInitCommand> g_ssdInitCommands;
// Boot modes (int).
extern const OptionTable g_bootModeOptions;
// "启用" true, "禁用" false.
extern const OptionTable g_enableDisableOptions;

// Suspected-ad type code to its name, 5 to 14.
extern const std::map<quint32, QString> g_adTypeNames;
// The name of a type code; empty for a code without one.
QString adTypeName(quint32 type);
