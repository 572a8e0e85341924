// The generated descriptors against the services' schemas: file facts, counts,
// and every field and enum value the program builds or reads.
#include "vdiskless/vdiskless.pb.h"
#include "vgamemgr/plmsg.pb.h"
#include "vgamemgr/publicmsg.pb.h"
#include "vgamemgr/strmsg.pb.h"
#include "vservice/vservice.pb.h"

#include <google/protobuf/descriptor.pb.h>

#include <QtTest>

namespace gp = google::protobuf;
namespace vs = vn_msg::vservice::com;
namespace vd = vn_msg::vdiskless::com;
namespace pm = vn_msg::vgamemgr::publicmsg;

// addColumn() and QFETCH carry values by their meta-type, so these pointer types must be declared
// first, and outside any namespace. The rows can hold plain pointers because generated descriptors
// live as long as the program.
Q_DECLARE_METATYPE(const gp::FileDescriptor *)
Q_DECLARE_METATYPE(const gp::Descriptor *)
Q_DECLARE_METATYPE(const gp::EnumDescriptor *)

namespace {

// Totals for one schema file, built up by countMessage() and countEnum() through a reference. They
// start at zero, so each file needs a fresh Census.
struct Census {
    int messages = 0;
    int enums = 0;
    int fields = 0;
    QStringList extras; // anything the schemas must not carry
};

// An options message in which nothing is set serializes to zero bytes, so any size above 0 means
// that the schema sets something. An option written out with its default value counts too:
// deprecated = false still takes 2 bytes. The base class parameter lets file, message, field, enum
// and value options share this test.
bool hasOptions(const gp::Message &options)
{
    return options.ByteSizeLong() != 0;
}

// Findings are collected instead of failing at once, so a single run names all the deviations in a
// file.
void countEnum(const gp::EnumDescriptor *e, Census &c)
{
    ++c.enums;
    if (hasOptions(e->options()))
        c.extras << QString::fromStdString(e->full_name()) + " has options";
    if (e->reserved_range_count() || e->reserved_name_count())
        c.extras << QString::fromStdString(e->full_name()) + " has reserved values";
    for (int i = 0; i < e->value_count(); ++i) {
        if (hasOptions(e->value(i)->options()))
            c.extras << QString::fromStdString(e->value(i)->full_name()) + " has options";
    }
}

// Counts a message and, by recursion, all that is nested in it. getallmirrorinfo_ack holds
// mirrorinfo, which holds mirrorconfig, so this one top-level message adds at least 3 to the
// messages.
void countMessage(const gp::Descriptor *m, Census &c)
{
    ++c.messages;
    const QString name = QString::fromStdString(m->full_name());
    // A map field would show up here as well, because protobuf represents it by a nested entry
    // message that has the map_entry option set.
    if (hasOptions(m->options()))
        c.extras << name + " has options";
    // This count includes the synthetic oneof that protobuf creates for a proto3 field marked
    // optional, so such a field is reported too.
    if (m->oneof_decl_count())
        c.extras << name + " has a oneof";
    if (m->extension_range_count() || m->extension_count())
        c.extras << name + " has extensions";
    if (m->reserved_range_count() || m->reserved_name_count())
        c.extras << name + " has reserved fields";
    for (int i = 0; i < m->field_count(); ++i) {
        const gp::FieldDescriptor *f = m->field(i);
        ++c.fields;
        // A json_name and a default value belong to the field itself and not to its options
        // message, so hasOptions() alone would not see them.
        if (hasOptions(f->options()) || f->has_json_name() || f->has_default_value())
            c.extras << QString::fromStdString(f->full_name()) + " carries an option";
    }
    for (int i = 0; i < m->enum_type_count(); ++i)
        countEnum(m->enum_type(i), c);
    for (int i = 0; i < m->nested_type_count(); ++i)
        countMessage(m->nested_type(i), c);
}

} // namespace

