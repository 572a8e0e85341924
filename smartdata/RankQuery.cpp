/*
 * Turns hardware names into query texts and a form body, and turns the reply into the rows and
 * level picture of two rankings. cpuParts strips a CPU name and hands its words to a routine for
 * each maker; cpuQueryName joins the result. A reply is read either from a whole document
 * (parseReply) or in runs (readReply through ReplyReading). Both ways share ownRanking, takeEntry
 * and endRows, called in that order, because takeEntry compares with the own rank and endRows
 * closes the list.
 */
#include "RankQuery.h"

#include "JsonLists.h"

#include "connection/FormBody.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace rankquery {

QString shownText(const QString &changed, const QString &current)
{
    return !changed.isEmpty() && changed != current ? changed : current;
}

namespace {

// "i5-4590" → "i5", "4590"; other tokens give nothing.
QStringList splitCoreModel(const QString &token)
{
    static const char *const kPrefixes[] = {"i3-", "i5-", "i7-", "i9-"};
    // A bare prefix such as "i5-" has no model after it, so it stays a single word.
    if (token.size() <= 3)
        return {};
    for (const char *prefix : kPrefixes) {
        if (token.startsWith(QLatin1String(prefix)))
            return {token.left(2), token.mid(3)};
    }
    return {};
}

QStringList tokens(const QString &text)
{
    QStringList result;
    const QStringList split = text.split(QLatin1Char(' '));
    for (const QString &token : split) {
        const QString trimmed = token.trimmed();
        if (!trimmed.isEmpty())
            result.append(trimmed);
    }
    return result;
}

// "Intel(R) Core(TM) i5-4590 CPU @ 3.30GHz" arrives as Intel, Core, i5-4590, 3.30GHz; the clock
// speed is dropped and the model split, which gives Intel, Core, i5, 4590.
QStringList intelParts(const QStringList &tokenList)
{
    QStringList words;
    for (const QString &token : tokenList) {
        const QStringList split = splitCoreModel(token);
        if (!split.isEmpty())
            words += split;
        else if (!token.contains(QLatin1String("GHz"), Qt::CaseInsensitive))
            words.append(token);
    }
    if (words.size() < 3)
        return {};
    // The model keeps the fourth place: "Intel Pentium G4560" gives Intel, Pentium, an empty word
    // and G4560, which cpuQueryName joins as "intel|pentium||g4560".
    if (words.size() == 3)
        return {words[0], words[1], QString(), words[2]};
    return words.mid(0, 4);
}

// Takes the first four words as they are and pads a shorter name with empty ones, so that a name
// with any words gives four parts: "AMD Ryzen 5 3600 6-Core Processor" gives AMD, Ryzen, 5, 3600.
QStringList amdParts(const QStringList &tokenList)
{
    if (tokenList.isEmpty())
        return {};
    QStringList parts = tokenList.mid(0, 4);
    while (parts.size() < 4)
        parts.append(QString());
    return parts;
}

} // namespace

QStringList cpuParts(const QString &cpuText)
{
    QString text = cpuText;
    // Removing a marker can leave several blanks in a row; tokens() drops the empty pieces they
    // make.
    for (const char *marker : {"(R)", "(TM)", "CPU", "@"})
        text.remove(QLatin1String(marker), Qt::CaseInsensitive);
    if (text.startsWith(QLatin1String("Intel")))
        return intelParts(tokens(text));
    if (text.startsWith(QLatin1String("AMD")))
        return amdParts(tokens(text));
    return {};
}

QString cpuQueryName(const QString &cpuText)
{
    const QStringList parts = cpuParts(cpuText);
    if (parts.isEmpty())
        return QString();
    QStringList lower;
    for (const QString &part : parts)
        lower.append(part.toLower());
    return lower.join(QLatin1Char('|'));
}

QString gpuQueryName(const QString &videoText)
{
    QString text = videoText.toLower();
    // The search is case-sensitive, so it relies on the text being lower-cased first.
    text.remove(QLatin1String("geforce"));
    return text;
}

