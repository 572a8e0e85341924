// SrcDataAccess: the download settings in the game manager's tOption and tSpeedLimit.
#include "SrcDataAccess.h"

#include "GameMgrSql.h"

#include "connection/CommonUtil.h"
#include "connection/PacketReader.h"
#include "dataaccess/SqlQueryFrame.h"

using namespace sqlframe;

namespace {

// These names are the row keys for both reading and writing, so a changed spelling would leave the
// existing rows unread and create new ones.
const QString kTaskNum = QStringLiteral("p2ptasknum");
const QString kFiberMode = QStringLiteral("p2pfibermode");
const QString kSpeed = QStringLiteral("p2pdspeed");
const QString kTimeSpeed = QStringLiteral("enablep2ptimespeed");

// The leading decimal number of the text (blanks and a sign allowed before
// it), as the service's own reader takes it; 0 when there is none.
int decimalValue(const QString &text)
{
    // For example, "  -12ab" gives -12, "+7" gives 7 and "abc" gives 0.
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    // Either sign is stepped over by the i++, but only a minus sets the flag.
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // Stopping here keeps the next multiplication within 64 bits. The extra 1 lets 2147483648
        // through, so that "-2147483648" comes out exact; "99999999999" stops at 9999999999 and is
        // then bounded to 2147483647.
        if (value > qint64(INT_MAX) + 1)
            break;
    }
    value = negative ? -value : value;
    return int(qBound(qint64(INT_MIN), value, qint64(INT_MAX)));
}

QString decimal(int value)
{
    return CommonUtil::formatUInt(quint32(value));
}

// The row count of a reply whose status is 0 (the column count must be there).
int readRowCount(const QByteArray &reply, quint32 &rows)
{
    // The status is checked first because the counts are wanted only from a successful reply. The
    // SqlReply below then reads the same buffer again from its start.
    const int result = ReadStatus(reply, nullptr);
    if (result != kOk)
        return result;
    SqlReply r(reply);
    rows = r.rowCount();
    r.columnCount();
    return kOk;
}

} // namespace

int SrcDataAccess::loadOptions(QMap<QString, QString> &options, QString *errorText)
{
    const QByteArray reply = SendGameMgrSql("select name,value from tOption");
    return Guarded("loadOptions", [&] {
        return ReadRows(reply, errorText, [&](SqlReply &row) {
            // The two reads are separate statements because each takes the next column: as
            // arguments of one call their order would be unspecified, and name and value could be
            // swapped.
            const QString name = row.readText(PacketReader::kOptionValueLimit);
            const QString value = row.readText(PacketReader::kOptionValueLimit);
            // Should a name occur twice, the later row wins.
            options.insert(name, value);
        });
    });
}

int SrcDataAccess::getP2PSettings(P2PSettings &settings, QString *errorText)
{
    QMap<QString, QString> options;
    const int result = loadOptions(options, errorText);
    if (result != kOk)
        return result;
    // The presence test separates a missing row from an unreadable value: a missing row leaves the
    // caller's number alone, while text without a number gives 0. When this row is missing, the
    // default goes to the server only, and the result of that write doesn't affect the return
    // value.
    if (options.contains(kTaskNum))
        settings.p2ptasknum = decimalValue(options.value(kTaskNum));
    else
        setOption(kTaskNum, QStringLiteral("3"));
    if (options.contains(kFiberMode))
        settings.p2pfibermode = decimalValue(options.value(kFiberMode));
    if (options.contains(kSpeed))
        settings.p2pdspeed = decimalValue(options.value(kSpeed));
    // Any number other than 0 switches the hourly limits on.
    if (options.contains(kTimeSpeed))
        settings.enablep2ptimespeed = decimalValue(options.value(kTimeSpeed)) != 0;
    return kOk;
}

// Takes two exchanges, a lookup and then a write, because the row count decides between update and
// insert. A name or value that can't be quoted gives -1 without its statement being sent.
int SrcDataAccess::setOption(const QString &name, const QString &value)
{
    SqlStatement query("select * from tOption where name=");
    query.quoted(name, "option name");
    if (!query.ok())
        return kNoReply;
    quint32 rows = 0;
    const QByteArray found = SendGameMgrSql(query);
    const int counted = Guarded("setOption", [&] { return readRowCount(found, rows); });
    // Without this return a failed lookup would leave rows at 0 and lead to an insert, possibly
    // beside a row that already exists.
    if (counted != kOk)
        return counted;
    SqlStatement write;
    if (rows != 0) {
        write = SqlStatement("update tOption set value=");
        write.quoted(value, "option value").text(" where name=").quoted(name, "option name");
    } else {
        write = SqlStatement("insert into tOption (name,value) values (");
        write.quoted(name, "option name").text(",").quoted(value, "option value").text(")");
    }
    if (!write.ok())
        return kNoReply;
    const QByteArray written = SendGameMgrSql(write);
    return Guarded("setOption", [&] { return ReadStatus(written, nullptr); });
}

