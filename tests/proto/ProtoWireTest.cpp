// The bytes of the services' messages as the schemas define them: every row is a
// message written in text form and the exact bytes it must travel as.
#include "vdiskless/vdiskless.pb.h"
#include "vgamemgr/plmsg.pb.h"
#include "vgamemgr/publicmsg.pb.h"
#include "vgamemgr/strmsg.pb.h"
#include "vservice/vservice.pb.h"

#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/field_comparator.h>
#include <google/protobuf/util/message_differencer.h>

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace gp = google::protobuf;

namespace {

// Referencing one class of each schema keeps every file's registration linked in.
bool linkAllSchemas()
{
    // The tests below reach message types by name only, so these calls are what ties the binary to
    // the generated code. With static libraries a linker may drop an object that nothing refers
    // to, and its types would then be missing from the pool.
    return vn_msg::vservice::com::loginaccount_req::descriptor()
        && vn_msg::vdiskless::com::getclientstatistic_ack::descriptor()
        && plmsg::pl_msg::descriptor()
        && vn_msg::vgamemgr::publicmsg::gamelistinfo_ack::descriptor()
        && strmsg::str_msg::descriptor();
}

// Makes an empty message from its full type name, or returns null when the generated pool has no
// such type. The caller owns the result.
std::unique_ptr<gp::Message> newMessage(const QString &type)
{
    // The name must carry the package and any outer message, joined with dots, as in
    // "vn_msg.vservice.com.querydiskinfo_ack.diskinfo".
    const gp::Descriptor *d =
        gp::DescriptorPool::generated_pool()->FindMessageTypeByName(type.toStdString());
    if (!d)
        return nullptr;
    // The prototype belongs to the factory and is shared, so New() is called on it to get a
    // separate message that can be changed.
    return std::unique_ptr<gp::Message>(
        gp::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

// Null stands for both an unknown type and text the schema does not accept, so callers test one
// pointer. Empty text gives a message with nothing set.
std::unique_ptr<gp::Message> fromText(const QString &type, const QString &text)
{
    std::unique_ptr<gp::Message> m = newMessage(type);
    if (m && !gp::TextFormat::ParseFromString(text.toStdString(), m.get()))
        return nullptr;
    return m;
}

// Compares field by field, including which fields are present. The differencer also looks at
// unknown fields, which is why read() drops them from its copy first.
bool sameContent(const gp::Message &a, const gp::Message &b)
{
    gp::util::DefaultFieldComparator comparator;
    // NaN is not equal to itself, so without this the NaN rows would fail even when the value came
    // through intact.
    comparator.set_treat_nan_as_equal(true);
    gp::util::MessageDifferencer differencer;
    // The differencer only borrows the comparator. Declaring the comparator first means it is
    // destroyed last.
    differencer.set_field_comparator(&comparator);
    return differencer.Compare(a, b);
}

QString describe(const gp::Message &m)
{
    return QString::fromStdString(m.ShortDebugString());
}

// Collects what the runtime logs while it is alive.
class LogCapture
{
public:
    // Starts with an empty buffer and takes over the runtime's process-wide log handler, keeping
    // the old one for the destructor.
    LogCapture()
    {
        // The buffer is shared by all instances, so creating a second capture wipes what the first
        // one collected. Read text() before making another.
        s_lines.clear();
        m_previous = gp::SetLogHandler(&LogCapture::collect);
    }
    // Puts back the handler found at construction, so overlapping captures have to end in reverse
    // order of creation.
    ~LogCapture() { gp::SetLogHandler(m_previous); }
    QString text() const { return s_lines.join('\n'); }

private:
    // The handler is a plain function pointer with no context argument, so this has to be static
    // and write to static storage. Level, file and line are dropped; only the message text is
    // kept.
    static void collect(gp::LogLevel, const char *, int, const std::string &message)
    {
        s_lines << QString::fromStdString(message);
    }
    static inline QStringList s_lines;
    gp::LogHandler *m_previous = nullptr;
};

// fromHex skips characters that are not hex digits, which lets the rows separate bytes with
// spaces: "0A 05" gives two bytes.
QByteArray hex(const char *bytes)
{
    return QByteArray::fromHex(bytes);
}

// These three helpers add the package in front of a message name. Nested types are passed with
// their dots, and the plmsg and strmsg types are written out in full in the rows.
QString vs(const char *name) { return QStringLiteral("vn_msg.vservice.com.") + name; }
QString vd(const char *name) { return QStringLiteral("vn_msg.vdiskless.com.") + name; }
QString pm(const char *name) { return QStringLiteral("vn_msg.vgamemgr.publicmsg.") + name; }

// A raw string, so the quotes and backslashes reach the text-format parser, which decodes the
// escapes itself. Decoding them in C++ would put a zero byte at the front and end the string
// there. It must stay equal to the 16 bytes of kMd5Hex: \010 is 08, \t is 09, \013 is 0B.
const char *const kMd5Text = R"("\000\001\002\003\004\005\006\007\010\t\n\013\014\r\016\017")";
const char *const kMd5Hex = "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";

} // namespace

// Qt Test runs write, read and mergeZero once for each row of the slot of the same name ending in
// _data. write goes from text to bytes and back, read starts from bytes a peer might send, and
// mergeZero checks how zero values merge.
class ProtoWireTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void write_data();
    void write();
    void read_data();
    void read();
    void mergeZero_data();
    void mergeZero();
};

void ProtoWireTest::initTestCase()
{
    // When initTestCase fails, Qt Test runs none of the other test functions, so a missing schema
    // shows up once here and not in every row.
    QVERIFY(linkAllSchemas());
}

void ProtoWireTest::write_data()
{
    // The column names and types must match the QFETCH lines in write().
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("wire");

    // An empty wire means the message takes no bytes at all, which is the expected form when every
    // field is unset or holds its default.
    const auto row = [](const char *name, const QString &type, const QString &text,
                        const QByteArray &wire) {
        QTest::newRow(name) << type << text << wire;
    };
    const QString md5 = QString::fromLatin1(kMd5Text);
    const QByteArray md5Bytes = hex(kMd5Hex);

    // Management service: empty lists and entries whose fields hold their defaults.
    row("empty file list", vs("nodequeryfilelist_ack"), "", "");
    row("empty directory list", vs("querydirinfo_ack"), "", "");
    row("empty option list", vs("getoption_ack"), "", "");
    row("empty task list", vs("gettasklist_ack"), "", "");
    row("temperatures, counts 0", vs("getclienttemperature_ack"), "counts: 0", "");
    // A tag is the field number shifted left by three, plus the wire type: field 1 with type 2
    // (length-delimited) gives 0A, followed by length 0. The entry is written although it is
    // empty, so the reader still counts one.
    row("default file entry", vs("nodequeryfilelist_ack"), "vfilelist {}", hex("0A 00"));
    // A nested message has presence, so an empty one is sent as tag and length 0, unlike the
    // absent one in the next row.
    row("empty clienthds present", vs("ClientInfo"), "clienthds {}", hex("12 00"));
    row("clienthds absent", vs("ClientInfo"), "", "");
    row("empty client present", vs("reportclientinfo_req"), "client {}", hex("0A 00"));
    // Field 10 as a varint has tag 10 * 8 = 80 = 50 hex, and field 11 as text has 11 * 8 + 2 = 90
    // = 5A hex. The entry is 2 + 3 = 5 bytes long.
    row("boottask fields 10 and 11", vs("gettasklist_ack"),
        R"(vboottask { exerule: 1 criticalprogress: "a" })", hex("0A 05 50 01 5A 01 61"));
    // A varint carries seven bits per byte, lowest first, with the top bit set on all but the
    // last. 32 bits need four full groups and a last byte with the remaining four bits, 0F.
    row("uint32 max", vs("nodequeryfilelist_ack.filelist"), "filesize: 4294967295",
        hex("10 FF FF FF FF 0F"));
    // The enum is open: a number without a name is kept and sent as it is.
    row("unnamed enum number", vs("reportclientevent_req"), "eventid: 9", hex("10 09"));
    // A negative enum number is sign-extended to 64 bits before encoding, so it takes ten bytes:
    // nine groups of seven bits and a last byte with the one bit left.
    row("negative enum number", vs("reportclientevent_req"), "eventid: -1",
        hex("10 FF FF FF FF FF FF FF FF FF 01"));

    // Management service: login.
    row("login accepted", vs("loginaccount_ack"), "loginsuccess: 0", "");
    row("login refused -1", vs("loginaccount_ack"), "loginsuccess: -1",
        hex("08 FF FF FF FF FF FF FF FF FF 01"));
    row("login wrong password -2", vs("loginaccount_ack"), "loginsuccess: -2",
        hex("08 FE FF FF FF FF FF FF FF FF 01"));
    // A single text field that is empty is not sent, so an empty password and a missing one look
    // the same on the wire.
    row("login empty password", vs("loginaccount_req"), "", "");
    row("login password", vs("loginaccount_req"), R"(password: "abc")", hex("12 03 61 62 63"));

    // Management service: disks, float and double fields.
    row("diskRate 0.5", vs("querydiskinfo_ack.diskinfo"), "diskRate: 0.5", hex("2D 00 00 00 3F"));
    // diskRead is a double, so it takes eight little-endian bytes after a tag of wire type 1;
    // diskRate in the row above is a float with four bytes and wire type 5. Mixing up the two
    // types would change both tag and length.
    row("diskRead 0.5", vs("querydiskinfo_ack.diskinfo"), "diskRead: 0.5",
        hex("31 00 00 00 00 00 00 E0 3F"));
    row("diskWrite 0.5", vs("querydiskinfo_ack.diskinfo"), "diskWrite: 0.5",
        hex("39 00 00 00 00 00 00 E0 3F"));
    row("cpurate 0.5", vs("querysvrmonitor_ack.cpuinfo"), "cpurate: 0.5", hex("1D 00 00 00 3F"));
    row("memoryall 0.5", vs("querysvrmonitor_ack.memoryinfo"), "memoryall: 0.5",
        hex("0D 00 00 00 3F"));
    row("memoryfree 0.5", vs("querysvrmonitor_ack.memoryinfo"), "memoryfree: 0.5",
        hex("15 00 00 00 3F"));
    row("diskRate 0", vs("querydiskinfo_ack.diskinfo"), "diskRate: 0 diskRead: 0", "");
    // The runtime here writes a negative zero (its sign bit is set).
    row("diskRate -0", vs("querydiskinfo_ack.diskinfo"), "diskRate: -0", hex("2D 00 00 00 80"));
    row("diskRead -0", vs("querydiskinfo_ack.diskinfo"), "diskRead: -0",
        hex("31 00 00 00 00 00 00 00 80"));
    row("diskRate NaN", vs("querydiskinfo_ack.diskinfo"), "diskRate: nan", hex("2D 00 00 C0 7F"));
    row("diskRead NaN", vs("querydiskinfo_ack.diskinfo"), "diskRead: nan",
        hex("31 00 00 00 00 00 00 F8 7F"));
    // 2^40 is five groups of zero bits (35 bits) and then 2^5 = 20 hex in the sixth byte.
    row("disksize 2^40", vs("querydiskinfo_ack.diskinfo"), "disksize: 1099511627776",
        hex("18 80 80 80 80 80 20"));
    // The entry length 0B is 2 + 3 + 4 + 2 bytes. The size 1048576 is 2^20, two zero groups and
    // then 2^6 = 40 hex.
    row("disk entry", vs("querydiskinfo_ack"),
        R"(tdiskinfo { disk: 68 diskname: "D" disksize: 1048576 diskfreesize: 1 })",
        hex("0A 0B 08 44 12 01 44 18 80 80 40 20 01"));

    // Management service: presence of nested messages and empty texts in lists.
    row("monitor parts absent", vs("querysvrmonitor_ack"), "", "");
    row("monitor cpu present", vs("querysvrmonitor_ack"), "cpu {}", hex("12 00"));
    row("monitor memory present", vs("querysvrmonitor_ack"), "memory {}", hex("1A 00"));
    row("monitor os present", vs("querysvrmonitor_ack"), "os {}", hex("22 00"));
    // Presence holds at each level: the card is two bytes long only because its empty address is
    // itself sent as 22 00.
    row("default address of a card", vs("queryipinfo_ack"), "vnetcardinfo { vipinfo {} }",
        hex("12 02 22 00"));
    // This field is a list of texts, so one empty entry is still sent. A single text field with
    // the same value would leave no bytes.
    row("empty dump file name", vs("deldumpfile_req"), R"(filename: "")", hex("0A 00"));
    row("empty machine name", vs("cleartemperture_req"), R"(machine: "")", hex("0A 00"));
    row("empty config file path", vs("delgameconfigfile_req"), R"(tfilepath: "")", hex("0A 00"));
    // Numbers in a list share one tag and one byte length, not a count: 1 + 1 + 5 = 7 bytes for
    // the three values.
    row("node addresses packed", vs("querynodestatus_req"), "ip: [1, 2, 2147483648]",
        hex("0A 07 01 02 80 80 80 80 08"));
    // An empty packed list is left out altogether, without a tag or a zero length.
    row("no node addresses", vs("querynodestatus_req"), "", "");

    // Management service: SSD, online machines, maximum online count.
    row("ssd allsize", vs("reportssdinfo_req"), "allsize: 4294967296", hex("10 80 80 80 80 10"));
    row("ssd downsize", vs("reportssdinfo_req"), "downsize: 4294967296", hex("18 80 80 80 80 10"));
    row("ssd sync allsize", vs("queryssdimagesyncinfo_ack.tssdinfo"), "allsize: 4294967296",
        hex("10 80 80 80 80 10"));
    row("ssd sync downsize", vs("queryssdimagesyncinfo_ack.tssdinfo"), "downsize: 4294967296",
        hex("18 80 80 80 80 10"));
    row("no machines online", vs("queryonlinemachine_ack"), "", "");
    row("default online machine", vs("queryonlinemachine_ack"), "vtclient {}", hex("0A 00"));
    // 300 is AC 02: its low seven bits are 2C, the continuation bit makes that AC, and 300 / 128
    // leaves 2.
    row("online machine", vs("queryonlinemachine_ack"),
        R"(vtclient { machine: "PC01" modeflag: 1 onlinetime: 300 })",
        hex("0A 0B 0A 04 50 43 30 31 10 01 18 AC 02"));
    row("max online 0", vs("querymaxonlinecount_ack"), "onlinecount: 0", "");
    row("max online 37", vs("querymaxonlinecount_ack"), "onlinecount: 37", hex("08 25"));
    row("ssd deploy defaults", vs("modifyssddeploy_req"), "clientip: 0 ssddeploy: false", "");

    // Diskless service: images and restore points.
    row("imagetype -1", vd("addimage_req"), "imagetype: -1", hex("28 01"));
    // imagetype uses zigzag encoding, which interleaves the signs: -1 becomes 1, 1 becomes 2 and
    // -2 becomes 3. Small negative values stay at one byte, and the minimum becomes 4294967295,
    // five bytes.
    row("imagetype 1", vd("addimage_req"), "imagetype: 1", hex("28 02"));
    row("imagetype -2", vd("addimage_req"), "imagetype: -2", hex("28 03"));
    row("imagetype min", vd("addimage_req"), "imagetype: -2147483648", hex("28 FF FF FF FF 0F"));
    row("image without configs", vd("checkpassword_ack"), "vmirrorinfo {}", hex("12 00"));
    row("image with default config", vd("checkpassword_ack"), "vmirrorinfo { vconfiginfo {} }",
        hex("12 02 22 00"));
    row("all defaults", vd("clientgetimageinfo_ack"), "", "");

    // Diskless service: statistics, image list, cache rates.
    row("mirror ids packed", vd("setmirrordelete_req"), "delfile: true mirrorid: [1, 2, 300]",
        hex("08 01 12 04 01 02 AC 02"));
    row("no mirror ids", vd("setmirrordelete_req"), "delfile: true", hex("08 01"));
    // Zero is dropped for a single number but not inside a list, where it is an element and counts
    // towards the length.
    row("restoreid single 0", vd("getallmirrorinfo_ack.mirrorinfo.mirrorconfig"),
        "restoreid: [0]", hex("32 01 00"));
    row("rstupdatetime single 0", vd("getallmirrorinfo_ack.mirrorinfo.mirrorconfig"),
        "rstupdatetime: [0]", hex("3A 01 00"));
    // Texts cannot be packed, so each has its own tag and length, and the empty one is sent as 42
    // 00.
    row("restorename not packed", vd("getallmirrorinfo_ack.mirrorinfo.mirrorconfig"),
        R"(restorename: ["a", ""])", hex("42 01 61 42 00"));
    row("default image and config", vd("getallmirrorinfo_ack"),
        "tmirrorinfo { vmirrorconfig {} }", hex("0A 02 5A 00"));
    // Lengths build up from the inside: the config takes 2 + 2 + 3 + 3 + 3 = 13 bytes (0D), and
    // the image takes 2 for its id, 2 for the config's tag and length and those 13, 17 in all (11
    // hex).
    row("image with restore point", vd("getallmirrorinfo_ack"),
        R"(tmirrorinfo { mirrorid: 2 vmirrorconfig { mirrorconfigid: 1 restorenum: 1 )"
        R"(restoreid: [3] rstupdatetime: [4] restorename: ["r"] } })",
        hex("0A 11 08 02 5A 0D 08 01 20 01 32 01 03 3A 01 04 42 01 72"));
    row("cache rate 0.5", vd("getcacheinfo_ack.cacheidrate"), "cacheid: 1 rate: 0.5",
        hex("08 01 11 00 00 00 00 00 00 E0 3F"));
    row("cache rate 0", vd("getcacheinfo_ack.cacheidrate"), "rate: 0", "");
    row("cache rate -0", vd("getcacheinfo_ack.cacheidrate"), "rate: -0",
        hex("11 00 00 00 00 00 00 00 80"));
    row("cache rate negative", vd("getcacheinfo_ack.cacheidrate"), "rate: -0.5",
        hex("11 00 00 00 00 00 00 E0 BF"));
    row("cache rate NaN", vd("getcacheinfo_ack.cacheidrate"), "rate: nan",
        hex("11 00 00 00 00 00 00 F8 7F"));
    row("disk cache rate", vd("getcacheinfo_ack.cacherate"), "rate: 0.5",
        hex("29 00 00 00 00 00 00 E0 3F"));
    row("totalsendbytes 2^32", vd("getclientstatistic_ack.statistic"),
        "totalsendbytes: 4294967296", hex("40 80 80 80 80 10"));
    row("client statistic", vd("getclientstatistic_ack"),
        "svrtime: 1000 tstatistic { clientip: 16820416 acceptime: 400 writedriver: 1 }",
        hex("08 E8 07 12 0A 10 C0 D1 82 08 18 90 03 68 01"));
    row("needupdatebytes -1", vd("getmirrorsyncstatus_ack.mirrorsyncstatus"),
        "needupdatebytes: -1", hex("28 FF FF FF FF FF FF FF FF FF 01"));
    row("tasktype 5", vd("getmirrorsyncstatus_ack.mirrorsyncstatus"), "tasktype: 5", hex("50 05"));
    row("tasktype -1", vd("getmirrorsyncstatus_ack.mirrorsyncstatus"), "tasktype: -1",
        hex("50 FF FF FF FF FF FF FF FF FF 01"));

    // Diskless service: the rest of the schema.
    row("remake make_type", vd("notifyremakeclientdisk_req"), "type: make_type", "");
    // Like make_type above, handle_add is the enum's zero value, so naming it in the text still
    // produces no bytes.
    row("handle_add defaults", vd("handleimage_req"), "type: handle_add", "");
    row("remake type 7", vd("notifyremakeclientdisk_req"), "type: 7", hex("08 07"));
    row("remake type -1", vd("notifyremakeclientdisk_req"), "type: -1",
        hex("08 FF FF FF FF FF FF FF FF FF 01"));
    row("image ids packed", vd("handleimage_req"), "vimageid: [1, 300]", hex("42 03 01 AC 02"));
    row("default file info", vd("getpnpfilelist_ack"), "vfileinfo {}", hex("12 00"));
    row("tmirrorinfo absent", vd("getallmirrorinfoex_ack.mirrorinfoex"), "", "");
    row("tmirrorinfo present", vd("getallmirrorinfoex_ack.mirrorinfoex"), "tmirrorinfo {}",
        hex("52 00"));
    // One-byte tags end at field 15. Field 16 gives 16 * 8 + 2 = 130, which as a varint is 82 01.
    row("field 16 two-byte tag", vd("getallmirrorinfoex_ack.mirrorinfoex.mirrorinfo"),
        "vmirrorconfig {}", hex("82 01 00"));
    row("bools packed",
        vd("getallmirrorinfoex_ack.mirrorinfoex.mirrorconfigfileinfoex"),
        "restorepointneedsync: [true, false, true]", hex("0A 03 01 00 01"));
    row("int64 -1 packed",
        vd("getallmirrorinfoex_ack.mirrorinfoex.mirrorconfigfileinfoex"),
        "restoreimtime: [-1]", hex("12 0A FF FF FF FF FF FF FF FF FF 01"));
    // These are the same ten value bytes that a signed -1 produces; only the schema's type tells a
    // reader which number is meant.
    row("startsector max", vd("mirrorreaddata_req"), "startsector: 18446744073709551615",
        hex("20 FF FF FF FF FF FF FF FF FF 01"));
    row("negative offset", vd("mirrorreadfile_req"), "offset: -5",
        hex("20 FB FF FF FF FF FF FF FF FF 01"));
    // The empty name must be sent too, or "x" would move to the front of the list.
    row("restorename empty first",
        vd("getallmirrorinfoex_ack.mirrorinfoex.mirrorinfo.mirrorconfig"),
        R"(restorename: ["", "x"])", hex("4A 00 4A 01 78"));

    // Game list and status text.
    row("empty game list", "plmsg.pl_msg", "", "");
    row("game category", "plmsg.pl_msg", R"(vtype { tkey: 1 tname: "a" tshow: 1 })",
        hex("1A 07 08 01 12 01 61 18 01"));
    row("gsize above 32 bits", "plmsg.pl_msg", "vgame { gsize: 4294967296 }",
        hex("22 06 50 80 80 80 80 10"));
    row("utype 7", "plmsg.pl_msg", "utype: 7", hex("10 07"));
    row("gl_msg negative flag", "plmsg.gl_msg", "flag: -1",
        hex("08 FF FF FF FF FF FF FF FF FF 01"));
    row("str_msg negative flag", "strmsg.str_msg", "flag: -1",
        hex("08 FF FF FF FF FF FF FF FF FF 01"));

    // Game-list transfer.
    row("list info", pm("gamelistinfo_ack"), "md5: " + md5 + " length: 61441",
        hex("0A 10") + md5Bytes + hex("10 81 E0 03"));
    // Index and offset are both 0 here and are left out, so the block size (tag 20) follows the
    // md5 directly. 61440 is encoded as 80 E0 03.
    row("first block", pm("gamelistblock_req"), "md5: " + md5 + " blocksize: 61440",
        hex("0A 10") + md5Bytes + hex("20 80 E0 03"));
    // With the 61441 bytes announced by the list info, the first block covers 61440 and this one,
    // starting at offset 61440, the single byte left.
    row("second block", pm("gamelistblock_req"),
        "md5: " + md5 + " blockindex: 1 blockoffset: 61440 blocksize: 1",
        hex("0A 10") + md5Bytes + hex("10 01 18 80 E0 03 20 01"));
    row("block reply", pm("gamelistblock_ack"), R"(blocksize: 3 blockdata: "\000\001\002")",
        hex("10 03 1A 03 00 01 02"));

    // P2P download queue.
    row("empty download request", pm("P2P_ADD_DB_req"), "", "");
    row("download request", pm("P2P_ADD_DB_req"), "vdb { gid: 1234 autoupdate: true disk: 68 }",
        hex("0A 07 08 D2 09 10 01 18 44"));
    row("repair request", pm("P2P_SM_ADDTASK_req"), "vaddtask { gid: 7 forcerepair: true }",
        hex("0A 04 08 07 10 01"));
    row("task ids packed", pm("P2P_SM_GETALLTASKID_res"), "gid: [1, 150, 300]",
        hex("0A 05 01 96 01 AC 02"));
    // result is zigzag encoded like imagetype, so -1 is one byte here, while the flag fields above
    // need ten.
    row("port map result -1", pm("P2P_SM_CHECKPORTMAP_res"), "result: -1", hex("08 01"));
    // 4278190080 is FF000000 in hex. Its 24 low zero bits fill three whole groups and part of the
    // fourth, which gives 80 80 80 F8 0F.
    row("task finished", pm("P2P_SM_GETALLTASK_res"), "vqueue { status: 4278190080 }",
        hex("1A 06 28 80 80 80 F8 0F"));
    row("task in queue", pm("P2P_SM_GETALLTASK_res"),
        R"(sendspeed: 5 vqueue { type: wait gid: 9 path: "D" timeleft: 1999 })",
        hex("08 05 1A 0A 08 02 10 09 1A 01 44 60 CF 0F"));

    // Update queue.
    row("update status request", pm("UPDATE_SM_ALLTASKSTATUS_req"), "bdetail: true", hex("08 01"));
    row("update copy request", pm("UPDATE_ADD_DB_req"), "vdb { gid: 5 disk: 69 }",
        hex("0A 04 08 05 10 45"));
    row("update task", pm("UPDATE_SM_ALLTASKSTATUS_res"),
        "vinfo { type: finish gid: 3 needsupdatebytes: 10 updatedbytes: 4 letftime: 2 }",
        hex("2A 0A 08 02 10 03 28 0A 30 04 40 02"));
    // For these types only the empty message is checked here. Each name serves both as row name
    // and, through pm(), as type.
    const char *const empties[] = {
        "KUPDATE_APP_IDCUPDATECOUNTS_req", "KUPDATE_APP_IDCUPDATECOUNTS_res",
        "KUPDATE_APP_DOWNLIST_req",        "KUPDATE_APP_DOWNLIST_res",
        "KUPDATE_APP_DOWNSPEED_req",       "KUPDATE_APP_DOWNSPEED_res",
        "KUPDATE_APP_NEEDDOWNCOUNTS_req",  "KUPDATE_APP_NEEDDOWNCOUNTS_res",
        "KUPDATE_APP_UPFAILDCOUNTS_req",   "KUPDATE_APP_UPFAILDCOUNTS_res",
        "KUPDATE_APP_SYNCFAILCOUNTS_req",  "KUPDATE_APP_SYNCFAILCOUNTS_res",
    };
    for (const char *name : empties)
        row(name, pm(name), "", "");

    // Game disks, directories, index, port map.
    row("index STOP_TYPE", pm("makeindex_req"), "type: STOP_TYPE", hex("28 02"));
    // The zero port is left out and the zigzag status -2 becomes 3.
    row("port map status -2", pm("setportmap_req"), "port: 0 status: -2", hex("10 03"));
    row("delete game", pm("COM_SM_DELETEGAME_req"), "gid: 300 delfiles: true",
        hex("08 AC 02 10 01"));
    row("two directory entries", pm("getdirinfo_ack"),
        R"(vdirinfo { dirname: "a" } vdirinfo { bfile: true })",
        hex("0A 03 0A 01 61 0A 02 18 01"));
}

// Checks both directions for one row: the message built from text must serialise to the expected
// bytes, and those bytes must parse back to an equal message with nothing logged on the way.
void ProtoWireTest::write()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QByteArray, wire);

    std::unique_ptr<gp::Message> built = fromText(type, text);
    QVERIFY2(built, qPrintable("cannot build " + type + " from: " + text));

    // As a sender does it: size first, then serialise into a buffer of that size.
    LogCapture log;
    // The size may be 0, as in the rows with an empty wire; the array is then empty and
    // serialising still has to succeed.
    QByteArray out(int(built->ByteSizeLong()), '\0');
    QVERIFY(built->SerializeToArray(out.data(), out.size()));
    // Compared as hex text so that a failure prints readable bytes.
    QCOMPARE(out.toHex(' '), wire.toHex(' '));

    std::unique_ptr<gp::Message> parsed = newMessage(type);
    QVERIFY(parsed->ParseFromArray(wire.constData(), wire.size()));
    QVERIFY2(sameContent(*built, *parsed), qPrintable(describe(*parsed)));
    QCOMPARE(log.text(), QString());
}

