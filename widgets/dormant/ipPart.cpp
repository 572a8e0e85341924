/*
 * Edits one part of an address and moves the focus on once the part is full. User edits arrive
 * through textEdited, which setText does not emit, so the slots can rewrite the text without
 * triggering themselves. The mode decides the length limit and which rule applies.
 */
#include "ipPart.h"

namespace {

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
           || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

ipPart::ipPart(int mode, QWidget *parent)
    : QLineEdit(parent)
    , m_mode(mode)
{
    setMaxLength(mode == Ipv4 ? 3 : mode == FourChars ? 4 : 2);
    setAlignment(Qt::AlignCenter);
    setFrame(false);
    connect(this, &QLineEdit::textEdited, this, &ipPart::textIpvCheck);
}

ipPart::~ipPart() = default;

void ipPart::focusNext(bool selectAll)
{
    if (!m_next)
        return;
    m_next->setFocus(Qt::OtherFocusReason);
    if (!selectAll)
        return;
    if (auto *edit = qobject_cast<QLineEdit *>(m_next.data()))
        edit->selectAll();
}

void ipPart::textIpvCheck(QString text)
{
    switch (m_mode) {
    case Ipv4:
        if (text.size() == 2) {
            // Leading zeros are dropped, so 07 becomes 7. Above 25 a third digit would exceed 255
            // (26 would become at least 260), so the part is complete; 25 still waits for one.
            const int value = text.toInt();
            setText(QString::number(value));
            if (value > 25)
                focusNext(true);
        } else if (text.size() >= 3) {
            setText(QString::number(text.toInt()));
            focusNext(true);
        }
        break;
    case FourChars:
        if (text.size() >= 4)
            focusNext(true);
        break;
    case Mac:
        if (text.size() == 1) {
            // A lone digit is padded to two with F on the side away from the cursor. Typing A
            // gives AF with the cursor on the F; deleting the A of AB gives FB with the cursor at
            // 0. setText moves the cursor to the end, so it is put back.
            if (cursorPosition() == 1) {
                setText(text + QLatin1Char('F'));
                setCursorPosition(1);
            } else {
                setText(QLatin1Char('F') + text);
                setCursorPosition(0);
            }
        }
        break;
    default:
        break;
    }
}

void ipPart::macModify(QString text)
{
    if (m_mode != Mac)
        return;
    const QString current = this->text();
    const int cursor = cursorPosition();
    // A cursor at the end has no character to overwrite.
    if (current.size() != 2 || cursor >= current.size() || text.isEmpty())
        return;
    if (!isHexDigit(text.at(0)))
        return;
    QString changed = current;
    changed[cursor] = text.at(0).toUpper();
    setText(changed);
    // Typing b at position 1 of AF gives AB, then the next part gets the focus with its cursor on
    // the first character.
    if (cursor == 0) {
        setCursorPosition(1);
    } else if (m_next) {
        m_next->setFocus(Qt::OtherFocusReason);
        if (auto *edit = qobject_cast<QLineEdit *>(m_next.data()))
            edit->setCursorPosition(0);
    }
}
