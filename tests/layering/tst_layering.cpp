// The layers of docs/architecture.md held against the sources. Every library has the
// project root on its include path, so the compiler lets any folder include any other;
// this test is what keeps a folder to the headers of the libraries it links.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <algorithm>

namespace {

// The table of docs/architecture.md: each folder with the folders whose libraries it
// links. A folder may include its own library's headers, those of what it links and,
// through them, of what those link in turn (the linker follows them the same way).
// "include" stands for the generated message headers (vservice/...).
const QMap<QString, QStringList> &layerTable()
{
    // A folder with an empty list may include only its own headers. A folder named in a list needs
    // a row of its own, or its further links are not followed.
    static const QMap<QString, QStringList> table = {
        {"platform", {}},
        {"connection", {"platform"}},
        {"include", {}},
        {"dataaccess", {"connection", "include"}},
        {"gamedownload/data", {"connection", "dataaccess", "include"}},
        {"resources", {}},
        {"widgets", {"connection"}},
        {"gamedownload/page", {"widgets", "gamedownload/data"}},
        {"smartdata", {"widgets", "gamedownload/data", "dataaccess", "connection"}},
        {"monitor", {"widgets", "dataaccess"}},
        {"shell/platform", {"platform", "connection"}},
        {"shell",
         {"widgets", "resources", "connection", "shell/platform", "dataaccess", "gamedownload/page",
          "smartdata", "monitor"}},
        {"testpeer", {"include"}},
        {"testpeer/app", {"testpeer"}},
        // The demo's settings writer: config.ini with the password sealed by the vault.
        {"testpeer/app/democonfig", {"shell/platform", "connection"}},
    };
    return table;
}

// Tests, benchmarks and fuzz targets link whatever they exercise.
const QStringList kUnchecked = {"tests", "bench", "fuzz"};

// Top-level folders left alone: those above, and build folders (also a folder
// of several builds, build/asan).
bool unchecked(const QString &topFolder)
{
    // Only "build" itself and names starting with "build-" count as build folders here; a folder
    // called "builder" would still be checked.
    return kUnchecked.contains(topFolder) || topFolder == "build" || topFolder.startsWith("build-");
}

// The row holding a path relative to the root: the longest table folder it lies in.
QString layerOf(const QString &relativeDir)
{
    // "shell/platform/x" lies in both "shell" and "shell/platform", and the longer one wins. The
    // added slash keeps "shellfish" out of "shell". A path outside the table, even "gamedownload"
    // by itself, gives an empty string.
    QString best;
    for (auto it = layerTable().constBegin(); it != layerTable().constEnd(); ++it) {
        const QString &folder = it.key();
        if ((relativeDir == folder || relativeDir.startsWith(folder + '/')) && folder.size() > best.size())
            best = folder;
    }
    return best;
}

// Follows the links of a layer to their end and gives every folder met on the way. For
// "gamedownload/page" that is widgets, gamedownload/data, connection, dataaccess, include and
// platform. The layer itself is not among them, so judge() compares it separately.
QSet<QString> reachable(const QString &layer)
{
    QSet<QString> seen;
    QStringList todo = layerTable().value(layer);
    while (!todo.isEmpty()) {
        const QString next = todo.takeLast();
        // Folders are reached by several ways, such as connection through widgets and through
        // gamedownload/data. Each is expanded once, which would also end the loop if the table had
        // a cycle.
        if (!seen.contains(next)) {
            seen.insert(next);
            todo += layerTable().value(next);
        }
    }
    return seen;
}

// Recognised by name alone, since these files are written to the build folder and need not exist
// beside the source.
bool isGenerated(const QString &name)
{
    return (name.startsWith("ui_") && name.endsWith(".h")) || name.endsWith(".moc")
        || name.startsWith("moc_");
}

struct Include
{
    // Counted from 1; 0 stands for a file that could not be opened.
    int line;
    QString name;
};

// The quoted includes of a source, and the custom-widget headers of a Designer form
// (its generated ui_<Form>.h includes them).
QVector<Include> includesOf(const QString &path)
{
    // Anchored at the line start, so an include behind // is not matched, while blanks around the
    // hash are allowed. Includes in angle brackets are left out.
    static const QRegularExpression quoted(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""));
    // Matched line by line, so the element has to open and close on one line. Attributes in the
    // opening tag are accepted.
    static const QRegularExpression header(QStringLiteral("<header[^>]*>([^<]+)</header>"));
    const QRegularExpression &pattern = path.endsWith(".ui") ? header : quoted;
    QVector<Include> found;
    QFile file(path);
    // An unreadable file gives one made-up include. judge() refuses it as a bare name, so the file
    // shows up as a problem instead of passing as one without includes.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {{0, QStringLiteral("<unreadable>")}};
    QTextStream in(&file);
    for (int line = 1; !in.atEnd(); ++line) {
        const QRegularExpressionMatch match = pattern.match(in.readLine());
        if (match.hasMatch())
            found.append({line, match.captured(1).trimmed()});
    }
    return found;
}