QByteArray requestBody(const QString &cpuQuery, const QString &gpuQuery)
{
    return FormBody::encode({{QStringLiteral("cpu"), cpuQuery}, {QStringLiteral("gpu"), gpuQuery}});
}

namespace {

struct Members
{
    QLatin1String isRanked;
    QLatin1String info;
    QLatin1String ranks;
};

Members membersOf(Part part)
{
    if (part == Part::Cpu)
        return {QLatin1String("is_cpu"), QLatin1String("cpuInfo"), QLatin1String("cpuRanks")};
    return {QLatin1String("is_gpu"), QLatin1String("gpuInfo"), QLatin1String("gpuRanks")};
}

// Name words count only as JSON strings.
QString entryName(const QJsonObject &entry, Part part)
{
    QString name = entry.value(QLatin1String("brand")).toString();
    static const char *const kCpuWords[] = {"version", "center_version", "small_version"};
    // A graphics card's name takes only the first of these words, "version", after its brand.
    const int words = part == Part::Cpu ? 3 : 1;
    for (int i = 0; i < words; ++i) {
        const QJsonValue word = entry.value(QLatin1String(kCpuWords[i]));
        if (word.isString())
            name += QLatin1Char(' ') + word.toString();
    }
    return name;
}

// A rank is a whole number from 1 up that an int holds; anything else (a
// text, a fraction, 0, a negative or a huge number) is no rank: 0.
int rankOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is checked before the cast, since converting a double that an int cannot hold is
    // undefined; the negated form turns away NaN as well.
    if (!(number >= 1 && number <= double(std::numeric_limits<int>::max())) || number != std::floor(number))
        return 0;
    return int(number);
}

// What the reply's object says of the machine's own part; no rows yet.
Ranking ownRanking(const QJsonObject &object, Part part)
{
    const Members members = membersOf(part);
    Ranking ranking;
    ranking.ranked = object.value(members.isRanked).toBool(false);
    // A missing info object reads as an empty one, so the own rank becomes 0.
    ranking.ownRank = rankOf(object.value(members.info).toObject().value(QLatin1String("sort")));
    return ranking;
}

// Adds the row an entry of the list gives, if any; false when no later entry
// can add one. Only the rows shown are built: the first kListedRanks, then
// the walk looks at nothing but the ranks until it meets the machine's own.
bool takeEntry(Ranking &ranking, const QJsonValue &value, Part part)
{
    if (!value.isObject())
        return true;
    const QJsonObject entry = value.toObject();
    const int sort = rankOf(entry.value(QLatin1String("sort")));
    if (sort == 0)
        return true; // no rank the table could show
    const bool current = ranking.ranked && ranking.ownRank != 0 && sort == ranking.ownRank;
    // Counts rows already built, not entries seen, so entries skipped above use up none of the
    // places. It is taken before the append, so the fifteenth row still counts as listed.
    const bool listed = ranking.rows.size() < kListedRanks;
    if (listed || current)
        ranking.rows.append(RankEntry{sort, entryName(entry, part), current});
    // With own rank 40 the entries after the fifteenth row add nothing but keep the walk going;
    // rank 40 becomes the sixteenth row and ends it. A machine that is not ranked ends the walk at
    // the first ranked entry past the fifteenth row.
    return listed || (!current && ranking.ranked);
}

// Must come after the last takeEntry: an earlier not-ranked row would stand first and use up one
// of the listed places.
void endRows(Ranking &ranking, const QString &ownText)
{
    if (!ranking.ranked)
        ranking.rows.append(RankEntry{kNotRanked, ownText, true});
}

// Both parts' rankings from a reply read a run of entries at a time.
class ReplyReading : public jsonlists::Reading
{
public:
    ReplyReading(const QString &cpuText, const QString &gpuText)
        : m_texts{cpuText, gpuText}
    {
    }

