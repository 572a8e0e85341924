// The demo cafe's central game list: made-up names from word pools, sizes,
// popularity and update times from a fixed seed.
#include "DemoGames.h"

#include "vgamemgr/plmsg.pb.h"

#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint64_t kMiB = 1ull << 20;

// One category with its share of the games. The id becomes DemoGame::cid, sizes run from minMiB up
// to but not including maxMiB, and the two word pools are separated by spaces.
struct CategoryPlan
{
    std::uint32_t id;
    const char *name;
    bool shown;
    int games;
    std::uint64_t minMiB;
    std::uint64_t maxMiB;
    const char *prefixes;
    const char *suffixes;
};

// 1200 games in all; other sizes scale every category alike.
const CategoryPlan kPlans[] = {
    {77, "网络游戏", true, 360, 2048, 61440,
     "天涯 剑侠 梦幻 逆水 龙腾 星辰 传奇 魔域 仙侠 神武 风云 江湖 三国 西游 战神 幻想 征途 问道 大话 九阴 "
     "天龙 "
     "倚天 轩辕 御龙 热血 蜀山 昆仑 苍穹 永恒 诛仙",
     "世界 传说 英雄 奇迹 战记 争霸 无双 纪元 OL 归来 大陆 风云录 之刃 外传 觉醒 荣耀"},
    {78, "休闲游戏", true, 240, 50, 2048,
     "开心 欢乐 快乐 疯狂 宝石 水果 泡泡 萌宠 糖果 消除 跑酷 农场 餐厅 钓鱼 桌球 飞车",
     "消消乐 大作战 小镇 派对 乐园 达人 物语 总动员 挑战 连连看 大冒险 庄园"},
    {79, "单机游戏", true, 260, 5120, 122880,
     "古墓 孤岛 荒野 机甲 赛博 末日 暗影 钢铁 深海 极地 寂静 失落 黎明 烈焰",
     "求生 猎人 战场 迷城 危机 传说 远征 突围 王国 奇兵 之心 编年史"},
    {80, "对战平台", true, 60, 100, 800, "竞技 电竞 对战 组队 联赛 战队 星火 烽火",
     "平台 大厅 助手 中心 社区 联盟 空间 俱乐部"},
    {81, "棋牌游戏", true, 120, 50, 500, "欢乐 四川 广东 天天 经典 同城 闲来 途游 全民 街机 指尖 掌上",
     "斗地主 麻将 象棋 围棋 五子棋 扑克 跑得快 升级 掼蛋 拖拉机"},
    {82, "网页游戏", true, 80, 20, 200, "页游 一刀 神仙 蓝月 屠龙 王城 沙城 传世 龙城 战魂",
     "传奇 霸业 战歌 争锋 至尊 英雄 神途 王者"},
    {83, "辅助工具", true, 50, 5, 300, "游戏 显卡 语音 截图 录屏 加速 键鼠 网络 驱动 帧数",
     "助手 工具 精灵 管家 大师"},
    {84, "测试专区", false, 30, 100, 1024, "内测 公测 体验 试玩 先行", "版 服 包 区 客户端 测试版"},
};

const char *const kEditions[] = {"", " 2", " 3", "：重制版", "：决定版", "：怀旧服", "：高清版", " 经典版"};

QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Every name of the category's pools once, in a shuffled order, with editions
// where the pools run short, then numbered ones.
QStringList namesFor(const CategoryPlan &plan, int wanted, QRandomGenerator &random, QSet<QString> &taken)
{
    const QStringList prefixes = words(plan.prefixes);
    const QStringList suffixes = words(plan.suffixes);
    QStringList combos;
    for (const QString &p : prefixes) {
        for (const QString &s : suffixes)
            combos << p + s;
    }
    // Shuffled once; the later rounds go through the same order again with another edition.
    std::shuffle(combos.begin(), combos.end(), random);
    QStringList names;
    const int editions = int(sizeof(kEditions) / sizeof(kEditions[0]));
    // Round 0 adds nothing, rounds 1 to 7 use the other editions, and round 8 gives 8 - 8 + 4,
    // that is \" 4\", since \" 2\" and \" 3\" are already used. The only way out is reaching the
    // wanted number, so neither word pool may be empty.
    for (int round = 0;; ++round) {
        const QString edition = round < editions ? QString::fromUtf8(kEditions[round])
                                                 : QStringLiteral(" %1").arg(round - editions + 4);
        for (const QString &combo : qAsConst(combos)) {
            const QString name = combo + edition;
            if (names.size() == wanted)
                return names;
            // The set is shared by all categories, so a name is unique in the whole list.
            if (!taken.contains(name)) {
                taken.insert(name);
                names << name;
            }
        }
    }
}

} // namespace