// Bodies here need not be in the form this runtime writes. Each row therefore gives the expected
// content and, separately, the bytes expected when the message is written again.
void ProtoWireTest::read_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<QString>("known");    // the declared fields read, in text form
    QTest::addColumn<QByteArray>("rewritten");
    QTest::addColumn<QString>("logged");   // the field named by the runtime's error

    // Leaving out the last argument means that the read must log nothing at all.
    const auto row = [](const char *name, const QString &type, const QByteArray &body,
                        bool parses, const QString &known, const QByteArray &rewritten,
                        const QString &logged = QString()) {
        QTest::newRow(name) << type << body << parses << known << rewritten << logged;
    };

    // Repeated numbers given one record per value read as the packed list.
    row("node addresses unpacked", vs("querynodestatus_req"),
        hex("08 01 08 02 08 80 80 80 80 08"), true, "ip: [1, 2, 2147483648]",
        hex("0A 07 01 02 80 80 80 80 08"));
    // A reader accepts one record per value (tag 10) for a packed field (tag 12); writing the
    // message again gives the packed form.
    row("mirror ids unpacked", vd("setmirrordelete_req"), hex("08 01 10 01 10 02 10 AC 02"),
        true, "delfile: true mirrorid: [1, 2, 300]", hex("08 01 12 04 01 02 AC 02"));
    // Both forms may mix in one body. Values are appended in the order they arrive: 1, then 300
    // from the packed record, then 5.
    row("image ids mixed", vd("handleimage_req"), hex("40 01 42 02 AC 02 40 05"), true,
        "vimageid: [1, 300, 5]", hex("42 04 01 AC 02 05"));
    row("task ids unpacked", pm("P2P_SM_GETALLTASKID_res"), hex("08 01 08 96 01 08 AC 02"),
        true, "gid: [1, 150, 300]", hex("0A 05 01 96 01 AC 02"));

    // Defaults and unnamed values.
    row("empty body, no machines", vs("queryonlinemachine_ack"), "", true, "", "");
    row("empty body, max online 0", vs("querymaxonlinecount_ack"), "", true, "", "");
    row("empty game list", "plmsg.pl_msg", "", true, "ver: 0 utype: ALL", "");
    // A non-zero varint reads as true, and the original 5 is lost: it is written back as 1.
    row("any non-zero bool", vd("addrestpoint_req"), hex("08 05"), true, "add: true", hex("08 01"));

    // Fields the schema does not declare are kept and written after the declared ones.
    row("unknown after errorinfo", vd("addrestpoint_ack"), hex("10 05 0A 01 61"), true,
        R"(errorinfo: "a")", hex("0A 01 61 10 05"));
    // Field 1 is unknown in this message, so its record is kept but moves behind the declared
    // field 2.
    row("no field 1 in pnp file list", vd("getpnpfilelist_ack"), hex("0A 01 61 12 00"), true,
        "vfileinfo {}", hex("12 00 0A 01 61"));
    row("fields of an empty message", pm("KUPDATE_APP_DOWNLIST_res"), hex("08 01"), true, "",
        hex("08 01"));
    // The tag of field 30 is 30 * 8 = 240, or F0 01. The unknown field stays inside its game entry
    // and is not moved to the outer message.
    row("field 30 in a game", "plmsg.pl_msg", hex("22 05 08 05 F0 01 01"), true,
        "vgame { gid: 5 }", hex("22 05 08 05 F0 01 01"));

    // Text that is not UTF-8 fails the read and is reported under the field's full name.
    row("event content", vs("reportclientevent_req"), hex("3A 01 FF"), false,
        R"(content: "\377")", hex("3A 01 FF"), vs("reportclientevent_req.content"));
    // Reading stops at the bad name in the second entry. The first entry and the bad text remain
    // in the message, while the third entry (0A 00) is never reached and so is missing from the
    // rewritten bytes.
    row("online machine name", vs("queryonlinemachine_ack"),
        hex("0A 06 0A 04 50 43 30 31 0A 03 0A 01 FF 0A 00"), false,
        R"(vtclient { machine: "PC01" } vtclient { machine: "\377" })",
        hex("0A 06 0A 04 50 43 30 31 0A 03 0A 01 FF"),
        vs("queryonlinemachine_ack.tclient.machine"));
    row("image password", vd("clientgetimageinfo_req"), hex("0A 01 FF"), false,
        R"(password: "\377")", hex("0A 01 FF"), vd("clientgetimageinfo_req.password"));
    row("image name", vd("checkpassword_ack"), hex("12 03 12 01 FF"), false,
        R"(vmirrorinfo { mirrorname: "\377" })", hex("12 03 12 01 FF"),
        vd("checkpassword_ack.mirrorinfo.mirrorname"));
    row("restore point name", vd("getallmirrorinfoex_ack.mirrorinfoex.mirrorinfo.mirrorconfig"),
        hex("4A 00 4A 01 FF"), false, R"(restorename: ["", "\377"])", hex("4A 00 4A 01 FF"),
        vd("getallmirrorinfoex_ack.mirrorinfoex.mirrorinfo.mirrorconfig.restorename"));
    row("category name", "plmsg.pl_msg", hex("1A 03 12 01 FF"), false,
        R"(vtype { tname: "\377" })", hex("1A 03 12 01 FF"), "plmsg.pl_msg.game_type.tname");
    row("game name", "plmsg.pl_msg", hex("22 03 1A 01 FF"), false, R"(vgame { gname: "\377" })",
        hex("22 03 1A 01 FF"), "plmsg.pl_msg.game.gname");
    row("directory path", pm("deldir_req"), hex("0A 01 FF"), false, R"(dirpath: "\377")",
        hex("0A 01 FF"), pm("deldir_req.dirpath"));
}