class ProtoSchemaTest : public QObject
{
    Q_OBJECT

private slots:
    void fileLayout_data();
    void fileLayout();
    void usedField_data();
    void usedField();
    void usedEnumValue_data();
    void usedEnumValue();
};

// One row for each schema file, reached through the descriptor of any message in it. The numbers
// are totals over the whole file, so adding a message, enum or field to a schema means changing
// its row here.
void ProtoSchemaTest::fileLayout_data()
{
    QTest::addColumn<const gp::FileDescriptor *>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("package");
    // topLevel leaves out nested messages and messages includes them; for vservice the difference
    // is 89 - 70 = 19 nested ones.
    QTest::addColumn<int>("topLevel");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("enums");
    QTest::addColumn<int>("fields");

    QTest::newRow("vservice") << vs::loginaccount_req::descriptor()->file()
        << "vservice.proto" << "vn_msg.vservice.com" << 70 << 89 << 4 << 252;
    QTest::newRow("vdiskless") << vd::getclientstatistic_ack::descriptor()->file()
        << "vdiskless.proto" << "vn_msg.vdiskless.com" << 52 << 72 << 5 << 329;
    // The two nested messages, 4 - 2, are game_type and game, both of which usedField_data() goes
    // through.
    QTest::newRow("plmsg") << plmsg::pl_msg::descriptor()->file()
        << "plmsg.proto" << "plmsg" << 2 << 4 << 1 << 33;
    QTest::newRow("publicmsg") << pm::gamelistinfo_ack::descriptor()->file()
        << "publicmsg.proto" << "vn_msg.vgamemgr.publicmsg" << 54 << 70 << 4 << 127;
    QTest::newRow("strmsg") << strmsg::str_msg::descriptor()->file()
        << "strmsg.proto" << "strmsg" << 1 << 1 << 0 << 3;
}

void ProtoSchemaTest::fileLayout()
{
    QFETCH(const gp::FileDescriptor *, file);
    QFETCH(QString, name);
    QFETCH(QString, package);
    QFETCH(int, topLevel);
    QFETCH(int, messages);
    QFETCH(int, enums);
    QFETCH(int, fields);

    QCOMPARE(QString::fromStdString(file->name()), name);
    QCOMPARE(QString::fromStdString(file->package()), package);
    // The presence check in usedField() builds on this, since plain proto3 scalars do not record
    // whether they were set.
    QCOMPARE(file->syntax(), gp::FileDescriptor::SYNTAX_PROTO3);
    // Without imports, a field can refer only to message and enum types of its own file.
    QCOMPARE(file->dependency_count(), 0);
    QCOMPARE(file->service_count(), 0);
    QCOMPARE(file->extension_count(), 0);
    QCOMPARE(file->enum_type_count(), 0); // every enum is nested in a message
    QVERIFY(!hasOptions(file->options()));

    QCOMPARE(file->message_type_count(), topLevel);
    // The census starts from the top-level messages alone; countMessage() finds the nested ones
    // itself, so nothing is counted twice.
    Census census;
    for (int i = 0; i < file->message_type_count(); ++i)
        countMessage(file->message_type(i), census);
    QCOMPARE(census.messages, messages);
    QCOMPARE(census.enums, enums);
    QCOMPARE(census.fields, fields);
    // The text lists each finding with the full name of its owner, which tells where in the schema
    // to look.
    QVERIFY2(census.extras.isEmpty(), qPrintable(census.extras.join("; ")));
}

