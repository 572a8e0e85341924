#include "RankQuery.h"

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
    if (words.size() == 3)
        return {words[0], words[1], QString(), words[2]};
    return words.mid(0, 4);
}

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
    if (!(number >= 1 && number <= double(std::numeric_limits<int>::max())) || number != std::floor(number))
        return 0;
    return int(number);
}

} // namespace

Ranking parseReply(const QJsonDocument &reply, Part part, const QString &ownText)
{
    Ranking ranking;
    if (!reply.isObject() || reply.object().isEmpty())
        return ranking;
    const QJsonObject object = reply.object();
    const Members members = membersOf(part);
    ranking.ranked = object.value(members.isRanked).toBool(false);
    ranking.ownRank = rankOf(object.value(members.info).toObject().value(QLatin1String("sort")));
    const QJsonValue list = object.value(members.ranks);
    if (!list.isArray())
        return ranking;
    ranking.hasList = true;

    // Only the rows shown are built: the first kListedRanks, then the walk
    // looks at nothing but the ranks until it meets the machine's own.
    const QJsonArray entries = list.toArray();
    for (const QJsonValue &value : entries) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        const int sort = rankOf(entry.value(QLatin1String("sort")));
        if (sort == 0)
            continue; // no rank the table could show
        const bool current = ranking.ranked && ranking.ownRank != 0 && sort == ranking.ownRank;
        const bool listed = ranking.rows.size() < kListedRanks;
        if (listed || current)
            ranking.rows.append(RankEntry{sort, entryName(entry, part), current});
        if (!listed && (current || !ranking.ranked))
            break;
    }
    if (!ranking.ranked)
        ranking.rows.append(RankEntry{kNotRanked, ownText, true});
    return ranking;
}

QString levelPicture(Part part, bool ranked, int ownRank)
{
    // A rank that is not known shows no level rather than the best one.
    if (!ranked || ownRank < 1)
        return QStringLiteral(":/AI/images/AI/null.png");
    const int good = part == Part::Cpu ? 50 : 25;
    const QString prefix = part == Part::Cpu ? QStringLiteral(":/AI/images/AI/clq-") : QStringLiteral(":/AI/images/AI/xk-");
    const int level = ownRank <= good ? 1 : ownRank <= 2 * good ? 2 : 3;
    return prefix + QString::number(level) + QStringLiteral(".png");
}

} // namespace rankquery
