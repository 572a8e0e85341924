/*
 * Checks how LProcessBox, LProcessWidget and LProcessObject turn a worker's signals into handler
 * calls. Recorder subclasses override the handlers and log each call as a string, and Watcher
 * hides the three unrelated types behind the same set of functions, so one test body serves them
 * all. A test calls watch() with a FakeWorker and a source for its result text, emits signals,
 * then compares the log. Most of this happens in one thread; the last test emits from a second one
 * and needs the event loop to deliver.
 */
#include "dormant/LProcessBox.h"
#include "dormant/LProcessObject.h"
#include "dormant/LProcessWidget.h"

#include <QtTest>
#include <QThread>

#include <memory>

namespace {

// The signals of a worker thread object, emitted on request.
class FakeWorker : public QObject
{
    Q_OBJECT
public:
    QString text = QStringLiteral("初始化完成");

signals:
    void _quit();
    void _flush();
    void _finished();
    void _faild();
    void _stoped();
    void _canceled(int erroCode);
    void _pretreatment(int erroCode);
};

// Records what reaches the handlers.
template<typename Base>
class Recorder : public Base
{
public:
    using Base::Base;
    // Handler calls in order of arrival, so a comparison checks order and number as well as
    // content.
    QStringList calls;

protected:
    void onPretreatment(int code, const QString &text) override
    {
        // Code 3 with no text gives "pre:3:". The number goes in first because it can hold no
        // place marker that the second arg() might replace.
        calls << QStringLiteral("pre:%1:%2").arg(code).arg(text);
    }
    void onFlushed() override { calls << QStringLiteral("flush"); }
    void onStoped() override { calls << QStringLiteral("stop"); }
    void onFailed() override { calls << QStringLiteral("fail"); }
};

// Only the box has its cancel and success handlers recorded; for the other two kinds the table
// expects those signals to leave no call.
class BoxRecorder : public Recorder<LProcessBox>
{
public:
    using Recorder<LProcessBox>::Recorder;

protected:
    void onCanceled(int code) override { calls << QStringLiteral("cancel:%1").arg(code); }
    void onSucceeded() override { calls << QStringLiteral("success"); }
};

enum class Kind { Box, Widget, Object };

// One watcher of each kind behind a common face.
struct Watcher
{
    // Passed to the recorder as its parent. The functions below hold a bare pointer to that
    // recorder, so they must not be called once it is gone.
    std::unique_ptr<QWidget> parent{new QWidget};
    QObject *object = nullptr;
    std::function<QStringList()> calls;
    std::function<void(QObject *, ProcessWorkerLink::ResultTextSource)> watch;
    std::function<int()> lastCode;
    std::function<QString()> lastText;

    explicit Watcher(Kind kind)
    {
        switch (kind) {
        case Kind::Box: bind(new BoxRecorder(parent.get())); break;
        case Kind::Widget: bind(new Recorder<LProcessWidget>(parent.get())); break;
        case Kind::Object: bind(new Recorder<LProcessObject>(parent.get())); break;
        }
    }

    // Captures the concrete type in lambdas, which spares the tests a template or a switch of
    // their own. A further kind needs calls, watch(), lastCode() and lastResultText().
    template<typename T>
    void bind(T *w)
    {
        object = w;
        calls = [w] { return w->calls; };
        watch = [w](QObject *worker, ProcessWorkerLink::ResultTextSource source) {
            w->watch(worker, std::move(source));
        };
        lastCode = [w] { return w->lastCode(); };
        lastText = [w] { return w->lastResultText(); };
    }
};

// Names must match the "signal" column exactly, since an unknown one emits nothing. The codes -7
// and 12 are repeated in the expected calls of events_data().
void emitSignal(FakeWorker *worker, const QString &signal)
{
    if (signal == QLatin1String("pretreatment"))
        emit worker->_pretreatment(-7);
    else if (signal == QLatin1String("flush"))
        emit worker->_flush();
    else if (signal == QLatin1String("stoped"))
        emit worker->_stoped();
    else if (signal == QLatin1String("faild"))
        emit worker->_faild();
    else if (signal == QLatin1String("canceled"))
        emit worker->_canceled(12);
    else if (signal == QLatin1String("finished"))
        emit worker->_finished();
    else if (signal == QLatin1String("quit"))
        emit worker->_quit();
}

} // namespace

// Lets QTest carry a Kind in a data column. It has to stand at global scope and ahead of the first
// addColumn<Kind>().
Q_DECLARE_METATYPE(Kind)

class TestLProcess : public QObject
{
    Q_OBJECT
private slots:
    void events_data();
    void events();
    void pretreatmentWithoutSource_data();
    void pretreatmentWithoutSource();
    void rewatchLetsOldWorkerGo();
    void reportsFromWorkerThread();
};