// Each row fixes name, number, type and repetition of one field. A field without a row is held
// only by the field total in fileLayout(), so code that starts to use another field needs a row
// here.
void ProtoSchemaTest::usedField_data()
{
    QTest::addColumn<const gp::Descriptor *>("message");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("number");
    // The type is kept as an int because the protobuf enum is not declared as a meta-type.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("repeated");
    QTest::addColumn<QString>("typeName"); // message or enum fields only

    using F = gp::FieldDescriptor;
    // The defaults describe a single scalar field. Message and enum fields must also pass
    // typeName, and for a single one that means writing out the false before it.
    const auto row = [](const gp::Descriptor *m, const char *field, int number, F::Type type,
                        bool repeated = false, const QString &typeName = QString()) {
        // The tag uses the short message name, so a nested message appears without its parent, as
        // in tclient.machine.
        QTest::addRow("%s.%s", m->name().c_str(), field)
            << m << QString::fromLatin1(field) << number << int(type) << repeated << typeName;
    };

    // Management service: login, online machines, maximum online count, disks.
    row(vs::loginaccount_req::descriptor(), "username", 1, F::TYPE_STRING);
    row(vs::loginaccount_req::descriptor(), "password", 2, F::TYPE_STRING);
    row(vs::loginaccount_req::descriptor(), "modifypassword", 3, F::TYPE_BOOL);
    row(vs::loginaccount_ack::descriptor(), "loginsuccess", 1, F::TYPE_INT32);
    row(vs::loginaccount_ack::descriptor(), "errmsg", 2, F::TYPE_STRING);
    row(vs::querymaxonlinecount_ack::descriptor(), "onlinecount", 1, F::TYPE_UINT32);
    // Type names follow the schema, with a dot before the nested message, while the generated C++
    // class joins the same parts with an underscore.
    row(vs::queryonlinemachine_ack::descriptor(), "vtclient", 1, F::TYPE_MESSAGE, true,
        "vn_msg.vservice.com.queryonlinemachine_ack.tclient");
    row(vs::queryonlinemachine_ack_tclient::descriptor(), "machine", 1, F::TYPE_STRING);
    row(vs::queryonlinemachine_ack_tclient::descriptor(), "modeflag", 2, F::TYPE_UINT32);
    row(vs::queryonlinemachine_ack_tclient::descriptor(), "onlinetime", 3, F::TYPE_UINT32);
    row(vs::querydiskinfo_ack::descriptor(), "tdiskinfo", 1, F::TYPE_MESSAGE, true,
        "vn_msg.vservice.com.querydiskinfo_ack.diskinfo");
    row(vs::querydiskinfo_ack_diskinfo::descriptor(), "disk", 1, F::TYPE_UINT32);
    row(vs::querydiskinfo_ack_diskinfo::descriptor(), "diskname", 2, F::TYPE_STRING);
    // uint32 and uint64 look alike on the wire, so a size read through the narrower type would
    // parse without an error and lose everything above 4294967295.
    row(vs::querydiskinfo_ack_diskinfo::descriptor(), "disksize", 3, F::TYPE_UINT64);
    row(vs::querydiskinfo_ack_diskinfo::descriptor(), "diskfreesize", 4, F::TYPE_UINT64);
    // The mix of float and double matters: a float takes 4 bytes and a double 8, under different
    // wire types, so one cannot be read as the other. Field names are case-sensitive, hence the
    // capital R.
    row(vs::querydiskinfo_ack_diskinfo::descriptor(), "diskRate", 5, F::TYPE_FLOAT);
    row(vs::querydiskinfo_ack_diskinfo::descriptor(), "diskRead", 6, F::TYPE_DOUBLE);
    row(vs::querydiskinfo_ack_diskinfo::descriptor(), "diskWrite", 7, F::TYPE_DOUBLE);

    // Diskless service: client statistics and the image list.
    const gp::Descriptor *stat = vd::getclientstatistic_ack_statistic::descriptor();
    row(vd::getclientstatistic_ack::descriptor(), "svrtime", 1, F::TYPE_UINT32);
    row(vd::getclientstatistic_ack::descriptor(), "tstatistic", 2, F::TYPE_MESSAGE, true,
        "vn_msg.vdiskless.com.getclientstatistic_ack.statistic");
    row(stat, "svrip", 1, F::TYPE_UINT32);
    row(stat, "clientip", 2, F::TYPE_UINT32);
    row(stat, "acceptime", 3, F::TYPE_UINT32);
    row(stat, "sendspeed", 4, F::TYPE_UINT32);
    row(stat, "recvspeed", 5, F::TYPE_UINT32);
    row(stat, "maxsendspeed", 6, F::TYPE_UINT32);
    row(stat, "maxrecvspeed", 7, F::TYPE_UINT32);
    // The two totals are 64 bits wide, unlike the 32-bit speeds before them, and code that copies
    // them has to keep that width.
    row(stat, "totalsendbytes", 8, F::TYPE_UINT64);
    row(stat, "totalrecvbytes", 9, F::TYPE_UINT64);
    row(stat, "mirrorid", 10, F::TYPE_UINT32);
    row(stat, "configid", 11, F::TYPE_UINT32);
    row(stat, "restoreid", 12, F::TYPE_UINT32);
    row(stat, "writedriver", 13, F::TYPE_UINT32);

    const gp::Descriptor *mirror = vd::getallmirrorinfo_ack_mirrorinfo::descriptor();
    row(vd::getallmirrorinfo_ack::descriptor(), "tmirrorinfo", 1, F::TYPE_MESSAGE, true,
        "vn_msg.vdiskless.com.getallmirrorinfo_ack.mirrorinfo");
    row(mirror, "mirrorid", 1, F::TYPE_UINT32);
    row(mirror, "mirrorname", 2, F::TYPE_STRING);
    row(mirror, "mirrordirname", 3, F::TYPE_STRING);
    row(mirror, "autoupdate", 4, F::TYPE_UINT32);
    row(mirror, "updatetime", 5, F::TYPE_UINT32);
    row(mirror, "mirrorsize", 6, F::TYPE_UINT32);
    row(mirror, "mirroros", 7, F::TYPE_UINT32);
    row(mirror, "memo", 8, F::TYPE_STRING);
    row(mirror, "imagetype", 9, F::TYPE_UINT32);
    row(mirror, "confignum", 10, F::TYPE_UINT32);
    row(mirror, "vmirrorconfig", 11, F::TYPE_MESSAGE, true,
        "vn_msg.vdiskless.com.getallmirrorinfo_ack.mirrorinfo.mirrorconfig");

    // This message is nested two levels deep, so the class name joins three parts.
    const gp::Descriptor *config = vd::getallmirrorinfo_ack_mirrorinfo_mirrorconfig::descriptor();
    row(config, "mirrorconfigid", 1, F::TYPE_UINT32);
    row(config, "mirrorconfigname", 2, F::TYPE_STRING);
    row(config, "configupdatetime", 3, F::TYPE_UINT32);
    row(config, "restorenum", 4, F::TYPE_UINT32);
    row(config, "userestorepointid", 5, F::TYPE_UINT32);
    // proto3 packs repeated numbers into one block by default, and fileLayout() admits no option
    // that would change this. The repeated strings two rows down cannot be packed and arrive one
    // by one.
    row(config, "restoreid", 6, F::TYPE_UINT32, true);
    row(config, "rstupdatetime", 7, F::TYPE_UINT32, true);
    row(config, "restorename", 8, F::TYPE_STRING, true);
    row(config, "mirrorconfigmemo", 9, F::TYPE_STRING);

    // Game manager: the central game list.
    row(plmsg::pl_msg::descriptor(), "vtype", 3, F::TYPE_MESSAGE, true, "plmsg.pl_msg.game_type");
    row(plmsg::pl_msg::descriptor(), "vgame", 4, F::TYPE_MESSAGE, true, "plmsg.pl_msg.game");
    const gp::Descriptor *gameType = plmsg::pl_msg_game_type::descriptor();
    row(gameType, "tkey", 1, F::TYPE_UINT32);
    row(gameType, "tname", 2, F::TYPE_STRING);
    row(gameType, "tshow", 3, F::TYPE_UINT32);
    // A field's number is part of the key in front of its value. gconfig has the key 15 * 8 + 2 =
    // 122, which fits one byte, while torrentid has 16 * 8 + 2 = 130 and needs two. After a
    // renumbering the old messages would still parse, but the value would no longer land in its
    // field.
    const gp::Descriptor *game = plmsg::pl_msg_game::descriptor();
    row(game, "gid", 1, F::TYPE_UINT32);
    row(game, "cid", 2, F::TYPE_UINT32);
    row(game, "gname", 3, F::TYPE_STRING);
    row(game, "galias", 4, F::TYPE_STRING);
    row(game, "gexefile", 5, F::TYPE_STRING);
    row(game, "gmemo", 6, F::TYPE_STRING);
    row(game, "grungame", 7, F::TYPE_STRING);
    row(game, "gprogress", 8, F::TYPE_STRING);
    row(game, "gidcdate", 9, F::TYPE_UINT32);
    row(game, "gsize", 10, F::TYPE_UINT64);
    row(game, "gfrom", 11, F::TYPE_UINT32);
    row(game, "idcdelete", 12, F::TYPE_UINT32);
    row(game, "idcver", 13, F::TYPE_UINT32);
    row(game, "idcclick", 14, F::TYPE_UINT32);
    row(game, "gconfig", 15, F::TYPE_STRING);
    row(game, "torrentid", 16, F::TYPE_STRING);
    row(game, "idcuptime", 17, F::TYPE_UINT32);
    row(game, "wait", 18, F::TYPE_UINT32);
    row(game, "updatemode", 19, F::TYPE_UINT32);

    // Game manager: the game-list transfer.
    row(pm::gamelistinfo_ack::descriptor(), "md5", 1, F::TYPE_BYTES);
    row(pm::gamelistinfo_ack::descriptor(), "length", 2, F::TYPE_UINT32);
    // The digest is bytes and not string, since a proto3 string must be valid UTF-8 and raw bytes
    // need not be.
    row(pm::gamelistblock_req::descriptor(), "md5", 1, F::TYPE_BYTES);
    row(pm::gamelistblock_req::descriptor(), "blockindex", 2, F::TYPE_UINT32);
    row(pm::gamelistblock_req::descriptor(), "blockoffset", 3, F::TYPE_UINT32);
    row(pm::gamelistblock_req::descriptor(), "blocksize", 4, F::TYPE_UINT32);
    // blocksize has number 2 here but 4 in the request, so the two messages cannot stand in for
    // each other.
    row(pm::gamelistblock_ack::descriptor(), "blocksize", 2, F::TYPE_UINT32);
    row(pm::gamelistblock_ack::descriptor(), "blockdata", 3, F::TYPE_BYTES);

    // Game manager: P2P download queue.
    row(pm::P2P_ADD_DB_req::descriptor(), "vdb", 1, F::TYPE_MESSAGE, true,
        "vn_msg.vgamemgr.publicmsg.P2P_ADD_DB_req.db");
    row(pm::P2P_ADD_DB_req_db::descriptor(), "gid", 1, F::TYPE_UINT32);
    row(pm::P2P_ADD_DB_req_db::descriptor(), "autoupdate", 2, F::TYPE_BOOL);
    row(pm::P2P_ADD_DB_req_db::descriptor(), "disk", 3, F::TYPE_UINT32);
    row(pm::P2P_SM_ADDTASK_req::descriptor(), "vaddtask", 1, F::TYPE_MESSAGE, true,
        "vn_msg.vgamemgr.publicmsg.P2P_SM_ADDTASK_req.addtask");
    row(pm::P2P_SM_ADDTASK_req_addtask::descriptor(), "gid", 1, F::TYPE_UINT32);
    row(pm::P2P_SM_ADDTASK_req_addtask::descriptor(), "forcerepair", 2, F::TYPE_BOOL);
    row(pm::P2P_SM_GETALLTASK_res::descriptor(), "sendspeed", 1, F::TYPE_UINT32);
    // Numbers are written out and not counted up, because the rows skip some: this message goes
    // from 1 to 3, and the queue below from 3 to 5.
    row(pm::P2P_SM_GETALLTASK_res::descriptor(), "vqueue", 3, F::TYPE_MESSAGE, true,
        "vn_msg.vgamemgr.publicmsg.P2P_SM_GETALLTASK_res.queue");
    const gp::Descriptor *queue = pm::P2P_SM_GETALLTASK_res_queue::descriptor();
    // The enum is nested in the reply beside queue, not inside queue, so its full name does not
    // contain "queue." as a part.
    row(queue, "type", 1, F::TYPE_ENUM, false,
        "vn_msg.vgamemgr.publicmsg.P2P_SM_GETALLTASK_res.queuetype");
    row(queue, "gid", 2, F::TYPE_UINT32);
    row(queue, "path", 3, F::TYPE_STRING);
    row(queue, "status", 5, F::TYPE_UINT32);
    row(queue, "progress", 6, F::TYPE_UINT32);
    row(queue, "bytestotal", 7, F::TYPE_UINT64);
    row(queue, "updatesize", 8, F::TYPE_UINT64);
    row(queue, "bytestransferred", 9, F::TYPE_UINT64);
    row(queue, "speed", 10, F::TYPE_UINT32);
    row(queue, "timeelapsed", 11, F::TYPE_UINT32);
    row(queue, "timeleft", 12, F::TYPE_UINT32);
    row(queue, "connections", 13, F::TYPE_UINT32);
    row(queue, "info", 14, F::TYPE_STRING);

    // Game manager: update queue.
    row(pm::UPDATE_ADD_DB_req::descriptor(), "vdb", 1, F::TYPE_MESSAGE, true,
        "vn_msg.vgamemgr.publicmsg.UPDATE_ADD_DB_req.db");
    row(pm::UPDATE_ADD_DB_req_db::descriptor(), "gid", 1, F::TYPE_UINT32);
    // In the P2P message of the same short name, number 2 is the bool autoupdate and disk is 3.
    // Both types are varints, so mixing up the two messages would parse without complaint and give
    // wrong values.
    row(pm::UPDATE_ADD_DB_req_db::descriptor(), "disk", 2, F::TYPE_UINT32);
    row(pm::UPDATE_SM_ALLTASKSTATUS_req::descriptor(), "bdetail", 1, F::TYPE_BOOL);
    row(pm::UPDATE_SM_ALLTASKSTATUS_res::descriptor(), "vinfo", 5, F::TYPE_MESSAGE, true,
        "vn_msg.vgamemgr.publicmsg.UPDATE_SM_ALLTASKSTATUS_res.info");
    const gp::Descriptor *info = pm::UPDATE_SM_ALLTASKSTATUS_res_info::descriptor();
    // This queuetype is a different enum from the one in the P2P reply and numbers its values
    // differently; see usedEnumValue_data().
    row(info, "type", 1, F::TYPE_ENUM, false,
        "vn_msg.vgamemgr.publicmsg.UPDATE_SM_ALLTASKSTATUS_res.queuetype");
    row(info, "gid", 2, F::TYPE_UINT32);
    row(info, "status", 4, F::TYPE_UINT32);
    row(info, "needsupdatebytes", 5, F::TYPE_UINT64);
    row(info, "updatedbytes", 6, F::TYPE_UINT64);
    row(info, "speed", 7, F::TYPE_UINT32);
    // The lookup is by exact name, so the spelling here has to match the schema letter for letter.
    row(info, "letftime", 8, F::TYPE_UINT32);
}