// Walks the tree below a root and collects one line of text for each fault. Problems and the file
// count add up over calls of run(), so each check takes a new object.
class LayerCheck
{
public:
    explicit LayerCheck(const QString &root)
        : m_root(root)
    {
        // The generated headers carry their schema folder: "vservice/vservice.pb.h".
        const QDir schemas(root + "/include");
        // Read once here, so the schema folders must exist before the object is made. Without them
        // "vservice/vservice.pb.h" would be looked up in the table and found in no folder.
        m_schemaFolders = schemas.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }

    QStringList run()
    {
        walk(QString());
        return m_problems;
    }
    int checkedFiles() const { return m_checked; }

private:
    void walk(const QString &relativeDir)
    {
        const QDir dir(relativeDir.isEmpty() ? m_root : m_root + '/' + relativeDir);
        // Stops the walk at any depth and whatever the folder's name, together with everything
        // below it.
        if (dir.exists("CMakeCache.txt"))
            return; // a build folder
        const QString prefix = relativeDir.isEmpty() ? QString() : relativeDir + '/';
        for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            // The names left alone count only directly under the root; "shell/tests" would still
            // be walked.
            if (!(relativeDir.isEmpty() && unchecked(sub)))
                walk(prefix + sub);
        }
        const QStringList sources = dir.entryList({"*.cpp", "*.h", "*.ui"}, QDir::Files);
        for (const QString &name : sources)
            checkFile(relativeDir, prefix + name);
    }

    void checkFile(const QString &relativeDir, const QString &relativePath)
    {
        // Counted before any verdict, so the total tells whether the walk found the sources at
        // all.
        ++m_checked;
        const QString layer = layerOf(relativeDir);
        // One problem stands for the whole file and its includes are not judged, as there is no
        // row to hold them against.
        if (layer.isEmpty()) {
            m_problems << QString("%1: its folder has no row in the layer table").arg(relativePath);
            return;
        }
        for (const Include &include : includesOf(m_root + '/' + relativePath)) {
            const QString problem = judge(relativeDir, layer, include.name);
            // Name and problem are filled in by one call, so a percent sequence in the include's
            // name is not replaced. The text begins with the path and a colon, which verdicts()
            // relies on.
            if (!problem.isEmpty())
                m_problems << QString("%1:%2: \"%3\" %4")
                                  .arg(relativePath)
                                  .arg(include.line)
                                  .arg(include.name, problem);
        }
    }

    // Gives an empty string for an allowed include, otherwise the end of the sentence that
    // checkFile() starts with path, line and name. It goes by the name as written; only a bare
    // name is looked up on disk.
    QString judge(const QString &relativeDir, const QString &layer, const QString &name) const
    {
        // Whole path parts are compared, so a file name that merely contains two dots is no fault.
        if (name.split('/').contains(".."))
            return "climbs out of its folder; name the folder from the project root";
        const int slash = name.indexOf('/');
        if (slash < 0) {
            // A bare name may be found beside the including file or in the root folder of its
            // library: a source in monitor/adradar may name "B.h" when it lies in monitor.
            if (isGenerated(name) || QFile::exists(m_root + '/' + relativeDir + '/' + name)
                || QFile::exists(m_root + '/' + layer + '/' + name))
                return {};
            return "is a bare name from outside its library's folder; name the folder from the project root";
        }
        const QString first = name.left(slash);
        // Schema folders come first because they have no row of their own:
        // "vservice/vservice.pb.h" belongs to "include". Other names go by their folder, so
        // "gamedownload/data/SrcMgr.h" gives "gamedownload/data".
        const QString target =
            m_schemaFolders.contains(first) ? QStringLiteral("include") : layerOf(QFileInfo(name).path());
        if (target.isEmpty())
            return "names no folder of the layer table";
        if (target == layer || reachable(layer).contains(target))
            return {};
        // The message lists the direct links only, though folders reached through them are allowed
        // too.
        QStringList links = layerTable().value(layer);
        links.sort();
        return QString("is in %1/, which %2/ does not link (it links: %3)")
            .arg(target, layer, links.isEmpty() ? QStringLiteral("none of ours") : links.join(", "));
    }

    QString m_root;
    QStringList m_schemaFolders;
    QStringList m_problems;
    int m_checked = 0;
};

// A failed QVERIFY2 returns from this helper only, so the caller has to ask QTest whether the test
// has failed. The file is closed when the function ends, so its content can be read back at once.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

} // namespace

class TestLayering : public QObject
{
    Q_OBJECT
private slots:
    void sourcesKeepToTheirLayers();
    void verdicts_data();
    void verdicts();
};

