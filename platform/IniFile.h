#pragma once

#include <QString>

namespace platform {

// One INI file with the behaviour of the classic profile functions: the file is
// read at every call (no cache), a missing file, section or key gives the
// caller's default, section and key names compare case-insensitively, blanks
// around names and values are ignored.
//
// A write creates the file, the section and the key as needed and leaves every
// other line byte for byte as it was. It goes through a temporary file in the
// same folder, fsync and rename, so readers and crashes only ever see the old or
// the new file. Files are written with mode 0600, in UTF-8; a UTF-8 byte-order
// mark and the line-end style (CR LF or LF) of an existing file are kept.
// Writes of one process are serialised.
class IniFile
{
public:
    explicit IniFile(const QString &path);

    const QString &path() const { return m_path; }

    // The value, or the default when it is missing, cut to bufferUnits - 1
    // UTF-16 units as a zero-terminated buffer of that size would hold it.
    QString readString(const QString &section, const QString &key, int bufferUnits,
                       const QString &defaultValue) const;

    // The value as a decimal number: blanks, an optional sign, then digits; the
    // reading stops at the first other character and wraps modulo 2^32 like the
    // profile function. A value that does not start with a number reads as 0;
    // a missing or empty value gives the default.
    int readInt(const QString &section, const QString &key, int defaultValue) const;

    // Stores the value. False, with the cause in *error, when a name is empty,
    // a name or the value holds a line break (it would inject lines), or the file
    // cannot be read or replaced; the folder must exist.
    bool writeString(const QString &section, const QString &key, const QString &value,
                     QString *error = nullptr) const;

private:
    QString m_path;
};

} // namespace platform
