/*
 * Reads and builds the "|" separated markup of table cells. The builders replace each bar in their
 * text arguments, so parse, which splits at every bar, gets such a text back as one part. kindOf
 * alone decides whether a text is markup, and parse relies on its answer.
 */
#include "CellMarkup.h"

#include <QStringList>

namespace cellmarkup {

namespace {

const QChar kBar = QLatin1Char('|');
const QChar kFullWidthBar = QChar(0xFF5C);

// Works on a copy because replace() changes the string in place: "a|b" comes back as "a｜b".
QString keepWhole(const QString &text)
{
    QString copy = text;
    return copy.replace(kBar, kFullWidthBar);
}

// A missing part reads as empty, so "%i|path" is an icon without text.
QString part(const QStringList &parts, int i)
{
    return i < parts.size() ? parts.at(i) : QString();
}

} // namespace

Kind kindOf(const QString &displayText)
{
    const QStringList parts = displayText.split(kBar);
    // This check also lets parse use parts.at(1) without a test of its own for every kind but
    // Plain.
    if (parts.size() < 2 || parts.at(1).isEmpty())
        return Kind::Plain;
    const QString &code = parts.at(0);
    if (code == QLatin1String("%i"))
        return Kind::IconText;
    if (code == QLatin1String("%r"))
        return Kind::RedText;
    if (code == QLatin1String("%y"))
        return Kind::YellowText;
    if (code == QLatin1String("%p"))
        return Kind::Progress;
    return Kind::Plain;
}

Cell parse(const QString &displayText)
{
    Cell cell;
    cell.kind = kindOf(displayText);
    const QStringList parts = displayText.split(kBar);
    switch (cell.kind) {
    case Kind::Plain:
        cell.text = displayText;
        break;
    case Kind::IconText:
        cell.imagePath = parts.at(1);
        // Parts after the third are dropped: "%i|p|x|y" shows only x.
        cell.text = part(parts, 2);
        break;
    case Kind::RedText:
    case Kind::YellowText:
        cell.text = parts.at(1);
        break;
    case Kind::Progress:
        // The value is not limited here; cellgeometry::progressDoneRect bounds it to 0..100 when
        // it sizes the bar.
        cell.value = parts.at(1).toInt(); // 0 when not a number
        cell.text = part(parts, 2);
        break;
    }
    return cell;
}

// An empty image path or text would not make markup; the text is then
// returned as plain text, which can never be read as markup either.
QString iconText(const QString &imagePath, const QString &text)
{
    if (imagePath.isEmpty())
        return keepWhole(text);
    return QLatin1String("%i|") + imagePath + kBar + keepWhole(text);
}

QString redText(const QString &text)
{
    // A bare "%r|" has an empty second part, so kindOf would call it Plain and the code itself
    // would be shown.
    if (text.isEmpty())
        return QString();
    return QLatin1String("%r|") + keepWhole(text);
}

QString yellowText(const QString &text)
{
    if (text.isEmpty())
        return QString();
    return QLatin1String("%y|") + keepWhole(text);
}

QString progress(int value, const QString &text)
{
    // The number is never empty, so this stays Progress even without text: 40 and "" give
    // "%p|40|".
    return QLatin1String("%p|") + QString::number(value) + kBar + keepWhole(text);
}

QString plain(const QString &text)
{
    // With no bar left the split yields a single part, which kindOf answers with Plain, even for
    // "%i|x".
    return keepWhole(text);
}

QString progressLabel(int value, const QString &text)
{
    return QString::number(value) + QLatin1String("% ") + text;
}

} // namespace cellmarkup
