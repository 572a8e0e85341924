#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>
#include <QVector>

// One row of a hardware ranking table.
struct RankEntry
{
    int sort = 0;         // the rank; kNotRanked for the row saying the part has none
    QString name;         // the ranked part's name
    bool current = false; // the machine's own part
};

// The web rank service: the query texts of a machine's CPU and graphics card,
// the request body and the reading of the reply.
namespace rankquery {

enum class Part { Cpu, Gpu };

constexpr int kNotRanked = -1;
// Rows of the service's list that a table shows before the machine's own row.
constexpr int kListedRanks = 15;

// The text of a part to query: the reported change when it is not empty and
// differs from the current text, else the current text.
QString shownText(const QString &changed, const QString &current);

// The four words of a CPU name ("Intel"/"AMD" names only), empty when the name
// gives none.
QStringList cpuParts(const QString &cpuText);
// The words lower-cased and joined by "|"; empty when there are no words.
QString cpuQueryName(const QString &cpuText);
// The card's name lower-cased without "geforce"; blanks stay where they were.
QString gpuQueryName(const QString &videoText);

// "cpu=…&gpu=…" with both texts percent-encoded as the form type requires.
QByteArray requestBody(const QString &cpuQuery, const QString &gpuQuery);

// What one ranking view takes from a reply.
struct Ranking
{
    bool ranked = false; // is_cpu / is_gpu was the JSON value true
    int ownRank = 0;     // sort of cpuInfo / gpuInfo; 0 when it is no rank from 1 up
    bool hasList = false; // the reply had the ranking array; without it the view keeps its table and picture
    QVector<RankEntry> rows;
};

// The part's ranking: the first kListedRanks entries, plus the machine's own
// entry when it is ranked further down, or plus a not-ranked row named
// ownText when it is not ranked. Entries that are no objects or carry no rank
// from 1 up are left out; without a known own rank no row is the machine's.
Ranking parseReply(const QJsonDocument &reply, Part part, const QString &ownText);

// Both views' rankings from one reply.
struct Rankings
{
    bool read = false; // the body was a JSON document; without one neither view changes
    // Why the reply is refused: no JSON document, or no object holding a
    // ranking list. Empty when it was read.
    QString problem;
    Ranking cpu;
    Ranking gpu;
};

// Reads a reply body into the CPU's and the card's ranking, each with its own
// text for a not-ranked row: what parseReply makes of webjson::read's
// document, but with the lists read a run at a time (jsonlists), so that
// however long they are only the rows shown are kept.
Rankings readReply(const QByteArray &body, const QString &cpuText, const QString &gpuText);

// The level picture for a ranking; none (null.png) without a known own rank.
QString levelPicture(Part part, bool ranked, int ownRank);

} // namespace rankquery
