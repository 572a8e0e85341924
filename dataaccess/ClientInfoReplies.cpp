/*
 * Holds the SQL for the diskless service's client and option tables and decodes client pages into
 * CLIENT_INFO records. The column order of the page select is the contract between the two halves:
 * cells carry no names here, so ReadPage assigns them purely by position.
 */
#include "ClientInfoReplies.h"

#include "SqlQueryFrame.h"

using namespace sqlframe;

namespace clientinforeplies {

const char kCount[] = "select count(*) from tClient";
const char kOptionSelect[] = "select [name],[value] from tOption";

namespace {

#define BL_TABS16 "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
// Adjacent literals join into one string. The tabs are plain white space to SQL, but the last run
// is all that separates set3ddisplay from the word "from", so it cannot simply be dropped.
const char kPageSelect[] =
    "select MACHINE,mac,ip,mark,gate,dns,dns2,boottype,bootmethod,dhcp," BL_TABS16
    "admin,imageid0,configid0,imageid1,configid1,imageid2,configid2,imageid3,configid3," BL_TABS16
    "ssdimageid,ssdconfigid,ssdrestoreid,ssddeploy,ssdinit," BL_TABS16
    "cachesize,deletewritebackfile,resolutionx,resolutiony,refreshrate,dpiscaling,superimageid," BL_TABS16
    "superconfigid,gameserverip,bootserverip,pnpoption, gpuscaling, verticalsync, dynamicrange, digitvb, "
    "physx,set3ddisplay" BL_TABS16 "from tClient limit ";
#undef BL_TABS16

} // namespace

// The third page of 100 rows is limit 100 offset 200.
SqlStatement PageStatement(int limit, int offset)
{
    SqlStatement s(kPageSelect);
    s.number(limit).text(" offset ").number(offset);
    return s;
}

int ReadPage(const QByteArray &reply, const std::function<void(ClientInfoPtr)> &add)
{
    return ReadRows(reply, nullptr, [&](SqlReply &row) {
        auto c = std::make_shared<CLIENT_INFO>();
        c->MACHINE = row.readText();
        c->mac = row.readText();
        // The 39 number cells in the select's order (columns 3 to 41).
        quint32 n[39];
        // Reading into an array first fixes the order of the reads, which differs from the field
        // order in CLIENT_INFO: cachesize, for one, comes after the ssd columns.
        for (quint32 &cell : n)
            cell = row.readU32();
        c->ip = n[0];
        c->mark = n[1];
        c->gate = n[2];
        c->dns = n[3];
        c->dns2 = n[4];
        // The cast keeps the low eight bits, so a cell of 257 is stored as 1.
        c->boottype = quint8(n[5]);
        c->bootmethod = quint8(n[6]);
        c->dhcp = n[7] != 0;
        c->admin = n[8] != 0;
        c->imageid0 = n[9];
        c->configid0 = n[10];
        c->imageid1 = n[11];
        c->configid1 = n[12];
        c->imageid2 = n[13];
        c->configid2 = n[14];
        c->imageid3 = n[15];
        c->configid3 = n[16];
        c->ssdimageid = n[17];
        c->ssdconfigid = n[18];
        c->ssdrestoreid = n[19];
        c->ssddeploy = n[20];
        c->ssdinit = n[21];
        c->cachesize = n[22];
        c->deletewritebackfile = n[23] != 0;
        c->resolutionx = quint16(n[24]);
        c->resolutiony = quint16(n[25]);
        c->refreshrate = n[26];
        c->dpiscaling = n[27];
        c->superimageid = n[28];
        c->superconfigid = n[29];
        c->gameserverip = n[30];
        c->bootserverip = n[31];
        c->pnpoption = n[32];
        c->gpuscaling = n[33];
        c->verticalsync = n[34];
        c->dynamicrange = n[35];
        c->digitvb = n[36];
        c->physx = n[37];
        c->set3ddisplay = n[38];
        // Handed over only once all 41 cells are read; a row cut short throws before this point.
        add(c);
    });
}

} // namespace clientinforeplies