// A failed parse does not end the test: the message keeps what was read up to the error, and that
// part is compared and written again like a full one.
void ProtoWireTest::read()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, body);
    QFETCH(bool, parses);
    QFETCH(QString, known);
    QFETCH(QByteArray, rewritten);
    QFETCH(QString, logged);

    std::unique_ptr<gp::Message> parsed = newMessage(type);
    QVERIFY2(parsed, qPrintable("no message type " + type));
    {
        // This scope ends the capture before the second one below is created, so the two do not
        // share the buffer or restore handlers out of order.
        LogCapture log;
        QCOMPARE(parsed->ParseFromArray(body.constData(), body.size()), parses);
        // The quotes are part of the search, so the reported field must match the whole name and
        // not just a piece of a longer one.
        if (logged.isEmpty())
            QCOMPARE(log.text(), QString());
        else
            QVERIFY2(log.text().contains("'" + logged + "'"), qPrintable(log.text()));
    }

    std::unique_ptr<gp::Message> expected = fromText(type, known);
    QVERIFY2(expected, qPrintable("cannot build " + type + " from: " + known));
    // Works on a copy because parsed must keep its unknown fields for the rewrite check at the
    // end. DiscardUnknownFields also clears them in nested messages.
    std::unique_ptr<gp::Message> declared(parsed->New());
    declared->CopyFrom(*parsed);
    declared->DiscardUnknownFields();
    QVERIFY2(sameContent(*expected, *declared), qPrintable(describe(*declared)));

    LogCapture quiet; // writing text that is not UTF-8 logs again
    QCOMPARE(QByteArray::fromStdString(parsed->SerializeAsString()).toHex(' '),
             rewritten.toHex(' '));
}