void TestLProcess::events_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QStringList>("calls");

    const QList<QPair<const char *, Kind>> kinds = {
        {"box", Kind::Box}, {"widget", Kind::Widget}, {"object", Kind::Object}};
    // Seven rows for each of the three kinds, 21 in all. An empty list means the signal must reach
    // no recorded handler, which for "quit" holds for every kind.
    for (const auto &kind : kinds) {
        const bool box = kind.second == Kind::Box;
        QTest::addRow("%s pretreatment", kind.first)
            << kind.second << "pretreatment" << QStringList{"pre:-7:初始化完成"};
        QTest::addRow("%s flush", kind.first) << kind.second << "flush" << QStringList{"flush"};
        QTest::addRow("%s stopped", kind.first) << kind.second << "stoped" << QStringList{"stop"};
        QTest::addRow("%s failed", kind.first) << kind.second << "faild" << QStringList{"fail"};
        QTest::addRow("%s canceled", kind.first)
            << kind.second << "canceled" << (box ? QStringList{"cancel:12"} : QStringList{});
        QTest::addRow("%s finished", kind.first)
            << kind.second << "finished" << (box ? QStringList{"success"} : QStringList{});
        QTest::addRow("%s quit", kind.first) << kind.second << "quit" << QStringList{};
    }
}

void TestLProcess::events()
{
    QFETCH(Kind, kind);
    QFETCH(QString, signal);
    QFETCH(QStringList, calls);

    Watcher watcher(kind);
    FakeWorker worker;
    watcher.watch(&worker, [&worker] { return worker.text; });

    // Worker and watcher share this thread, so the expected calls are in the log when the emit
    // returns and no event loop is needed.
    emitSignal(&worker, signal);

    QCOMPARE(watcher.calls(), calls);
    if (signal == QLatin1String("pretreatment")) {
        QCOMPARE(watcher.lastCode(), -7);
        QCOMPARE(watcher.lastText(), worker.text);
        // The text is a copy taken at the report.
        worker.text = QStringLiteral("later");
        QCOMPARE(watcher.lastText(), QStringLiteral("初始化完成"));
    }
}

void TestLProcess::pretreatmentWithoutSource_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("box") << Kind::Box;
    QTest::newRow("widget") << Kind::Widget;
    QTest::newRow("object") << Kind::Object;
}

void TestLProcess::pretreatmentWithoutSource()
{
    QFETCH(Kind, kind);
    Watcher watcher(kind);
    FakeWorker worker;
    // An empty source is allowed: the report still arrives with its code, and the text is empty.
    watcher.watch(&worker, nullptr);

    emit worker._pretreatment(3);

    QCOMPARE(watcher.calls(), QStringList{"pre:3:"});
    QCOMPARE(watcher.lastCode(), 3);
    QCOMPARE(watcher.lastText(), QString());
}

void TestLProcess::rewatchLetsOldWorkerGo()
{
    Watcher watcher(Kind::Box);
    FakeWorker first;
    FakeWorker second;
    second.text = QStringLiteral("second");
    watcher.watch(&first, [&first] { return first.text; });
    // Watching a second worker replaces the first. Both stay alive, so silence from the first can
    // only come from the watcher having dropped it.
    watcher.watch(&second, [&second] { return second.text; });

    emit first._flush();
    emit first._pretreatment(1);
    emit second._pretreatment(2);

    // The different texts prove that the source was replaced along with the connections: code 2
    // must not come with the first worker's text.
    QCOMPARE(watcher.calls(), QStringList{"pre:2:second"});
}

void TestLProcess::reportsFromWorkerThread()
{
    Watcher watcher(Kind::Object);
    FakeWorker worker;
    watcher.watch(&worker, [&worker] { return worker.text; });
    // The worker object belongs to the test's thread but emits from this one. Qt's automatic
    // connections go by the emitting thread, so the calls are queued.
    QThread *thread = QThread::create([&worker] {
        emit worker._pretreatment(5);
        emit worker._flush();
    });
    const std::unique_ptr<QThread> owner(thread);
    thread->start();
    // wait() blocks without processing events, which keeps the queued calls pending for the check
    // that follows.
    QVERIFY(thread->wait(10000));

    // Queued to the watcher's thread: nothing ran on the worker's thread.
    QCOMPARE(watcher.calls(), QStringList{});
    // QTRY_COMPARE turns the event loop until both calls are in, in the order they were emitted.
    // The extra parentheses keep the macro from splitting the list at its comma.
    QTRY_COMPARE(watcher.calls(), (QStringList{"pre:5:初始化完成", "flush"}));
}

QTEST_MAIN(TestLProcess)
#include "tst_lprocess.moc"
