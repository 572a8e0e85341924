/*
 * Reads one tIpMgr row with five consecutive cell reads, whose order must match the column list of
 * the select.
 */
#include "ServerIpRecord.h"

#include "SqlPacket.h"

const char kServerIpsSelect[] = "select SERVER,ip,enabled,mac,mask from tIpMgr where SERVER=";

ServerIpRecord ReadServerIpRecord(SqlReply &row)
{
    ServerIpRecord record;
    record.server = row.readText();
    record.ip = row.readU32();
    record.enabled = row.readU32() != 0;
    record.mac = row.readText();
    record.mask = row.readU32();
    return record;
}
