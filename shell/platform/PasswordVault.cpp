/*
 * Seals a console password into text that can be stored, and opens it again, with libsodium's
 * XChaCha20-Poly1305. The key is random and lives in a file of its own: protect creates it at
 * first use, while unprotect only reads it, so a value whose key file is gone cannot be opened.
 * The console address is authenticated along with the password, so a value opens only for the
 * address it was sealed for. unprotect also accepts the unsealed Base64 form and reports it to the
 * caller.
 */
#include "PasswordVault.h"

#include "connection/CommonUtil.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String kMarker("v1:");
// Ties the sealed value to its use as well as to the address.
const QByteArray kContext = QByteArrayLiteral("blassistant console password v1|");

constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
// A sealed value is nonce, ciphertext and tag in this order, in Base64 after the marker. An 8-byte
// password gives 24 + 8 + 16 = 48 bytes, or 64 characters plus "v1:".
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

std::mutex g_mutex; // serialises key creation within the process
// Read and written under g_mutex; empty means the default path.
QString g_keyFileOverride;

// Wiped when it goes out of scope.
struct Key
{
    unsigned char bytes[kKeyBytes];
    ~Key() { sodium_memzero(bytes, sizeof(bytes)); }
};

// data() detaches a shared array, and then only the new copy would be wiped; pass a buffer that no
// other QByteArray shares.
void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
}

bool sodiumReady()
{
    // sodium_init gives 1 when the library was already initialised, hence >= 0. The static keeps
    // the first result, a failure too.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Returns false in every case, so a caller can report and leave in one statement; error may be
// null.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// read may deliver less than asked or be interrupted by a signal, so it loops; end of file before
// size bytes counts as failure.
bool readAllBytes(int fd, unsigned char *out, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::read(fd, out, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAllBytes(int fd, const unsigned char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// 1 read, 0 no such file, -1 unusable.
int loadKey(const QString &path, Key &key, QString *error)
{
    // With O_NOFOLLOW a symbolic link at this path fails to open, and not with ENOENT, so it
    // counts as unusable and not as missing.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file gives 0, the result that makes loadOrCreateKey create a key.
        if (errno == ENOENT)
            return 0;
        fail(error, QStringLiteral("password key file %1: %2").arg(path, systemError(errno)));
        return -1;
    }
    struct stat info {};
    QString cause;
    // The checks use the open descriptor, so they concern the very file that is read. The key
    // bytes are read only when every earlier check has passed.
    if (::fstat(fd, &info) != 0)
        cause = systemError(errno);
    else if (!S_ISREG(info.st_mode))
        cause = QStringLiteral("not a regular file");
    else if (info.st_uid != ::geteuid())
        cause = QStringLiteral("owned by another user");
    else if ((info.st_mode & 077) != 0)
        cause = QStringLiteral("readable or writable by others (mode %1)").arg(info.st_mode & 0777, 4, 8, QLatin1Char('0'));
    else if (info.st_size != static_cast<off_t>(kKeyBytes))
        cause = QStringLiteral("size %1 instead of %2 bytes").arg(info.st_size).arg(kKeyBytes);
    else if (!readAllBytes(fd, key.bytes, kKeyBytes))
        cause = QStringLiteral("cannot be read");
    ::close(fd);
    if (!cause.isEmpty()) {
        fail(error, QStringLiteral("password key file %1: %2").arg(path, cause));
        return -1;
    }
    return 1;
}

// Written aside and linked into place, so that a reader never sees half a key
// and two processes starting at once end up with the same one.
bool createKey(const QString &path, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("password key folder %1: cannot be created").arg(folder));
    // The temporary file sits beside the target because link works only within one file system.
    // mkostemp replaces the X's in place, so temp then holds the real name.
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return fail(error, QStringLiteral("password key file %1: %2").arg(path, systemError(errno)));
    Key key;
    randombytes_buf(key.bytes, sizeof(key.bytes));
    // fsync comes before the link, so the final name does not appear until the key has been
    // flushed.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAllBytes(fd, key.bytes, sizeof(key.bytes))
                         && ::fsync(fd) == 0;
    // Saved at once, because close may change errno.
    const int writeError = errno;
    ::close(fd);
    // link refuses an existing name where rename would replace it, so a key already in use is not
    // overwritten. The temporary name is removed in every case; after a successful link the file
    // lives on under the final one.
    bool ok = false;
    if (!written) {
        fail(error, QStringLiteral("password key file %1: %2").arg(path, systemError(writeError)));
    } else if (::link(temp.constData(), QFile::encodeName(path).constData()) == 0 || errno == EEXIST) {
        ok = true; // on EEXIST another process was first; its key is read next
    } else {
        fail(error, QStringLiteral("password key file %1: %2").arg(path, systemError(errno)));
    }
    ::unlink(temp.constData());
    return ok;
}

bool loadOrCreateKey(Key &key, QString *error)
{
    // Fetched before the lock: keyFilePath takes g_mutex itself, and the mutex is not recursive,
    // so the other order would deadlock.
    const QString path = PasswordVault::keyFilePath();
    std::lock_guard<std::mutex> lock(g_mutex);
    const int loaded = loadKey(path, key, error);
    if (loaded != 0)
        return loaded > 0;
    if (!createKey(path, error))
        return false;
    // Reads the file back instead of keeping the generated bytes, since another process's key may
    // have won; it also passes loadKey's checks.
    return loadKey(path, key, error) > 0;
}

// Sealing and opening must produce the same bytes here. Spaces around the address do not matter,
// but a change to kContext makes every stored value impossible to open.
QByteArray associatedData(const QString &consoleAddress)
{
    return kContext + consoleAddress.trimmed().toUtf8();
}

QString openSealed(const QString &stored, const QString &consoleAddress)
{
    // Strict decoding: a character outside the alphabet rejects the value and is not skipped.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMarker.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray &sealed = decoded.decoded;
    // At least 24 + 16 = 40 bytes, the size for an empty password; this also keeps the
    // subtractions below from going under zero.
    if (!decoded || sealed.size() < static_cast<int>(kNonceBytes + kTagBytes))
        return QString();
    Key key;
    // No key is created here, as a new one could not open an old value.
    if (loadKey(PasswordVault::keyFilePath(), key, nullptr) <= 0)
        return QString();
    const auto *nonce = reinterpret_cast<const unsigned char *>(sealed.constData());
    const auto *cipher = nonce + kNonceBytes;
    const size_t cipherSize = static_cast<size_t>(sealed.size()) - kNonceBytes;
    QByteArray plain(static_cast<int>(cipherSize - kTagBytes), Qt::Uninitialized);
    const QByteArray ad = associatedData(consoleAddress);
    unsigned long long plainSize = 0;
    // Fails when the tag does not match: another key, another address or altered bytes.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char *>(plain.data()), &plainSize, nullptr, cipher, cipherSize,
            reinterpret_cast<const unsigned char *>(ad.constData()), static_cast<unsigned long long>(ad.size()),
            nonce, key.bytes)
        != 0) {
        return QString();
    }
    const QString password = QString::fromUtf8(plain.constData(), static_cast<int>(plainSize));
    wipe(plain);
    return password;
}

} // namespace