void ProtoWireTest::mergeZero_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("source");
    // A plain number field has no presence, so merging treats zero as "not set" and leaves the
    // destination alone, while other values replace it.
    QTest::addColumn<double>("expected"); // the destination held 1.5 before the merge

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString cache = vd("getcacheinfo_ack.cacheidrate");
    const QString disk = vs("querydiskinfo_ack.diskinfo");
    QTest::newRow("double 0 keeps") << cache << "rate" << 0.0 << 1.5;
    // The runtime here copies a negative zero.
    QTest::newRow("double -0 copied") << cache << "rate" << -0.0 << -0.0;
    QTest::newRow("double NaN copied") << cache << "rate" << nan << nan;
    QTest::newRow("double -2.5 copied") << cache << "rate" << -2.5 << -2.5;
    QTest::newRow("float 0 keeps") << disk << "diskRate" << 0.0 << 1.5;
    QTest::newRow("float -0 copied") << disk << "diskRate" << -0.0 << -0.0;
    QTest::newRow("float NaN copied") << disk << "diskRate" << nan << nan;
}

// Sets the field in both messages through reflection, merges and checks the destination, so float
// and double fields share one test.
void ProtoWireTest::mergeZero()
{
    QFETCH(QString, type);
    QFETCH(QString, field);
    QFETCH(double, source);
    QFETCH(double, expected);

    std::unique_ptr<gp::Message> from = newMessage(type);
    std::unique_ptr<gp::Message> into = newMessage(type);
    QVERIFY(from && into);
    const gp::FieldDescriptor *f = from->GetDescriptor()->FindFieldByName(field.toStdString());
    QVERIFY(f);
    const gp::Reflection *r = from->GetReflection();
    // Reflection accessors must match the field's type exactly; SetDouble on a float field is a
    // fatal error in the runtime. The table's doubles convert to float without loss, since 1.5 and
    // the zeros are exact.
    const bool isFloat = f->cpp_type() == gp::FieldDescriptor::CPPTYPE_FLOAT;
    if (isFloat) {
        r->SetFloat(from.get(), f, float(source));
        r->SetFloat(into.get(), f, 1.5f);
    } else {
        r->SetDouble(from.get(), f, source);
        r->SetDouble(into.get(), f, 1.5);
    }

    into->MergeFrom(*from);
    const double merged = isFloat ? double(r->GetFloat(*into, f)) : r->GetDouble(*into, f);
    // NaN compares unequal to everything, itself included, so it needs its own check.
    if (std::isnan(expected)) {
        QVERIFY(std::isnan(merged));
    } else {
        QCOMPARE(merged, expected);
        // 0.0 and -0.0 compare as equal, so only the sign bit shows that the negative zero was
        // really copied.
        QCOMPARE(std::signbit(merged), std::signbit(expected));
    }
}

// Starts the tests without creating an application object; nothing here needs an event loop.
QTEST_APPLESS_MAIN(ProtoWireTest)
#include "ProtoWireTest.moc"
