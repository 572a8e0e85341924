#pragma once

#include <QByteArray>
#include <QString>

// Initial letters of the Mandarin readings of a name, for searching by initials.
// The name is GBK bytes; only its GB2312 characters become letters: level-1
// characters by their reading boundary, level-2 characters from a table ('['
// for radical forms). Every other byte is copied, and ASCII capitals of the
// result are turned into small letters. The walk stops at the first zero byte.
QByteArray GetPinyinInitials(const char *name);
QByteArray GetPinyinInitials(const QByteArray &name);

// Converts the name with Qt's "GBK" codec first. Use this rather than
// toLocal8Bit(): the locale is UTF-8 here, which would lose every initial.
QByteArray GetPinyinInitials(const QString &name);