// Looks the field up by name and then compares what the descriptor says with the row, so a field
// that was renamed, renumbered or retyped fails under its own tag.
void ProtoSchemaTest::usedField()
{
    QFETCH(const gp::Descriptor *, message);
    QFETCH(QString, field);
    QFETCH(int, number);
    QFETCH(int, type);
    QFETCH(bool, repeated);
    QFETCH(QString, typeName);

    // The lookup gives null for an unknown name. QVERIFY2 leaves the function in that case, before
    // f is used.
    const gp::FieldDescriptor *f = message->FindFieldByName(field.toStdString());
    QVERIFY2(f, qPrintable(QString("no field %1 in %2")
                               .arg(field, QString::fromStdString(message->full_name()))));
    QCOMPARE(f->number(), number);
    QCOMPARE(int(f->type()), type);
    QCOMPARE(f->is_repeated(), repeated);
    // A single scalar must not record whether it was set, so a value of 0 and an absent one read
    // the same; loginsuccess = 0 is not even sent. Message fields are exempt, because they do have
    // presence in proto3.
    if (!repeated)
        QVERIFY(!f->has_presence() || f->type() == gp::FieldDescriptor::TYPE_MESSAGE);

    // Stays empty for scalar fields, which matches the default typeName of the row. A scalar that
    // became an enum or a message would fail the comparison below.
    QString actualTypeName;
    if (f->message_type())
        actualTypeName = QString::fromStdString(f->message_type()->full_name());
    else if (f->enum_type())
        actualTypeName = QString::fromStdString(f->enum_type()->full_name());
    QCOMPARE(actualTypeName, typeName);
}

