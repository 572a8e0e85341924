// blassistant-testpeer: runs fake cafe servers until SIGINT or SIGTERM.
#include "DemoData.h"
#include "DemoWebService.h"

#include "testpeer/TestPeer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <pthread.h>

using namespace testpeer;

namespace {

// Created on first use and shared afterwards. Text is buffered until Qt::endl flushes it.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// "[service:]FILE" → the service (vservice when absent) and the file.
bool parseSqlOption(const QString &value, Service *service, QString *file)
{
    *service = Service::Management;
    *file = value;
    // The first colon decides: "vgamemgr:games.sql" splits into a service and a file, while a
    // value without a colon, or starting with one, is a file name as a whole.
    const int colon = value.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return true;
    const QString prefix = value.left(colon);
    if (parseService(prefix, service)) {
        *file = value.mid(colon + 1);
        return true;
    }
    // "./a:b.sql" is accepted whole, for the default service, but "typo:games.sql" is refused, so
    // a misspelt service is reported instead of being looked for as a file.
    return prefix.contains(QLatin1Char('/')); // a path with a colon, not a service
}

void printRequest(const Request &r)
{
    // Connection threads report concurrently; one line at a time, and local time
    // conversion is not safe to run in parallel.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // The first case that applies wins: a rejected length, then SQL text, then the size of a
    // binary message, and "bare" when there is neither.
    QString what = r.rejected ? QStringLiteral("rejected length %1").arg(r.length)
                   : !r.sql.isEmpty() ? r.sql
                   : !r.message.isEmpty() ? QStringLiteral("%1 message bytes").arg(r.message.size())
                                          : QStringLiteral("bare");
    std::fprintf(stdout, "%s %s:%u #%llu cmd 0x%x flag %u %s\n",
                 qPrintable(r.time.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"))), qPrintable(r.serverAddress),
                 unsigned(r.port), static_cast<unsigned long long>(r.connectionId), r.command, r.flag,
                 qPrintable(what));
    // Flushed for each request, so lines also appear at once when the output goes to a pipe or a
    // file.
    std::fflush(stdout);
}

} // namespace

// Sets everything up in a fixed order: options, server objects, SQL files, demo data, server
// start, web services, then waiting for a signal. Options that change a server's data or
// configuration are thus applied before it takes requests. The result is 0 after a stop by signal,
// 2 for a bad option value or failed SQL or demo data, and 1 when a server or the web services
// cannot start.
int main(int argc, char *argv[])
{
    // Signals are taken by sigwait below; block them before any thread starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads created later inherit this mask. A stop signal that comes during setup stays pending
    // and is picked up by sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Fake cafe servers for the assistant's tests and demo."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("address"), QStringLiteral("Loopback address of one server (repeatable)."),
                      QStringLiteral("ip")});
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("Port of a service on every server, e.g. vservice.dbtport=18001 (repeatable)."),
                      QStringLiteral("name=port")});
    parser.addOption({QStringLiteral("sql"),
                      QStringLiteral("SQL file run on the first server's database of the service (default "
                                     "vservice), e.g. vgamemgr:games.sql (repeatable)."),
                      QStringLiteral("[service:]file")});
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Seed the demo cafe.")});
    parser.addOption({QStringLiteral("machines"),
                      QStringLiteral("Client machines of the demo cafe (default %1, at most %2).")
                          .arg(DemoCafe::kDefaultMachines)
                          .arg(DemoCafe::kMaxMachines),
                      QStringLiteral("n")});
    parser.addOption({QStringLiteral("games"),
                      QStringLiteral("Games of the demo cafe's central list (default %1, %1 to %2).")
                          .arg(DemoCafe::kDefaultGames)
                          .arg(DemoCafe::kMaxGames),
                      QStringLiteral("n")});
    parser.addOption({QStringLiteral("quiet"), QStringLiteral("Do not print requests.")});
    parser.addOption({QStringLiteral("database-dir"),
                      QStringLiteral("Keep the servers' databases as files in dir (default: in memory), so that "
                                     "another program can lock or change them while the servers run."),
                      QStringLiteral("dir")});
    parser.addOption({QStringLiteral("web"),
                      QStringLiteral("Serve the web statistics and rank services (/netbar?, /rank?) on ip:port."),
                      QStringLiteral("ip:port")});
    // Does not return for --help or for options it cannot parse; Qt then ends the process itself.
    parser.process(app);

    QStringList addresses = parser.values(QStringLiteral("address"));
    if (addresses.isEmpty())
        addresses << QStringLiteral("127.0.0.1");

    // Settings common to all servers. Each server gets a copy below in which only the address
    // differs.
    PeerConfig base;
    base.databaseDir = parser.value(QStringLiteral("database-dir"));
    for (const QString &option : parser.values(QStringLiteral("port"))) {
        const int eq = option.indexOf(QLatin1Char('='));
        PortId id;
        // Needs at least one character before the "=", and a name parsePortName knows; id is used
        // only if this succeeds.
        bool ok = eq > 0 && parsePortName(option.left(eq), &id);
        // toUInt clears ok for text that is no unsigned number, such as "-1" or "80x". The range
        // check then catches 65536 and above, which would wrap in the 16-bit cast.
        const uint port = ok ? option.mid(eq + 1).toUInt(&ok) : 0;
        if (!ok || port > 65535) {
            err() << "bad --port " << option << ": expected e.g. vservice.dbtport=8001" << Qt::endl;
            return 2;
        }
        base.setPort(id.service, id.kind, std::uint16_t(port));
    }

    // This vector owns the servers; peerList holds plain pointers to them in the same order for
    // the seeding. The pointers stay valid when the vector grows, because each server is its own
    // heap object.
    std::vector<std::unique_ptr<TestPeer>> peers;
    QVector<TestPeer *> peerList;
    for (const QString &address : qAsConst(addresses)) {
        PeerConfig config = base;
        config.address = address;
        peers.push_back(std::make_unique<TestPeer>(config));
        peerList.append(peers.back().get());
    }

    // The files run in command-line order and before the demo data is seeded. The first failure
    // ends the program, so later files are not tried.
    for (const QString &option : parser.values(QStringLiteral("sql"))) {
        Service service;
        QString fileName;
        if (!parseSqlOption(option, &service, &fileName)) {
            err() << "bad --sql " << option << ": unknown service" << Qt::endl;
            return 2;
        }
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            err() << "cannot read " << fileName << ": " << file.errorString() << Qt::endl;
            return 2;
        }
        QString error;
        // Only the first address's server gets the SQL, even when several are given.
        if (!peers.front()->exec(service, QString::fromUtf8(file.readAll()), &error)) {
            err() << "SQL of " << fileName << " failed: " << error << Qt::endl;
            return 2;
        }
    }
    int machines = DemoCafe::kDefaultMachines;
    if (parser.isSet(QStringLiteral("machines"))) {
        bool ok = false;
        machines = parser.value(QStringLiteral("machines")).toInt(&ok);
        // Given without --demo the option is refused rather than ignored, as it would have no
        // effect.
        if (!ok || machines < 1 || machines > DemoCafe::kMaxMachines || !parser.isSet(QStringLiteral("demo"))) {
            err() << "bad --machines " << parser.value(QStringLiteral("machines")) << ": expected 1 to "
                  << DemoCafe::kMaxMachines << ", with --demo" << Qt::endl;
            return 2;
        }
    }
    int games = DemoCafe::kDefaultGames;
    if (parser.isSet(QStringLiteral("games"))) {
        bool ok = false;
        games = parser.value(QStringLiteral("games")).toInt(&ok);
        // The default is also the minimum, so the list can be made longer but not shorter.
        if (!ok || games < DemoCafe::kDefaultGames || games > DemoCafe::kMaxGames
            || !parser.isSet(QStringLiteral("demo"))) {
            err() << "bad --games " << parser.value(QStringLiteral("games")) << ": expected "
                  << DemoCafe::kDefaultGames << " to " << DemoCafe::kMaxGames << ", with --demo" << Qt::endl;
            return 2;
        }
    }
    if (parser.isSet(QStringLiteral("demo"))) {
        QString error;
        // The first --address becomes the console server, since the seeding takes its role from
        // the position in peerList.
        if (!seedDemoData(peerList, machines, games, &error)) {
            err() << "demo data failed: " << error << Qt::endl;
            return 2;
        }
    }

    const bool quiet = parser.isSet(QStringLiteral("quiet"));
    for (auto &peer : peers) {
        // Set before start, so that the first request is printed too.
        if (!quiet)
            peer->setObserver(printRequest);
        QString error;
        // Servers start one after another; if one fails, the program ends, including those already
        // running.
        if (!peer->start(&error)) {
            err() << "cannot start server " << peer->address() << ": " << error << Qt::endl;
            return 1;
        }
        out() << "serving " << peer->address() << " on";
        for (const PortId &id : allPorts())
            out() << " " << portName(id) << "=" << peer->port(id.service, id.kind);
        out() << Qt::endl;
    }

    // Declared outside the block so that it lives until main returns. Being declared after peers,
    // it is destroyed before them.
    DemoWebService web;
    if (parser.isSet(QStringLiteral("web"))) {
        const QString value = parser.value(QStringLiteral("web"));
        // The last colon separates the port, so an IPv6 address keeps its own: "::1:8090" gives
        // "::1" and 8090.
        const int colon = value.lastIndexOf(QLatin1Char(':'));
        bool ok = colon > 0;
        const uint port = ok ? value.mid(colon + 1).toUInt(&ok) : 0;
        QString error;
        // Port 0 is refused here, although --port lets it through.
        if (!ok || port == 0 || port > 65535) {
            err() << "bad --web " << value << ": expected e.g. 127.0.0.1:8090" << Qt::endl;
            return 2;
        }
        if (!web.start(value.left(colon), quint16(port), &error)) {
            err() << "cannot serve the web services on " << value << ": " << error << Qt::endl;
            return 1;
        }
        out() << "web services on " << value << Qt::endl;
    }

    int received = 0;
    // The main thread sleeps here while the servers work on other threads. As the signal is taken
    // synchronously and not in a handler, the code below may print and stop servers like ordinary
    // code.
    sigwait(&stopSignals, &received);
    out() << "stopping on signal " << received << Qt::endl;
    // Stops the servers explicitly, before the web service and the server objects are destroyed on
    // return.
    for (auto &peer : peers)
        peer->stop();
    return 0;
}
