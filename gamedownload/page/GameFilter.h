#pragma once

#include "GameRow.h"

#include "gamedownload/data/SrcData.h"

#include <QString>
#include <QVector>

// Which games the game-download page lists, and the search over them.
namespace gamefilter {

// Listed: not withdrawn, of a shown category, and not one of the cafe's own
// games (ids up to 10000).
bool listed(const GameRecord &game);

// An empty search matches every game; otherwise the text must occur, ignoring
// case, in the pinyin initials, the name or the alias.
bool matches(const GameRecord &game, const QString &search);

// The rows of the listed games that match the search, by ascending game id.
QVector<GameRow> rows(const SrcData &data, const QString &search);

} // namespace gamefilter
