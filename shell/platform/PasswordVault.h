#pragma once

#include <QString>

// The protected form of the remembered console password in config.ini:
// "v1:" and the Base64 of a random nonce and the password's UTF-8 bytes sealed
// with XChaCha20-Poly1305 under a random per-user key, with the console address
// bound in as associated data. The key lives in a file that only the user can
// read (created on first use with mode 0600), by default
// $XDG_CONFIG_HOME/blassistant/key or ~/.config/blassistant/key.
//
// Values without the marker are the plain form of earlier versions: Base64 of
// the UTF-8 bytes, read up to the first zero byte. The caller rewrites such a
// value in the protected form at the next accepted login.
//
// Nothing here logs or shows a password.
class PasswordVault
{
public:
    // How many characters of a plain-form value each reader decodes.
    static constexpr int kDialogPlainChars = 59;
    static constexpr int kAutoLoginPlainChars = 259;

    // The protected form for config.ini, bound to the console address (blanks
    // around it ignored). Empty, with the cause in *error, when the key file
    // cannot be created or read; the caller then leaves the stored value as it is.
    static QString protect(const QString &password, const QString &consoleAddress,
                           QString *error = nullptr);

    // The password of a stored value; pass the whole value as read. A protected
    // value that was altered, bound to another address or sealed under another
    // key gives an empty password. A plain-form value is decoded from its first
    // plainFormMaxChars characters (*wasPlainForm set); one in which nothing
    // decodes gives an empty password.
    static QString unprotect(const QString &stored, const QString &consoleAddress, int plainFormMaxChars,
                             bool *wasPlainForm = nullptr);

    static bool isProtectedForm(const QString &stored);

    static QString keyFilePath();
    // Tests keep their key elsewhere; an empty path restores the default.
    static void setKeyFilePathForTest(const QString &path);
};
