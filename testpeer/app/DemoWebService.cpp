/*
 * Serves two JSON endpoints over a minimal HTTP server on a separate thread. DemoWebService::start
 * listens on the caller's thread, then hands the server to its own thread, whose event loop
 * accepts connections and gathers each request until it is complete. The finished request goes
 * through answer(), which picks a body from the demoweb functions, and the connection is closed
 * after the reply. The demoweb functions keep no state, so they can be called without a running
 * service.
 */
#include "DemoWebService.h"

#include <QDate>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>

#include <memory>

namespace testpeer {

namespace demoweb {

namespace {

// The four words are joined with "|" to form the key that a query is compared with; an empty word
// keeps its place, as in "intel|pentium||g6400".
struct Cpu {
    const char *brand, *version, *center, *small;
};

// The demo cafe's CPUs (i5-12400F, i7-12700F, Ryzen 5 5600X, i5-10400F) are
// ranked; its i3-10105F is not. i5-10400F comes after the first 15.
const Cpu kCpus[] = {
    {"Intel", "Core", "i9", "13900K"},  {"AMD", "Ryzen", "9", "7950X"},    {"Intel", "Core", "i7", "13700K"},
    {"AMD", "Ryzen", "7", "7800X3D"},   {"Intel", "Core", "i5", "13600K"}, {"AMD", "Ryzen", "7", "5800X3D"},
    {"Intel", "Core", "i7", "12700F"},  {"AMD", "Ryzen", "5", "7600X"},    {"Intel", "Core", "i5", "12600KF"},
    {"AMD", "Ryzen", "5", "5600X"},     {"Intel", "Core", "i5", "12400F"}, {"Intel", "Core", "i3", "13100F"},
    {"AMD", "Ryzen", "5", "5500"},      {"Intel", "Core", "i5", "11400F"}, {"Intel", "Core", "i7", "10700F"},
    {"AMD", "Ryzen", "5", "3600"},      {"Intel", "Core", "i5", "10400F"}, {"Intel", "Core", "i3", "12100F"},
    {"Intel", "Core", "i5", "9400F"},   {"AMD", "Ryzen", "3", "3100"},     {"Intel", "Core", "i7", "8700"},
    {"Intel", "Pentium", "", "G6400"},  {"AMD", "Ryzen", "3", "3200G"},    {"Intel", "Core", "i5", "7500"},
};

// The order of the table is the ranking, as with the CPUs: the first entry gets sort 1.
struct Gpu {
    const char *brand, *version;
};

// The demo cafe's cards: RTX 3070, RTX 3060 and RX 6600 among the first 15,
// GTX 1660 SUPER and GTX 1650 further down.
const Gpu kGpus[] = {
    {"NVIDIA", "RTX 4090"},     {"NVIDIA", "RTX 4080"},        {"AMD", "Radeon RX 7900 XTX"}, {"NVIDIA", "RTX 4070 Ti"},
    {"NVIDIA", "RTX 3080"},     {"AMD", "Radeon RX 6800 XT"},  {"NVIDIA", "RTX 3070"},         {"NVIDIA", "RTX 4060 Ti"},
    {"AMD", "Radeon RX 6700 XT"}, {"NVIDIA", "RTX 3060 Ti"},   {"NVIDIA", "RTX 3060"},         {"AMD", "Radeon RX 6600"},
    {"NVIDIA", "RTX 2060"},     {"NVIDIA", "GTX 1080 Ti"},     {"AMD", "Radeon RX 5700"},      {"NVIDIA", "GTX 1070"},
    {"AMD", "Radeon RX 580"},   {"NVIDIA", "GTX 1660 SUPER"},  {"NVIDIA", "GTX 1060 6GB"},     {"AMD", "Radeon RX 570"},
    {"NVIDIA", "GTX 1650"},     {"NVIDIA", "GTX 1050 Ti"},
};

// Blanks collapsed, lower case: how the service matches a card's name.
QString normalised(const QString &text)
{
    return text.simplified().toLower();
}

} // namespace

QByteArray historyReply(const QDate &today)
{
    QJsonArray dates;
    QJsonArray nums;
    // Thirty days, oldest first and ending with yesterday; today is not included.
    for (int i = 30; i >= 1; --i) {
        const QDate day = today.addDays(-i);
        dates.append(day.toString(QStringLiteral("yyyy-MM-dd")));
        const bool weekend = day.dayOfWeek() >= 6;
        // Varies by day of the month but is repeatable: a weekday the 10th gives 58 + 70 % 23 =
        // 59. Weekdays stay within 58 to 80, weekend days within 96 to 118.
        nums.append((weekend ? 96 : 58) + (day.day() * 7) % 23);
    }
    // Both arrays travel as JSON strings, as the real service sends them.
    QJsonObject reply;
    reply.insert(QStringLiteral("date"), QString::fromUtf8(QJsonDocument(dates).toJson(QJsonDocument::Compact)));
    reply.insert(QStringLiteral("num"), QString::fromUtf8(QJsonDocument(nums).toJson(QJsonDocument::Compact)));
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

QByteArray rankReply(const QString &cpu, const QString &gpu)
{
    QJsonObject reply;
    QJsonArray cpuRanks;
    int cpuRank = 0;
    int sort = 0;
    for (const Cpu &c : kCpus) {
        ++sort;
        // CPU ids start at 101 and card ids at 201, so the two lists do not share ids while the
        // CPU table has at most 100 entries.
        cpuRanks.append(QJsonObject{{QStringLiteral("id"), 100 + sort},
                                    {QStringLiteral("brand"), QString::fromLatin1(c.brand)},
                                    {QStringLiteral("version"), QString::fromLatin1(c.version)},
                                    {QStringLiteral("center_version"), QString::fromLatin1(c.center)},
                                    {QStringLiteral("small_version"), QString::fromLatin1(c.small)},
                                    {QStringLiteral("sort"), sort}});
        const QString key = QStringLiteral("%1|%2|%3|%4").arg(QLatin1String(c.brand), QLatin1String(c.version),
                                                             QLatin1String(c.center), QLatin1String(c.small));
        // Only the table's key is lowered, so the query must already be lower case.
        // "intel|core|i5|12400f" matches the eleventh entry and gives rank 11. The loop goes on
        // after a match because the reply carries the whole list.
        if (key.toLower() == cpu)
            cpuRank = sort;
    }
    // Ranks start at 1, so 0 means not found; then is_cpu is false and cpuInfo is absent.
    reply.insert(QStringLiteral("is_cpu"), cpuRank > 0);
    if (cpuRank > 0)
        reply.insert(QStringLiteral("cpuInfo"), QJsonObject{{QStringLiteral("sort"), cpuRank}});
    reply.insert(QStringLiteral("cpuRanks"), cpuRanks);

    QJsonArray gpuRanks;
    int gpuRank = 0;
    sort = 0;
    for (const Gpu &g : kGpus) {
        ++sort;
        gpuRanks.append(QJsonObject{{QStringLiteral("id"), 200 + sort},
                                    {QStringLiteral("brand"), QString::fromLatin1(g.brand)},
                                    {QStringLiteral("version"), QString::fromLatin1(g.version)},
                                    {QStringLiteral("sort"), sort}});
        // Both sides are normalised, so "NVIDIA  rtx 3060" finds rank 11. The whole name has to
        // match, which keeps the RTX 3060 apart from the RTX 3060 Ti.
        if (normalised(QStringLiteral("%1 %2").arg(QLatin1String(g.brand), QLatin1String(g.version))) ==
            normalised(gpu))
            gpuRank = sort;
    }
    reply.insert(QStringLiteral("is_gpu"), gpuRank > 0);
    if (gpuRank > 0)
        reply.insert(QStringLiteral("gpuInfo"), QJsonObject{{QStringLiteral("sort"), gpuRank}});
    reply.insert(QStringLiteral("gpuRanks"), gpuRanks);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

} // namespace demoweb

namespace {

constexpr int kMaxRequestBytes = 64 * 1024;

// Content-Length counts the bytes of the encoded body, not characters. The close header matches
// the disconnect that follows the write in Server::serve.
QByteArray response(int status, const QByteArray &body)
{
    const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// One request per connection: the head, then Content-Length bytes of form body.
QByteArray answer(const QByteArray &request)
{
    // The caller passes a request only once its blank line has arrived, so headEnd is not negative
    // here.
    const int headEnd = request.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = request.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    if (first.size() < 2 || first[0] != "POST")
        return response(400, "{}");
    const QByteArray path = first[1];
    // QUrlQuery leaves "+" alone, so it is turned into a blank first. Percent escapes are decoded
    // later, in value(), so a "%2B" still comes out as a plus sign.
    const QUrlQuery form(QString::fromUtf8(request.mid(headEnd + 4)).replace(QLatin1Char('+'), QLatin1Char(' ')));
    const auto value = [&form](const char *key) {
        return form.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    // Matching by prefix lets the path carry its trailing "?" or a query.
    if (path.startsWith("/netbar"))
        return response(200, demoweb::historyReply(QDate::currentDate()));
    if (path.startsWith("/rank"))
        return response(200, demoweb::rankReply(value("cpu"), value("gpu")));
    return response(404, "{}");
}

// Header names are compared without regard to case. A missing or non-numeric length counts as 0,
// which makes the request complete at the end of its head.
int contentLength(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            return line.mid(colon + 1).trimmed().toInt();
    }
    return 0;
}

class Server : public QTcpServer
{
public:
    Server()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Takes all waiting connections, not just one per signal.
            while (QTcpSocket *socket = nextPendingConnection())
                serve(socket);
        });
    }

private:
    void serve(QTcpSocket *socket)
    {
        // TCP may deliver a request in pieces, so each connection collects its own. The lambda
        // shares ownership, and the buffer goes away with the socket's connection.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
            *buffer += socket->readAll();
            const int headEnd = buffer->indexOf("\r\n\r\n");
            // Checked before completeness, so a request that never ends cannot keep growing the
            // buffer.
            if (buffer->size() > kMaxRequestBytes) {
                socket->write(response(400, "{}"));
                socket->disconnectFromHost();
                return;
            }
            // The 4 is the blank line's length: a head of 100 bytes with a 20-byte body needs 124
            // bytes. Until then the next readyRead tries again.
            if (headEnd < 0 || buffer->size() < headEnd + 4 + contentLength(buffer->left(headEnd)))
                return;
            socket->write(answer(*buffer));
            // Qt sends the bytes still waiting to be written before it closes.
            socket->disconnectFromHost();
        });
    }
};

} // namespace

// Defined here because the header only forward-declares QThread, which unique_ptr needs complete
// to delete.
DemoWebService::DemoWebService() = default;

DemoWebService::~DemoWebService()
{
    // Null when start was not called or failed. Otherwise the thread has to end before its QThread
    // object is destroyed.
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

bool DemoWebService::start(const QString &address, quint16 port, QString *error)
{
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("DemoWebService"));
    // Created without a parent, since Qt does not move an object that has one to another thread.
    auto *server = new Server;
    // Listening before the move lets a failure be returned directly to the caller.
    if (!server->listen(QHostAddress(address), port)) {
        if (error)
            *error = server->errorString();
        delete server;
        m_thread.reset();
        return false;
    }
    server->moveToThread(m_thread.get());
    // The server is deleted in its own thread as that thread finishes, so the destructor only has
    // to quit and wait.
    QObject::connect(m_thread.get(), &QThread::finished, server, &QObject::deleteLater);
    m_thread->start();
    return true;
}

} // namespace testpeer