int SrcDataAccess::setP2PSettings(const P2PSettings &settings, int *stored)
{
    // Cleared before the first write so that an early return leaves a true count: if the third
    // option fails, *stored is 2 and the first two options stay written.
    if (stored)
        *stored = 0;
    // The order of this array is the order of the writes, which is what lets a caller tell from
    // *stored which options were reached.
    const std::pair<const QString *, QString> values[] = {
        {&kTaskNum, decimal(settings.p2ptasknum)},
        {&kFiberMode, decimal(settings.p2pfibermode)},
        {&kSpeed, decimal(settings.p2pdspeed)},
        {&kTimeSpeed, decimal(settings.enablep2ptimespeed ? 1 : 0)},
    };
    for (const auto &option : values) {
        const int result = setOption(*option.first, option.second);
        if (result != kOk)
            return result;
        if (stored)
            ++*stored;
    }
    return kOk;
}

int SrcDataAccess::getSpeedLimits(SpeedLimitDay &hours, QString *errorText)
{
    const QByteArray reply = SendGameMgrSql("select TIMES,enableupdate,speed from tSpeedLimit");
    return Guarded("getSpeedLimits", [&] {
        return ReadRows(reply, errorText, [&](SqlReply &row) {
            // All three columns are read before the hour is tested, so that a row with an hour of
            // 24 or more is used up completely before it is dropped.
            const quint32 hour = row.readU32();
            const quint32 enable = row.readU32();
            const quint32 speed = row.readU32();
            if (hour >= hours.size())
                return;
            hours[hour].enableupdate = enable != 0;
            hours[hour].speed = int(speed);
        });
    });
}

int SrcDataAccess::setSpeedLimits(const SpeedLimitDay &hours, SpeedLimitFailures *failures)
{
    SpeedLimitFailures local;
    // The local record stands in when the caller wants no report, so the loop needs no null tests.
    // Clearing it next keeps hours from an earlier call out of the report.
    SpeedLimitFailures &failed = failures ? *failures : local;
    failed = SpeedLimitFailures();
    int result = kOk;
    for (quint32 h = 0; h < hours.size(); ++h) {
        SqlStatement query("select * from tSpeedLimit where TIMES=");
        query.number(h);
        quint32 rows = 0;
        const QByteArray found = SendGameMgrSql(query);
        const int counted = Guarded("setSpeedLimits", [&] { return readRowCount(found, rows); });
        // Silence ends the whole run, unlike an error status, so the remaining hours don't each
        // wait for a server that isn't answering. If hour 3 is refused and hour 7 gets no reply,
        // refused holds 3, unanswered is 7 and hours 8 to 23 are not tried.
        if (counted == kNoReply) {
            failed.unanswered = int(h);
            return kNoReply;
        }
        if (counted != kOk) {
            result = kServiceError; // this hour is not written; the others go on
            failed.refused.append(int(h));
            continue;
        }
        const quint32 enable = hours[h].enableupdate ? 1 : 0;
        const quint32 speed = quint32(hours[h].speed);
        SqlStatement write;
        // The lookup is repeated for each hour, so a table with only some of the hours gets
        // updates for those and inserts for the rest.
        if (rows != 0) {
            write = SqlStatement("update tSpeedLimit set enableupdate=");
            write.number(enable).text(",speed=").number(speed).text(" where TIMES=").number(h);
        } else {
            write = SqlStatement("insert into tSpeedLimit (TIMES,enableupdate,speed) values (");
            write.number(h).text(",").number(enable).text(",").number(speed).text(")");
        }
        const QByteArray written = SendGameMgrSql(write);
        const int stored = Guarded("setSpeedLimits", [&] { return ReadStatus(written, nullptr); });
        // The hour counts as unanswered here too, although the server may have carried out the
        // write before the reply was lost.
        if (stored == kNoReply) {
            failed.unanswered = int(h);
            return kNoReply;
        }
        // An hour can't be listed twice, since a refused lookup has already moved on to the next
        // hour.
        if (stored != kOk) {
            result = kServiceError;
            failed.refused.append(int(h));
        }
    }
    // One refused hour is enough to make this kServiceError; later successes don't reset it.
    return result;
}
