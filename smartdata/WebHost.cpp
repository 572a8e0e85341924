/*
 * Builds the web services' http URLs from host settings and turns down a malformed one. url()
 * reads the setting, and isValid() splits it at the first colon and has host and port checked
 * apart. A bad value is reported and gives an empty string, for which WebFormPost::post() sends
 * nothing.
 */
#include "WebHost.h"

#include "connection/ConfigFile.h"
#include "dataaccess/ReplyProblemLog.h"

#include <QRegularExpression>
#include <QStringList>

namespace webhost {

namespace {

// The units the settings are read into.
constexpr int kHostUnits = 256;

bool isNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool isPort(const QString &text)
{
    // The length limit keeps toInt() from overflowing: 65535 passes, 65536 fails the range below
    // and 100000 is already too long.
    if (!isNumber(text) || text.size() > 5)
        return false;
    const int port = text.toInt();
    return port >= 1 && port <= 65535;
}

bool isIPv4(const QStringList &labels)
{
    if (labels.size() != 4)
        return false;
    for (const QString &label : labels) {
        if (!isNumber(label) || label.size() > 3 || label.toInt() > 255)
            return false;
    }
    return true;
}

bool isHostName(const QString &host)
{
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    if (host.isEmpty() || host.size() > 253)
        return false;
    // split() keeps empty parts, so "a..b" or a trailing dot yields an empty label, which the
    // pattern turns down.
    const QStringList labels = host.split(QLatin1Char('.'));
    bool allNumbers = true;
    for (const QString &part : labels) {
        if (!label.match(part).hasMatch())
            return false;
        allNumbers = allNumbers && isNumber(part);
    }
    // Dotted numbers are an address or nothing.
    return !allNumbers || isIPv4(labels);
}

} // namespace

bool isValid(const QString &value)
{
    // The first colon splits: "pc:80:1" leaves "80:1" as the port, which is no number.
    const int colon = value.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return isHostName(value);
    return isHostName(value.left(colon)) && isPort(value.mid(colon + 1));
}

QString url(ConfigKey key, const QString &path)
{
    const QString host = ReadConfigString(key, kHostUnits);
    if (isValid(host))
        return QStringLiteral("http://") + host + path;
    const ConfigKeyInfo &info = configKeyInfo(key);
    ReplyProblemLog::report(QStringLiteral("web host:") + info.key + QLatin1Char('=') + host,
                            QStringLiteral("setting %1 \"%2\" is not a host name, an IPv4 address or one of these "
                                           "with a port; no request sent")
                                .arg(info.key, host));
    return QString();
}

} // namespace webhost