QVector<DemoCategory> demoCategories()
{
    QVector<DemoCategory> categories;
    for (const CategoryPlan &plan : kPlans)
        categories.append({plan.id, QString::fromUtf8(plan.name), plan.shown});
    return categories;
}

QVector<DemoGame> demoGames(qint64 now, int count)
{
    // Every draw, the shuffles included, comes from this one generator in sequence. An added or
    // removed draw therefore changes the games after it.
    QRandomGenerator random(20240607);
    QSet<QString> taken;
    QVector<DemoGame> games;
    std::uint32_t gid = 20001;
    for (const CategoryPlan &plan : kPlans) {
        // The share is rounded down per category, so the total can fall short of count: 1300 gives
        // 390 + 260 + 281 + 65 + 130 + 86 + 54 + 32 = 1298.
        for (const QString &name : namesFor(plan, int(qint64(plan.games) * count / 1200), random, taken)) {
            DemoGame g;
            g.gid = gid;
            // Steps of 1 to 3 leave gaps but keep the ids rising, hence unique.
            gid += 1 + random.bounded(3u);
            g.cid = plan.id;
            g.name = name;
            // Whole MiB first, then a random part below one MiB, so that sizes are not round. The
            // product is 64 bits wide, as minMiB is.
            g.size = (plan.minMiB + random.bounded(quint32(plan.maxMiB - plan.minMiB))) * kMiB
                + random.bounded(quint32(kMiB));
            // A few very popular games, a long tail of rare ones.
            const double rank = 1.0 + random.bounded(1500.0);
            // Rank 1 gives 400000 clicks, rank 100 about 7980 and rank 1500 about 800, before up
            // to 49 more are added.
            g.clicks = std::uint32_t(400000.0 / std::pow(rank, 0.85)) + random.bounded(50u);
            g.version = 1 + random.bounded(40u);
            // One roll decides two things: below 25 there is no update time, from 97 on the game
            // is withdrawn. A withdrawn game therefore has an update time, within the last 45
            // days.
            const std::uint32_t roll = random.bounded(100u);
            g.updated = roll < 25 ? 0 : std::uint32_t(now - qint64(random.bounded(86400u * 45)));
            g.withdrawn = roll >= 97;
            games.append(g);
        }
    }
    // The biggest single game of the list, well above 4 GiB.
    games[0].size = 98ull * 1024 * kMiB + 123456789;
    return games;
}

QByteArray demoGameListBlob(const QVector<DemoCategory> &categories, const QVector<DemoGame> &games)
{
    plmsg::pl_msg list;
    list.set_ver(20240607);
    for (const DemoCategory &c : categories) {
        auto *type = list.add_vtype();
        type->set_tkey(c.id);
        type->set_tname(c.name.toStdString());
        type->set_tshow(c.shown ? 1 : 0);
    }
    for (const DemoGame &g : games) {
        auto *game = list.add_vgame();
        game->set_gid(g.gid);
        game->set_cid(g.cid);
        game->set_gname(g.name.toStdString());
        game->set_gexefile("start.exe");
        game->set_gidcdate(g.updated);
        game->set_gsize(g.size);
        game->set_gfrom(1);
        game->set_idcdelete(g.withdrawn ? 1 : 0);
        game->set_idcver(g.version);
        game->set_idcclick(g.clicks);
        // The id as eight hex digits: 20001 becomes 00004e21.
        game->set_torrentid(QStringLiteral("%1").arg(g.gid, 8, 16, QLatin1Char('0')).toStdString());
        game->set_idcuptime(g.updated);
        game->set_updatemode(1);
    }
    // The serialized message is binary and may contain zero bytes; the conversion goes by length,
    // not by a terminator.
    return QByteArray::fromStdString(list.SerializeAsString());
}