// Each value appears twice: number is what the schema is expected to say, and constant is what C++
// code gets when it uses the generated name.
void ProtoSchemaTest::usedEnumValue_data()
{
    QTest::addColumn<const gp::EnumDescriptor *>("enumType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("constant"); // the value as the generated class names it
    // The size of the whole enum, repeated in each row of that enum, so a new value in the schema
    // fails all of its rows.
    QTest::addColumn<int>("valueCount");

    const auto row = [](const gp::EnumDescriptor *e, const char *name, int number, int constant,
                        int valueCount) {
        QTest::addRow("%s.%s", e->name().c_str(), name)
            << e << QString::fromLatin1(name) << number << constant << valueCount;
    };
    using P2p = pm::P2P_SM_GETALLTASK_res;
    using Update = pm::UPDATE_SM_ALLTASKSTATUS_res;
    // For a nested enum the generated code provides the descriptor through a free function whose
    // name joins the message and the enum.
    const gp::EnumDescriptor *p2p = pm::P2P_SM_GETALLTASK_res_queuetype_descriptor();
    // proto3 enums start at 0, and 0 is also what an absent field reads as, so a queue entry
    // without a type counts as run.
    row(p2p, "run", 0, P2p::run, 3);
    row(p2p, "suspend", 1, P2p::suspend, 3);
    row(p2p, "wait", 2, P2p::wait, 3);
    const gp::EnumDescriptor *update = pm::UPDATE_SM_ALLTASKSTATUS_res_queuetype_descriptor();
    row(update, "run", 0, Update::run, 3);
    // wait is 1 here and 2 in the P2P enum, so a number from one queue must not be interpreted
    // with the constants of the other.
    row(update, "wait", 1, Update::wait, 3);
    row(update, "finish", 2, Update::finish, 3);
    const gp::EnumDescriptor *up = plmsg::pl_msg_up_type_descriptor();
    row(up, "ALL", 0, plmsg::pl_msg::ALL, 2);
    row(up, "ADD", 1, plmsg::pl_msg::ADD, 2);
}

void ProtoSchemaTest::usedEnumValue()
{
    QFETCH(const gp::EnumDescriptor *, enumType);
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(int, constant);
    QFETCH(int, valueCount);

    const gp::EnumValueDescriptor *v = enumType->FindValueByName(name.toStdString());
    // Stops the function on an unknown name, since v would be null in the lines that follow.
    QVERIFY2(v, qPrintable(QString("no value %1 in %2")
                               .arg(name, QString::fromStdString(enumType->full_name()))));
    QCOMPARE(v->number(), number);
    // Together with the line above this makes three numbers agree: the row's, the descriptor's and
    // the compiled constant.
    QCOMPARE(constant, number);
    QCOMPARE(enumType->value_count(), valueCount);
}

// No application object is created, as reading descriptors needs neither an event loop nor any
// other application service.
QTEST_APPLESS_MAIN(ProtoSchemaTest)
#include "ProtoSchemaTest.moc"
