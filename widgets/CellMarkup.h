#pragma once

#include <QString>
#include <Qt>

// The small markup that table cells carry in their display text:
//   "%i|path|text"   an image, then the text
//   "%r|text"        red text
//   "%y|text"        yellow text
//   "%p|value|text"  a progress bar labelled "value% text"
// A text is markup only when its first part is one of these codes
// (case-sensitive) and its second part is not empty; any other text is
// painted whole as plain text.
//
// Markup must only ever be built by the program itself. Text that comes from
// outside (a service, a client machine, a web reply) must never decide what a
// cell shows, since "%i|" loads a file:
//  - a cell whose whole text is outside text: the model answers
//    cellmarkup::PlainTextRole with true for it, and the delegates paint the
//    display text whole as plain text; or it shows cellmarkup::plain(text),
//    which is never markup;
//  - outside text inside markup: build the cell with the functions below,
//    which put the outside text only in a text part.
namespace cellmarkup {

// Role a model answers with true for cells whose display text is plain text.
constexpr int PlainTextRole = Qt::UserRole + 0x4C0;

enum class Kind { Plain, IconText, RedText, YellowText, Progress };

struct Cell
{
    Kind kind = Kind::Plain;
    QString text;      // what is written: the whole text for Plain
    QString imagePath; // IconText only
    int value = 0;     // Progress only; 0 when not a number
};

Cell parse(const QString &displayText);
Kind kindOf(const QString &displayText);

// Builders. The text arguments may be outside text: a "|" in them is shown
// as the full-width bar U+FF5C so that the text stays whole. The image path
// must be one of the program's own paths.
QString iconText(const QString &imagePath, const QString &text);
QString redText(const QString &text);
QString yellowText(const QString &text);
QString progress(int value, const QString &text);

// Outside text as a whole cell: never markup, whatever it begins with.
QString plain(const QString &text);

// Label of a progress cell: "value% text".
QString progressLabel(int value, const QString &text);

} // namespace cellmarkup
