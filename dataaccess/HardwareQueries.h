#pragma once

// The hardware list: tPcHdInfo merged with the reported changes of
// tPcHdInfoChange, and the accept command's update and delete.
// Results as in ClientQueries.h.

#include "HardwareRecord.h"
#include "SqlStatement.h"

#include <QByteArray>
#include <QString>

int QueryHardwareList(HardwareMap &records, QString &errorText);
int QueryPcHdInfo(HardwareMap &records, QString &errorText);
int QueryPcHdInfoPage(HardwareMap &records, quint32 page, QString &errorText);
int QueryPcHdInfoChange(HardwareMap &records, QString &errorText);
int QueryPcHdInfoChangePage(HardwareMap &records, quint32 page, QString &errorText);
// Writes the record's current texts and updatetime to its tPcHdInfo row.
int UpdatePcHdInfo(const HardwareRecord &record, QString &errorText);
// True when the delete was answered with status 0.
bool DeletePcHdInfoChange(const QString &machine);

namespace hardwarequeries {

extern const char kInfoCount[];
extern const char kChangeCount[];
SqlStatement InfoPageStatement(quint32 page);
SqlStatement ChangePageStatement(quint32 page);
SqlStatement UpdateStatement(const HardwareRecord &record);
SqlStatement DeleteChangeStatement(const QString &machine);

int ReadInfoPage(const QByteArray &reply, HardwareMap &records, QString &errorText);
int ReadChangePage(const QByteArray &reply, HardwareMap &records, QString &errorText);

} // namespace hardwarequeries