    // Sets up both parts before their entries can be taken: the own rank must be known for the
    // comparison, and the list number tells entry() which part an entry belongs to. Everything is
    // reset first, so nothing from an earlier frame remains; -1 stands for a part without a list.
    void frame(const QJsonDocument &frame) override
    {
        for (int part = 0; part < 2; ++part) {
            m_rankings[part] = Ranking();
            m_lists[part] = -1;
            m_wanted[part] = false;
        }
        if (!frame.isObject() || frame.object().isEmpty())
            return;
        const QJsonObject object = frame.object();
        for (int part = 0; part < 2; ++part) {
            // The loop number serves as both array index and Part, so it depends on Cpu being 0
            // and Gpu 1.
            m_rankings[part] = ownRanking(object, Part(part));
            m_lists[part] = jsonlists::listOf(object.value(membersOf(Part(part)).ranks));
            m_rankings[part].hasList = m_lists[part] >= 0;
            m_wanted[part] = m_rankings[part].hasList;
        }
    }

    // True while a part that reads this list still wants entries. A part that has finished is
    // passed over for good, so later entries cannot add rows to it.
    bool entry(int list, const QJsonValue &value) override
    {
        bool wanted = false;
        for (int part = 0; part < 2; ++part) {
            if (m_lists[part] != list || !m_wanted[part])
                continue;
            m_wanted[part] = takeEntry(m_rankings[part], value, Part(part));
            wanted = wanted || m_wanted[part];
        }
        return wanted;
    }

    // Call it once, after the reading: endRows changes the stored rankings, and a second call
    // would add another not-ranked row.
    Rankings rankings()
    {
        Rankings rankings;
        rankings.read = true;
        // One list is enough; the part without one keeps hasList false and gets no rows, not even
        // the not-ranked one.
        if (m_lists[0] < 0 && m_lists[1] < 0)
            rankings.problem = QStringLiteral("no JSON object with a \"cpuRanks\" or \"gpuRanks\" list");
        for (int part = 0; part < 2; ++part) {
            if (m_rankings[part].hasList)
                endRows(m_rankings[part], m_texts[part]);
        }
        rankings.cpu = m_rankings[int(Part::Cpu)];
        rankings.gpu = m_rankings[int(Part::Gpu)];
        return rankings;
    }

private:
    QString m_texts[2];
    Ranking m_rankings[2];
    int m_lists[2] = {-1, -1};
    bool m_wanted[2] = {false, false};
};

} // namespace

Ranking parseReply(const QJsonDocument &reply, Part part, const QString &ownText)
{
    if (!reply.isObject() || reply.object().isEmpty())
        return Ranking();
    const QJsonObject object = reply.object();
    Ranking ranking = ownRanking(object, part);
    const QJsonValue list = object.value(membersOf(part).ranks);
    // The own rank is still returned here, but with hasList false and no rows.
    if (!list.isArray())
        return ranking;
    ranking.hasList = true;
    const QJsonArray entries = list.toArray();
    for (const QJsonValue &value : entries) {
        if (!takeEntry(ranking, value, part))
            break;
    }
    endRows(ranking, ownText);
    return ranking;
}

Rankings readReply(const QByteArray &body, const QString &cpuText, const QString &gpuText)
{
    ReplyReading reading(cpuText, gpuText);
    QString error;
    if (!jsonlists::read(body, reading, jsonlists::kRunBytes, &error)) {
        Rankings unread;
        // read stays false here, unlike a document that parsed but holds no ranking list, where
        // read is true and only the problem is set.
        unread.problem = QStringLiteral("unreadable JSON, ") + error;
        return unread;
    }
    return reading.rankings();
}

QString levelPicture(Part part, bool ranked, int ownRank)
{
    // A rank that is not known shows no level rather than the best one.
    if (!ranked || ownRank < 1)
        return QStringLiteral(":/AI/images/AI/null.png");
    const int good = part == Part::Cpu ? 50 : 25;
    const QString prefix = part == Part::Cpu ? QStringLiteral(":/AI/images/AI/clq-") : QStringLiteral(":/AI/images/AI/xk-");
    // Both bounds are inclusive: a CPU ranked 50 gets level 1, 51 to 100 level 2 and 101 level 3;
    // for a card the steps end at 25 and 50.
    const int level = ownRank <= good ? 1 : ownRank <= 2 * good ? 2 : 3;
    return prefix + QString::number(level) + QStringLiteral(".png");
}

} // namespace rankquery
