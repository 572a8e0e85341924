#include "NameInitials.h"

#include "connection/Pinyin.h"

#include <QTextCodec>
#include <QTextEncoder>

NameInitials::NameInitials()
    : m_codec(QTextCodec::codecForName("GBK"))
{
    if (m_codec)
        m_encoder.reset(m_codec->makeEncoder());
}

NameInitials::~NameInitials() = default;

QString NameInitials::of(const QString &name)
{
    // The encoder would keep a trailing half of a surrogate pair for the next name.
    if (!m_encoder || (!name.isEmpty() && name.back().isHighSurrogate()))
        return QString::fromUtf8(GetPinyinInitials(name));
    return QString::fromUtf8(GetPinyinInitials(m_encoder->fromUnicode(name)));
}
