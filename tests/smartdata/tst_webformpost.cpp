#include "WebPeer.h"

#include "common/Loopback.h"
#include "common/Waits.h"

#include "smartdata/WebFormPost.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QtTest>

using testpeer::WebAnswer;

// The form post's reply cap against the test peer's web service: a reply over
// the cap ends as soon as its length is announced or its bytes go past the cap,
// never after it has been taken whole, and holds for that post alone.
class TestWebFormPost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        m_peer.reset(new testpeer::WebPeer(loopback::address(1)));
        QString error;
        QVERIFY2(m_peer->start(&error), qPrintable(error));
    }

    void cleanupTestCase() { m_peer.reset(); }

    void replyCap_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<bool>("accepted");

        const qint64 cap = WebFormPost::kMaxBodyBytes;
        const int normal = int(WebAnswer::Mode::Normal);
        // Only the headers come: the announced length alone ends the post.
        QTest::newRow("6 MB announced, body withheld") << int(WebAnswer::Mode::HeadersOnly) << qint64(0)
                                                       << qint64(6000000) << false;
        QTest::newRow("6 MB announced and sent") << normal << qint64(6000000) << qint64(-1) << false;
        QTest::newRow("6 MB without a length") << int(WebAnswer::Mode::NoLength) << qint64(6000000) << qint64(-1)
                                               << false;
        QTest::newRow("exactly the cap") << normal << cap << qint64(-1) << true;
        QTest::newRow("the cap without a length") << int(WebAnswer::Mode::NoLength) << cap << qint64(-1) << true;
    }

    void replyCap()
    {
        QFETCH(int, mode);
        QFETCH(qint64, size);
        QFETCH(qint64, announced);
        QFETCH(bool, accepted);
        WebAnswer answer;
        answer.mode = WebAnswer::Mode(mode);
        answer.body = QByteArray(int(size), 'x');
        answer.announcedLength = announced;
        m_peer->setAnswer("/big", answer);

        WebFormPost post(WebFormPost::Policy::ReplaceRunning);
        // Far beyond the wait: an answer that only the time-out gives fails the test.
        post.setTimeout(10 * kLoadedWaitMs);
        QSignalSpy spy(&post, &WebFormPost::finished);
        QVERIFY(post.post(QStringLiteral("http://%1/big").arg(m_peer->host()), "a=1"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kLoadedWaitMs);
        const auto error = spy.at(0).at(0).value<QNetworkReply::NetworkError>();
        const QByteArray body = spy.at(0).at(1).toByteArray();
        if (accepted) {
            QCOMPARE(error, QNetworkReply::NoError);
            QCOMPARE(body.size(), int(size));
        } else {
            QCOMPARE(error, WebFormPost::kOversizeError);
            QVERIFY(body.isEmpty());
        }
    }

    // The cap's mark belongs to one post: the same object reads the next reply whole.
    void normalReplyAfterOversize()
    {
        WebAnswer big;
        big.body = QByteArray(int(WebFormPost::kMaxBodyBytes) + 1, 'x');
        m_peer->setAnswer("/big", big);
        WebAnswer normal;
        normal.body = QByteArray(3 * int(WebFormPost::kReadBufferBytes), 'n'); // a few reads' worth
        m_peer->setAnswer("/normal", normal);

        WebFormPost post(WebFormPost::Policy::ReplaceRunning);
        post.setTimeout(10 * kLoadedWaitMs);
        QSignalSpy spy(&post, &WebFormPost::finished);
        QVERIFY(post.post(QStringLiteral("http://%1/big").arg(m_peer->host()), "a=1"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kLoadedWaitMs);
        QCOMPARE(spy.at(0).at(0).value<QNetworkReply::NetworkError>(), WebFormPost::kOversizeError);
        QVERIFY(post.post(QStringLiteral("http://%1/normal").arg(m_peer->host()), "a=2"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, kLoadedWaitMs);
        QCOMPARE(spy.at(1).at(0).value<QNetworkReply::NetworkError>(), QNetworkReply::NoError);
        QCOMPARE(spy.at(1).at(1).toByteArray(), normal.body);
    }

    // A reply of no stated length that goes on and on is refused as its bytes
    // pass the cap: the service sees the connection closed while it still has
    // most of its body to send, never the whole body taken and then refused.
    void capHeldWhileBytesArrive()
    {
        WebAnswer endless;
        endless.mode = WebAnswer::Mode::NoLength;
        // Far more than the cap and the sockets' buffers together.
        endless.body = QByteArray(16 * int(WebFormPost::kMaxBodyBytes), 'x');
        m_peer->setAnswer("/endless", endless);
        const int cutBefore = m_peer->cutShort();

        WebFormPost post(WebFormPost::Policy::ReplaceRunning);
        post.setTimeout(10 * kLoadedWaitMs);
        QSignalSpy spy(&post, &WebFormPost::finished);
        QVERIFY(post.post(QStringLiteral("http://%1/endless").arg(m_peer->host()), "a=1"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kLoadedWaitMs);
        QCOMPARE(spy.at(0).at(0).value<QNetworkReply::NetworkError>(), WebFormPost::kOversizeError);
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->cutShort(), cutBefore + 1, kLoadedWaitMs);
    }

private:
    std::unique_ptr<testpeer::WebPeer> m_peer;
};

QTEST_GUILESS_MAIN(TestWebFormPost)
#include "tst_webformpost.moc"