// Takes g_mutex, so it must not be called with the lock held.
QString PasswordVault::keyFilePath()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_keyFileOverride.isEmpty())
            return g_keyFileOverride;
    }
    // XDG_CONFIG_HOME, or ~/.config when it is not set.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("blassistant/key"));
}

void PasswordVault::setKeyFilePathForTest(const QString &path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_keyFileOverride = path;
}

bool PasswordVault::isProtectedForm(const QString &stored)
{
    // ':' is not in the Base64 alphabet, so no plain-form value starts so.
    return stored.startsWith(kMarker);
}

// An empty result means failure, since even an empty password yields the marker, a nonce and a
// tag.
QString PasswordVault::protect(const QString &password, const QString &consoleAddress, QString *error)
{
    if (!sodiumReady()) {
        fail(error, QStringLiteral("password vault: libsodium cannot be initialised"));
        return QString();
    }
    Key key;
    if (!loadOrCreateKey(key, error))
        return QString();
    QByteArray plain = password.toUtf8();
    const QByteArray ad = associatedData(consoleAddress);
    QByteArray sealed(static_cast<int>(kNonceBytes + static_cast<size_t>(plain.size()) + kTagBytes),
                      Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(sealed.data());
    // A fresh nonce for each call: sealing the same password twice gives different texts. It is
    // stored in front of the ciphertext because opening needs it.
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long cipherSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + kNonceBytes, &cipherSize, reinterpret_cast<const unsigned char *>(plain.constData()),
        static_cast<unsigned long long>(plain.size()), reinterpret_cast<const unsigned char *>(ad.constData()),
        static_cast<unsigned long long>(ad.size()), nullptr, nonce, key.bytes);
    wipe(plain);
    return kMarker + QString::fromLatin1(sealed.toBase64());
}

QString PasswordVault::unprotect(const QString &stored, const QString &consoleAddress, int plainFormMaxChars,
                                 bool *wasPlainForm)
{
    // Set first, so that the flag is defined on every way out.
    if (wasPlainForm)
        *wasPlainForm = false;
    if (isProtectedForm(stored))
        return sodiumReady() ? openSealed(stored, consoleAddress) : QString();
    if (stored.isEmpty())
        return QString();
    if (wasPlainForm)
        *wasPlainForm = true;
    // The limit counts stored characters before decoding. qMax matters because left() with a
    // negative count returns the whole string.
    return CommonUtil::fromBase64(stored.left(qMax(0, plainFormMaxChars)));
}
