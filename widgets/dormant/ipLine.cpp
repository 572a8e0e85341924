/*
 * Builds the input parts for both address kinds up front and shows just the set that matches the
 * mode. The parts are chained so that focus can move along one address, and their texts are later
 * joined into the message that the information box displays.
 */
#include "ipLine.h"

#include "ipPart.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>

namespace {

QStringList textsOf(const QVector<ipPart *> &parts)
{
    QStringList texts;
    // Empty parts are kept, so the result has one text per part and the joined address keeps all
    // its separators.
    for (const ipPart *part : parts)
        texts << part->text();
    return texts;
}

} // namespace

ipLine::ipLine(int mode, QWidget *parent)
    : QFrame(parent)
    , m_mode(mode)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);

    // Appends one address to the shared row, with a separator before every part but the first.
    // Labels and parts are children of this widget, which deletes them; the vectors just refer to
    // them.
    const auto build = [&](QVector<ipPart *> &parts, int count, int partMode, const QString &sep,
                           const QString &prefix, bool shown) {
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                auto *dot = new QLabel(sep, this);
                dot->setVisible(shown);
                layout->addWidget(dot);
            }
            auto *part = new ipPart(partMode, this);
            part->setObjectName(prefix + QString::number(i));
            part->setVisible(shown);
            // Links run within one list, so the last part of each address has no successor and
            // focus stops there.
            if (!parts.isEmpty())
                parts.last()->setNextPart(part);
            parts.append(part);
            layout->addWidget(part);
        }
    };
    build(m_ipParts, kIpParts, ipPart::Ipv4, QStringLiteral("."), QStringLiteral("ip"), mode == Ipv4);
    build(m_macParts, kMacParts, ipPart::Mac, QStringLiteral(":"), QStringLiteral("mac"), mode == Mac);
}

ipLine::~ipLine() = default;

QString ipLine::infoText() const
{
    if (m_mode == Ipv4) {
        const QStringList parts = textsOf(m_ipParts);
        bool allEmpty = true;
        for (const QString &part : parts)
            allEmpty = allEmpty && part.isEmpty();
        if (allEmpty)
            return QStringLiteral("ip is empty");
        if (parts.first() == QLatin1String("0"))
            return QStringLiteral(" the first part of the ipaddress\n can not be 0");
        // Gaps stay visible: 10 in the first part and nothing else gives "10...".
        return parts.join(QLatin1Char('.'));
    }
    if (m_mode == Mac)
        return textsOf(m_macParts).join(QLatin1Char(':'));
    return QString();
}

void ipLine::disPlayInfor()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("information"), infoText(),
                    QMessageBox::Ok, this);
    // What the user typed is shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