void TestLayering::sourcesKeepToTheirLayers()
{
    // The root comes from a macro that the build has to define.
    LayerCheck check(QStringLiteral(BL_SOURCE_DIR));
    const QStringList problems = check.run();
    // A wrong root finds nothing and so no fault.
    QVERIFY2(check.checkedFiles() > 300, qPrintable(QString::number(check.checkedFiles())));
    // One line each: a failure message is cut short.
    for (const QString &problem : problems)
        qWarning("%s", qPrintable(problem));
    // Comes after the warnings, so the full list is already in the log when the test stops here.
    QVERIFY2(problems.isEmpty(),
             qPrintable(QString("%1 includes break the layer table").arg(problems.size())));
}

void TestLayering::verdicts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("allowed");

    // The values must go in the order of the columns above. The lambda turns the literals into the
    // column types, which have to match exactly.
    auto row = [](const char *name, const char *path, const char *content, bool allowed) {
        QTest::newRow(name) << QString(path) << QByteArray(content) << allowed;
    };
    row("a link", "connection/A.cpp", "#include \"platform/Event.h\"\n", true);
    row("a link's link", "gamedownload/page/A.cpp", "#include \"platform/Event.h\"\n", true);
    // The include in angle brackets must add nothing, since a refused row expects exactly one
    // problem.
    row("a layer above", "connection/A.cpp", "#include <QObject>\n#include \"widgets/VnMessageBox.h\"\n",
        false);
    row("generated messages", "dataaccess/A.h", "  #  include \"vservice/vservice.pb.h\"\n", true);
    row("messages in the widgets", "widgets/A.h", "#include \"vservice/vservice.pb.h\"\n", false);
    // smartdata links gamedownload/data but not gamedownload/page, so this row passes and the next
    // two fail.
    row("another page's data", "smartdata/A.cpp", "#include \"gamedownload/data/SrcMgr.h\"\n", true);
    row("another page's widgets", "smartdata/A.cpp", "#include \"gamedownload/page/SrcShowPage.h\"\n", false);
    row("a form naming another page's widget", "smartdata/A.ui",
        "<customwidget>\n <header>gamedownload/page/SrcShowPage.h</header>\n</customwidget>\n", false);
    row("a page including the shell", "monitor/adradar/A.cpp", "#include \"shell/MainWindow.h\"\n", false);
    row("a subfolder and its library's root", "monitor/adradar/A.cpp", "#include \"monitor/B.h\"\n", true);
    row("the shell and its platform", "shell/A.cpp", "#include \"shell/platform/PasswordVault.h\"\n", true);
    row("the shell's platform and the shell", "shell/platform/A.cpp", "#include \"shell/LoginStep.h\"\n",
        false);
    row("the test peer and the connection", "testpeer/A.cpp", "#include \"connection/Packet.h\"\n", false);
    // LNetWork.h is planted in connection by verdicts(), so the bare name is found here but not
    // from gamedownload/page in the next row.
    row("a bare name of its folder", "connection/A.cpp", "#include \"LNetWork.h\"\n", true);
    row("a bare name of another folder", "gamedownload/page/A.cpp", "#include \"LNetWork.h\"\n", false);
    row("a generated form", "widgets/A.cpp", "#include \"ui_A.h\"\n#include \"A.moc\"\n", true);
    // The source has no include at all; the missing row in the table is the one problem.
    row("a folder outside the table", "newlib/A.cpp", "\n", false);
    row("an include of no folder", "connection/A.cpp", "#include \"nowhere/X.h\"\n", false);
    row("climbing out", "connection/A.cpp", "#include \"../widgets/X.h\"\n", false);
    // Passes only because verdicts() plants a CMakeCache.txt in "out". The next row has none and
    // passes by the name of its top folder.
    row("a build folder", "out/connection/A.cpp", "#include \"widgets/X.h\"\n", true);
    row("the build folders", "build/asan/x/A.cpp", "#include \"widgets/X.h\"\n", true);
    row("a test", "tests/connection/A.cpp", "#include \"widgets/X.h\"\n", true);
}

// The check itself, on a small tree with one source planted.
void TestLayering::verdicts()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    QFETCH(bool, allowed);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Must come before the LayerCheck below, whose constructor reads the schema folder names.
    QVERIFY(QDir(root.path()).mkpath("include/vservice"));
    writeFile(root.filePath("connection/LNetWork.h"), "#pragma once\n");
    writeFile(root.filePath("monitor/B.h"), "#pragma once\n");
    writeFile(root.filePath("out/CMakeCache.txt"), "");
    writeFile(root.filePath(path), content);
    if (QTest::currentTestFailed())
        return;

    LayerCheck check(root.path());
    const QStringList problems = check.run();
    if (allowed) {
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
    } else {
        // The other planted headers include nothing, so the one problem has to come from the
        // source of this row.
        QCOMPARE(problems.size(), 1);
        // The colon fits both forms of message, with a line number after the path and without.
        QVERIFY2(problems.first().startsWith(path + ':'), qPrintable(problems.first()));
    }
}

QTEST_GUILESS_MAIN(TestLayering)
#include "tst_layering.moc"
