#pragma once

#include <QString>

#include <memory>

class QTextCodec;
class QTextEncoder;

// The pinyin initials of names, as GetPinyinInitials gives them, for many names
// in a row: the GBK encoder is made once instead of for every name. One object
// per thread.
class NameInitials
{
public:
    NameInitials();
    ~NameInitials();
    NameInitials(const NameInitials &) = delete;
    NameInitials &operator=(const NameInitials &) = delete;

    QString of(const QString &name);

private:
    QTextCodec *m_codec = nullptr;
    std::unique_ptr<QTextEncoder> m_encoder;
};
