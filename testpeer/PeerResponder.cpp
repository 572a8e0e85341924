/*
 * Decides what a peer answers to a request. A handler set for the request's port and command comes
 * first, then one set for the command on no particular port, then SQL run on the service's own
 * database, then an empty reply to an empty body; the rest gets an error. Handlers and faults
 * share one mutex, held while they are looked up or changed but not while a handler runs. The
 * databases are made in the constructor and their array stays as it is afterwards, so it is read
 * without that mutex.
 */
#include "PeerResponder.h"

#include "PeerDatabase.h"
#include "WireFormat.h"

#include <QDir>

#include <exception>

namespace testpeer {

namespace {

// portIndex gives a service's Extern port an even number and its Db port the next one, so halving
// numbers the services 0 to 3: Diskless is 4 / 2 = 2.
int serviceIndex(Service service)
{
    return portIndex({service, PortKind::Extern}) / 2;
}

// Doubles each single quote, so O'Neil becomes 'O''Neil' and stays one SQL literal.
QString sqlQuoted(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString hex(std::uint32_t value)
{
    return QStringLiteral("0x%1").arg(value, 0, 16);
}

} // namespace

PeerResponder::PeerResponder(const PeerConfig &config)
{
    for (const PortId &id : allPorts()) {
        // Skipping the Extern ports leaves each service once, which fills all four slots;
        // database() relies on none being null.
        if (id.kind != PortKind::Db)
            continue;
        QString path = QStringLiteral(":memory:");
        if (!config.databaseDir.isEmpty()) {
            QDir().mkpath(config.databaseDir);
            path = QDir(config.databaseDir)
                       .filePath(QStringLiteral("%1-%2.sqlite").arg(config.address, serviceName(id.service)));
        }
        m_databases[serviceIndex(id.service)] = std::make_unique<PeerDatabase>(path);
    }
}

PeerResponder::~PeerResponder() = default;

QString PeerResponder::databaseError() const
{
    for (const auto &db : m_databases) {
        if (!db->isOpen())
            return db->openError();
    }
    return QString();
}

PeerDatabase &PeerResponder::database(Service service) const
{
    return *m_databases[serviceIndex(service)];
}

// Builds one text from the table and its rows and runs it in a single exec call. The table made
// here has no unique key, so seeding the same rows twice stores them twice.
bool PeerResponder::seedIpMgr(const QVector<IpMgrRow> &rows, QString *error)
{
    QString sql = QStringLiteral("create table if not exists [tIpMgr] ([server] text, [ip] integer, [mac] text, "
                                 "[mask] integer, [enabled] integer);");
    for (const IpMgrRow &row : rows) {
        sql += QStringLiteral("insert into [tIpMgr] ([server],[ip],[mac],[mask],[enabled]) values (%1,%2,%3,%4,%5);")
                   .arg(sqlQuoted(row.server))
                   .arg(wire::ipValue(row.ip))
                   .arg(sqlQuoted(row.mac))
                   .arg(wire::ipValue(row.mask))
                   .arg(row.enabled);
    }
    return database(Service::Management).exec(sql, error);
}

// Setting a handler again replaces the earlier one. An empty handler stored for a port still hides
// the one without a port, so answer() then goes on to its built-in replies.
void PeerResponder::setHandler(const std::optional<PortId> &port, std::uint32_t command, Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (port)
        m_portHandlers[{portIndex(*port), command}] = std::move(handler);
    else
        m_anyHandlers[command] = std::move(handler);
}

void PeerResponder::clearHandlers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_portHandlers.clear();
    m_anyHandlers.clear();
}

void PeerResponder::setFaults(const std::optional<PortId> &port, const Faults &faults)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (port)
        m_portFaults[portIndex(*port)] = faults;
    else
        m_peerFaults = faults;
}

void PeerResponder::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_peerFaults.reset();
    for (auto &f : m_portFaults)
        f.reset();
}

// Picks the port's own faults if it has some, else the peer's; when the port's do not match the
// request, the peer's are not tried. The predicate runs under m_mutex, so it must not call back
// into this responder's locking methods.
bool PeerResponder::takeFaults(const Request &request, Faults *faults)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::optional<Faults> &own = m_portFaults[portIndex(request.portId)];
    // References, so that the countdown below changes the stored entry and not a copy.
    std::optional<Faults> &slot = own ? own : m_peerFaults;
    if (!slot || !slot->any() || (slot->when && !slot->when(request)))
        return false;
    *faults = *slot;
    // With a count of 2 the first match leaves 1 and the second removes the entry, after which the
    // peer's faults can apply to a port that lost its own. A count that starts at 0 does not run
    // out.
    if (slot->count > 0 && --slot->count == 0)
        slot.reset();
    return true;
}

// Returns a copy, which stays callable without the lock even if clearHandlers() runs meanwhile.
Handler PeerResponder::findHandler(const Request &request) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto own = m_portHandlers.find({portIndex(request.portId), request.command});
    if (own != m_portHandlers.end())
        return own->second;
    auto any = m_anyHandlers.find(request.command);
    return any != m_anyHandlers.end() ? any->second : Handler();
}

Reply PeerResponder::answer(const Request &request)
{
    // Called outside the lock: a handler may take its time or register others.
    if (const Handler handler = findHandler(request)) {
        // A handler that throws becomes an error reply with status 1 instead of an exception in
        // the caller.
        try {
            return handler(request);
        } catch (const std::exception &e) {
            return Reply::error(1, QStringLiteral("handler of command %1 failed: %2")
                                       .arg(hex(request.command), QString::fromLocal8Bit(e.what())));
        } catch (...) {
            return Reply::error(1, QStringLiteral("handler of command %1 failed").arg(hex(request.command)));
        }
    }
    if (request.command == wire::SqlCommand) {
        // The size is tested first so that four bytes are there to read. An empty statement passes
        // when its count is 0; a count of 5 with no statement read from it is refused.
        if (request.body.size() < 4 || (request.sql.isEmpty() && wire::readU32(request.body, 0) != 0))
            return Reply::error(1, QStringLiteral("malformed SQL request: %1 bytes of body").arg(request.body.size()));
        QByteArray body;
        QString error;
        if (!database(request.portId.service).replyBody(request.sql, &body, &error))
            return Reply::error(1, error);
        return Reply::plain(body);
    }
    // An SQL command with an empty body does not get this far: it was refused above as malformed.
    if (request.body.isEmpty())
        return Reply::bare(0); // keepalive echo
    return Reply::error(1, QStringLiteral("no handler for command %1 on %2")
                               .arg(hex(request.command), portName(request.portId)));
}

} // namespace testpeer
