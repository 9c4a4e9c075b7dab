// The live phone page: /live.json's text, the page's own bytes, which paths
// the server answers with what, the meter's hand-over and the level window's
// status line, the figures struct's layout, and the page in a real browser.
#include "app/form1.h"
#include "app/form5.h"
#include "app/globals.h"
#include "devices/include/orvanta_receiver_ext.h"
#include "monitor/live.h"
#include "monitor/page.h"
#include "monitor/pageserver.h"
#include "monitor/pointing.h"
#include "monitor/tone.h"
#include "platform/library.h"
#include "receiver/device.h"
#include "receiver/tuning.h"
#include "tests/support/fixture.h"
#include "tests/support/http.h"
#include "tests/support/testmain.h"
#include "widgets/graphiclabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebSocket>
#include <cmath>
#include <cstddef>
#include <cstring>

Q_DECLARE_METATYPE(OrvantaSignalEx)

using testing_support::body;
using testing_support::exchange;
using testing_support::FixtureOptions;
using testing_support::ProgramFixture;

namespace {

QByteArray wmlPage(int q, int l)
{
    return monitor::pageBytes(q, l);
}

QByteArray header(const QByteArray &answer, const QByteArray &name)
{
    const QByteArray key = "\r\n" + name + ": ";
    const qsizetype at = answer.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype from = at + key.size();
    return answer.mid(from, answer.indexOf("\r\n", from) - from);
}

OrvantaSignalEx figures(unsigned valid, unsigned flags, int cn, int dbm, double ber,
                        quint64 uncorrected)
{
    OrvantaSignalEx f{};
    f.size = sizeof f;
    f.version = ORVANTA_SIGNAL_EX_VERSION;
    f.valid = valid;
    f.lockFlags = flags;
    f.cnDeciDb = cn;
    f.levelDeciDbm = dbm;
    f.ber = ber;
    f.uncorrectedBlocks = uncorrected;
    return f;
}

constexpr unsigned kAllValid = ORVANTA_VALID_LOCK_FLAGS | ORVANTA_VALID_CN |
                               ORVANTA_VALID_LEVEL_DBM | ORVANTA_VALID_BER |
                               ORVANTA_VALID_UNCORRECTED;
constexpr unsigned kAllFlags = ORVANTA_LOCK_SIGNAL | ORVANTA_LOCK_CARRIER | ORVANTA_LOCK_VITERBI |
                               ORVANTA_LOCK_SYNC | ORVANTA_LOCK_LOCK;

// The program on a free port for the test's lifetime.
struct TestPort
{
    explicit TestPort(quint16 port = 0) { monitor::setPagePortForTesting(port); }
    ~TestPort() { monitor::setPagePortForTesting(std::nullopt); }
};

void lockOn(const QString &frequency, int polarization)
{
    Form1->Edit1->setText(frequency);
    Form1->Edit2->setText(QStringLiteral("27500"));
    Form1->ComboBox1->setCurrentIndex(polarization);
    Form1->SpeedButton1->click();
}

// One meter tick on a scripted reading. The tick switches the real timer on
// again; it is stopped, so that only the test's ticks run while the test lets
// events run.
void tick(ProgramFixture &f, int quality, int level)
{
    f.sim.pushReading(quality, level);
    Form1->LMDHiTimer1Timer();
    Form1->LMDHiTimer1->stop();
}

QJsonObject liveJsonFrom(quint16 port)
{
    return QJsonDocument::fromJson(body(exchange(port, "GET /live.json HTTP/1.1\r\n\r\n")))
        .object();
}

// Carriers of the simulated sky: 11600 H locks, nothing is near 11766 V.
const QByteArray kSky = "[SATTYPE]\r\n1=0130\r\n2=Test Sky\r\n\r\n[DVB]\r\n"
                        "1=11600,H,27500,34,DVB-S\r\n";

// A tiny DevTools client: one page, one command at a time.
class Devtools
{
public:
    bool open(const QUrl &url)
    {
        m_socket.open(url);
        return QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; },
                               10000);
    }
    QString error() const { return m_socket.errorString(); }
    // A DevTools command's result; empty without an answer.
    QJsonObject call(const QString &method, const QJsonObject &params)
    {
        const int id = ++m_lastId;
        m_socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"id", id}, {"method", method}, {"params", params}})
                .toJson(QJsonDocument::Compact)));
        QJsonObject reply;
        const auto answered = [&] {
            reply = m_replies.take(id);
            return !reply.isEmpty();
        };
        if (!QTest::qWaitFor(answered, 10000))
            return {};
        return reply.value("result").toObject();
    }
    // The value of a JavaScript expression in the page, as text; `tap` runs
    // it as if the user had tapped (what starts sound).
    QString eval(const QString &expression, bool tap = false)
    {
        const QJsonObject result =
            call(QStringLiteral("Runtime.evaluate"),
                 {{"expression", expression}, {"returnByValue", true}, {"userGesture", tap}});
        if (result.isEmpty())
            return QStringLiteral("(no answer)");
        return result.value("result").toObject().value("value").toVariant().toString();
    }
    // Waits until the expression gives `expected`; the last value seen.
    QString waitFor(const QString &expression, const QString &expected, int timeoutMs = 10000)
    {
        QString value;
        const auto reached = [&] {
            value = eval(expression);
            return value == expected;
        };
        return QTest::qWaitFor(reached, timeoutMs) ? expected : value;
    }
    Devtools()
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.contains("id"))
                m_replies.insert(message.value("id").toInt(), message);
        });
    }

private:
    QWebSocket m_socket;
    int m_lastId = 0;
    QHash<int, QJsonObject> m_replies;
};

// The page's endpoint for DevTools, once the browser has written its port.
QUrl devtoolsPageUrl(const QString &profileDir)
{
    QFile portFile(profileDir + QStringLiteral("/DevToolsActivePort"));
    if (!QTest::qWaitFor([&] { return portFile.exists() && portFile.size() > 0; }, 30000) ||
        !portFile.open(QIODevice::ReadOnly))
        return {};
    const quint16 port = portFile.readLine().trimmed().toUShort();
    QUrl found;
    const auto listed = [&] {
        const QByteArray list =
            // The endpoints it lists are built from the Host given here.
            body(exchange(port, "GET /json/list HTTP/1.1\r\nHost: 127.0.0.1:" +
                                    QByteArray::number(port) + "\r\nConnection: close\r\n\r\n"));
        for (const QJsonValue &t : QJsonDocument::fromJson(list).array()) {
            const QJsonObject target = t.toObject();
            if (target.value("type") == QLatin1String("page") &&
                target.value("url").toString().contains(QLatin1String("/live")))
                found = QUrl(target.value("webSocketDebuggerUrl").toString());
        }
        return found.isValid();
    };
    return QTest::qWaitFor(listed, 10000) ? found : QUrl();
}

QString chromiumPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}

// Headless Chromium on one page, its DevTools connection open; ended with
// the test. Its chatter (no system bus here, and the like) is shown only on
// failure.
class Browser
{
public:
    bool open(const QString &url)
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(chromiumPath(),
                        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                         "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                         "--autoplay-policy=no-user-gesture-required", "--remote-debugging-port=0",
                         "--user-data-dir=" + m_profile.path(), url});
        if (!m_process.waitForStarted(10000))
            return false;
        const QUrl endpoint = devtoolsPageUrl(m_profile.path());
        return endpoint.isValid() && page.open(endpoint);
    }
    ~Browser()
    {
        if (QTest::currentTestFailed())
            qWarning().noquote() << "chromium said:\n" << m_process.readAll();
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    Devtools page;

private:
    QTemporaryDir m_profile;
    QProcess m_process;
};

// An event stream's events as they come: each "data:" line's JSON, each
// "event: history" list.
struct EventReader
{
    QTcpSocket socket;
    QByteArray buffer, headers;
    QList<QJsonObject> readings;
    QJsonArray history;
    bool connect(quint16 port)
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(3000))
            return false;
        socket.write("GET /live/events HTTP/1.1\r\nHost: x\r\n\r\n");
        return socket.waitForBytesWritten(3000);
    }
    // Takes in what has come.
    void pump()
    {
        buffer += socket.readAll();
        if (headers.isEmpty()) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            headers = buffer.left(end + 4);
            buffer.remove(0, end + 4);
        }
        for (qsizetype end; (end = buffer.indexOf("\n\n")) >= 0;) {
            const QByteArray event = buffer.left(end);
            buffer.remove(0, end + 2);
            if (event.startsWith("event: history\ndata: "))
                history = QJsonDocument::fromJson(event.mid(21)).array();
            else if (event.startsWith("data: "))
                readings << QJsonDocument::fromJson(event.mid(6)).object();
        }
    }
    // Reads until `count` readings came in all; false at the deadline.
    bool waitFor(int count, int timeoutMs = 5000)
    {
        return QTest::qWaitFor(
            [&] {
                pump();
                return readings.size() >= count;
            },
            timeoutMs);
    }
    // Reads until the latest reading has tick `tick`.
    bool waitForTick(int tick)
    {
        return QTest::qWaitFor(
            [&] {
                pump();
                return !readings.isEmpty() && readings.last().value("tick").toInt() == tick;
            },
            5000);
    }
};

// The page's tone is set to the pitch of `quality`.
bool toneAt(Devtools &page, int quality)
{
    return std::abs(page.eval(QStringLiteral("String(tone.targetHz)")).toDouble() -
                    monitor::toneFrequencyHz(quality)) < 1e-6;
}

// A reading as a test hands it over: its figures and when it was taken.
monitor::LiveReading reading(int quality, int level, qint64 timeMs)
{
    monitor::LiveReading r;
    r.quality = quality;
    r.level = level;
    r.timeMs = timeMs;
    r.tuning.frequencyMHz = 11766;
    r.tuning.symbolRateKs = 27500;
    r.tuning.lofMHz = 10600;
    return r;
}

} // namespace

class TestLive : public QObject
{
    Q_OBJECT
private slots:
    void json_data();
    void json();
    void jsonQuotesListText_data();
    void jsonQuotesListText();
    void statusLine_data();
    void statusLine();
    void pageIsSelfContained();
    void paths_data();
    void paths();
    void eventsPushEachReading();
    void siteFromThePage();
    void meterShowsPointing_data();
    void meterShowsPointing();
    void liveUnderBadClients_data();
    void liveUnderBadClients();
    void meterHandsOver_data();
    void meterHandsOver();
    void lineKeepsItsPolarizationLetter_data();
    void lineKeepsItsPolarizationLetter();
    void stoppedMeterGivesNoReading_data();
    void stoppedMeterGivesNoReading();
    void statusLineSaysNoReceiver();
    void namesTheLockedLine_data();
    void namesTheLockedLine();
    void figuresLayout();
    void inRealBrowser_data();
    void inRealBrowser();
    void phoneLayout_data();
    void phoneLayout();
};

void TestLive::json_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("polarization");
    QTest::addColumn<int>("fecCode");
    QTest::addColumn<QByteArray>("fec"); // the FEC list's entry as shown; empty: none
    QTest::addColumn<bool>("withFigures");
    QTest::addColumn<OrvantaSignalEx>("ex");
    QTest::addColumn<QByteArray>("tail"); // what follows the tuning object
    // The numbers' colours, as the level window shows them: the page takes
    // them from the reading instead of a band table of its own.
    QTest::addColumn<QByteArray>("colours");

    const OrvantaSignalEx none{};
    const QByteArray blackRed = R"({"quality":"#ff0000","level":"#000000"})";
    QTest::newRow("meter only, signal")
        << 45 << 67 << 1 << 34 << QByteArray("DVB-S 3/4") << false << none << QByteArray()
        << QByteArray(R"({"quality":"#008000","level":"#800080"})");
    QTest::newRow("meter only, nothing")
        << 0 << -5 << 0 << 0 << QByteArray() << false << none << QByteArray() << blackRed;
    QTest::newRow("all figures")
        << 45 << 67 << 1 << 111 << QByteArray("DVB-S2 8PSK 3/4") << true
        << figures(kAllValid, kAllFlags, 94, -520, 2.5e-7, 12)
        << QByteArray(",\"lockFlags\":{\"signal\":true,\"carrier\":true,\"viterbi\":true,"
                      "\"sync\":true,\"lock\":true},\"cnDb\":9.4,\"levelDbm\":-52.0,"
                      "\"ber\":2.5e-07,\"uncorrectedBlocks\":12")
        << QByteArray(R"({"quality":"#008000","level":"#800080"})");
    // Values without their validity bit are unknown, whatever they hold.
    // The list's entry for 1/2 ends in a blank that the page must not show.
    QTest::newRow("flags only, no lock")
        << 20 << 30 << 0 << 12 << QByteArray("DVB-S 1/2") << true
        << figures(ORVANTA_VALID_LOCK_FLAGS, ORVANTA_LOCK_SIGNAL | ORVANTA_LOCK_CARRIER, 77, -600,
                   0.1, 3)
        << QByteArray(",\"lockFlags\":{\"signal\":true,\"carrier\":true,\"viterbi\":false,"
                      "\"sync\":false,\"lock\":false}")
        << blackRed;
    QTest::newRow("small negative C/N, BER not a number")
        << 1 << 2 << 0 << 101 << QByteArray("DVB-S2 QPSK 1/2") << true
        << figures(ORVANTA_VALID_CN | ORVANTA_VALID_BER, 0, -5, 0, std::nan(""), 0)
        << QByteArray(",\"cnDb\":-0.5") << blackRed;
}

void TestLive::json()
{
    QFETCH(int, quality);
    QFETCH(int, level);
    QFETCH(int, polarization);
    QFETCH(int, fecCode);
    QFETCH(QByteArray, fec);
    QFETCH(bool, withFigures);
    QFETCH(OrvantaSignalEx, ex);
    QFETCH(QByteArray, tail);
    QFETCH(QByteArray, colours);
    monitor::LiveReading r;
    r.quality = quality;
    r.level = level;
    r.timeMs = 1700000000123;
    r.tick = 3;
    r.tuning.frequencyMHz = 11766;
    r.tuning.symbolRateKs = 27500;
    r.tuning.polarization = polarization;
    r.tuning.lofMHz = 10600;
    r.tuning.fecCode = std::uint8_t(fecCode);
    if (withFigures)
        r.extended = ex;

    const bool locked = withFigures && (ex.valid & ORVANTA_VALID_LOCK_FLAGS)
                            ? (ex.lockFlags & ORVANTA_LOCK_LOCK) != 0
                            : quality > 0;
    const QByteArray expected =
        "{\"tick\":3,\"time\":\"2023-11-14T22:13:20.123Z\",\"quality\":" +
        QByteArray::number(quality) + ",\"level\":" + QByteArray::number(level) +
        ",\"locked\":" + (locked ? "true" : "false") + ",\"colours\":" + colours +
        ",\"tuning\":{\"frequencyMHz\":11766,\"polarization\":\"" + (polarization ? "H" : "V") +
        "\",\"symbolRateKs\":27500,\"fecCode\":" + QByteArray::number(fecCode) +
        (fec.isEmpty() ? QByteArray() : ",\"fec\":\"" + fec + '"') + ",\"lofMHz\":10600}" + tail +
        "}";
    const QByteArray json = monitor::liveJson(r);
    QJsonParseError error;
    const QJsonObject parsed = QJsonDocument::fromJson(json, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject wanted = QJsonDocument::fromJson(expected, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(parsed, wanted);
    // One line: a pipe reads a reading per line.
    QVERIFY(!json.contains('\n'));
}

// Names and lines come from list files and the command line: whatever they
// hold, the JSON parses back to the same text.
void TestLive::jsonQuotesListText_data()
{
    QTest::addColumn<QString>("satellite");
    QTest::addColumn<QString>("line");
    QTest::newRow("quotes") << QStringLiteral("Sat \"13E\"") << QStringLiteral("11766,H,\"x\"");
    QTest::newRow("backslashes") << QStringLiteral("C:\\Sat\\") << QStringLiteral("\\u0041,\\");
    QTest::newRow("control characters")
        << QStringLiteral("Sat\x01\t13E\x1f") << QStringLiteral("11766,H\r\n,27500\x7f");
    QTest::newRow("all together, Cyrillic")
        << QStringLiteral("Спутник \"\\\b\f\"") << QStringLiteral("\"\\\x02");
    QTest::newRow("line only") << QString() << QStringLiteral("\"\\\x03,H,27500");
}

void TestLive::jsonQuotesListText()
{
    QFETCH(QString, satellite);
    QFETCH(QString, line);
    monitor::LiveReading r;
    r.tick = 1;
    r.transponder = {satellite, 2, line, 192};
    const QByteArray json = monitor::liveJson(r);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, json.constData());
    // Strict JSON has no raw control character in a string (Qt's reader
    // lets some through), and an event's data line no raw line break.
    for (const char c : json)
        QVERIFY2(uchar(c) >= 0x20, json.constData());
    const QJsonObject tp = o.value("transponder").toObject();
    QCOMPARE(tp.value("line").toString(), line);
    QCOMPARE(tp.value("satellite").toString(), satellite);
    QCOMPARE(tp.contains("satellite"), !satellite.isEmpty());
    QCOMPARE(tp.value("lineNumber").toInt(), 2);
}

void TestLive::statusLine_data()
{
    QTest::addColumn<OrvantaSignalEx>("ex");
    QTest::addColumn<int>("polarization");
    QTest::addColumn<int>("lof");
    QTest::addColumn<QString>("line"); // the command's words; the window's below
    QTest::newRow("everything, high band")
        << figures(kAllValid, kAllFlags, 94, -520, 2.5e-7, 0) << 1 << 10600
        << QStringLiteral(
               "LOCK   C/N 9.4 дБ   −52.0 дБм   BER 2.5e-07   18 В   22 кГц   LOF 10600 МГц");
    QTest::newRow("no lock, low band")
        << figures(ORVANTA_VALID_LOCK_FLAGS, ORVANTA_LOCK_SIGNAL, 0, 0, 0, 0) << 0 << 9750
        << QStringLiteral("NO LOCK   13 В   LOF 9750 МГц");
    QTest::newRow("nothing known") << figures(0, kAllFlags, 94, -520, 0.1, 5) << 0 << 5150
                                   << QStringLiteral("13 В   LOF 5150 МГц");
    QTest::newRow("C/N below zero") << figures(ORVANTA_VALID_CN, 0, -5, 0, 0, 0) << 1 << 10750
                                    << QStringLiteral("C/N −0.5 дБ   18 В   LOF 10750 МГц");
}

void TestLive::statusLine()
{
    QFETCH(OrvantaSignalEx, ex);
    QFETCH(int, polarization);
    QFETCH(int, lof);
    QFETCH(QString, line);
    QCOMPARE(monitor::statusLineText(ex, polarization, lof, monitor::kCommandLockWords), line);
    // The level window says the same in its own language.
    QString window = line;
    if (window.startsWith(QLatin1String("NO LOCK")))
        window.replace(0, 7, QStringLiteral("НЕТ ЗАХВАТА"));
    else if (window.startsWith(QLatin1String("LOCK")))
        window.replace(0, 4, QStringLiteral("ЗАХВАТ"));
    QCOMPARE(monitor::statusLineText(ex, polarization, lof, monitor::kWindowLockWords), window);
}

void TestLive::pageIsSelfContained()
{
    const QByteArray page = monitor::livePageBytes();
    QVERIFY(page.startsWith("<!DOCTYPE html>"));
    QVERIFY2(page.size() < 20 * 1024, QByteArray::number(page.size()).constData());
    QCOMPARE(QString::fromUtf8(page).toUtf8(), page); // valid UTF-8
    QVERIFY(page.contains("<meta charset=\"utf-8\">"));
    QVERIFY(page.contains("name=\"viewport\""));
    // Nothing from elsewhere: no addresses, no linked files, scripts or styles.
    static const QRegularExpression external(
        QStringLiteral(R"(://|\b(src|href|action|srcset)\s*=|@import|url\(|<link|<iframe)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = external.match(QString::fromUtf8(page));
    QVERIFY2(!m.hasMatch(), qPrintable(m.captured()));
    // Its one request is for the readings, relative to where it was loaded.
    QVERIFY(page.contains("fetch(\"live.json\""));
}

void TestLive::paths_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("kind"); // wml, html, json or none
    QTest::addColumn<bool>("withBody");
    const auto row = [](const char *name, const char *request, const char *status, const char *kind,
                        bool withBody = true) {
        QTest::newRow(name) << QByteArray(request) << QByteArray(status) << QByteArray(kind)
                            << withBody;
    };
    row("live", "GET /live HTTP/1.1\r\nHost: a\r\n\r\n", "200", "html");
    row("live, query", "GET /live?poll=100&x HTTP/1.0\r\n\r\n", "200", "html");
    row("live, HEAD", "HEAD /live HTTP/1.1\r\n\r\n", "200", "html", false);
    row("live.json", "GET /live.json HTTP/1.1\r\n\r\n", "200", "json");
    row("live.json, query", "GET /live.json?t=1 HTTP/1.1\r\n\r\n", "200", "json");
    row("live.json, HEAD", "HEAD /live.json HTTP/1.1\r\n\r\n", "200", "json", false);
    row("live, POST", "POST /live HTTP/1.1\r\nContent-Length: 1\r\n\r\nx", "405", "none", false);
    row("live.json, DELETE", "DELETE /live.json HTTP/1.1\r\n\r\n", "405", "none", false);
    row("events, POST", "POST /live/events HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "405", "none",
        false);
    row("site, GET", "GET /live/site HTTP/1.1\r\n\r\n", "405", "none", false);
    row("site, not a place", "POST /live/site HTTP/1.1\r\nContent-Length: 5\r\n\r\nnorth", "400",
        "none", false);
    // Everything else is the WML page, as before.
    row("root", "GET / HTTP/1.1\r\n\r\n", "200", "wml");
    row("live/", "GET /live/ HTTP/1.1\r\n\r\n", "200", "wml");
    row("lives", "GET /lives HTTP/1.1\r\n\r\n", "200", "wml");
    row("LIVE", "GET /LIVE HTTP/1.1\r\n\r\n", "200", "wml");
    row("live.jsonx", "GET /live.jsonx HTTP/1.1\r\n\r\n", "200", "wml");
    row("live.json/x", "GET /live.json/x HTTP/1.1\r\n\r\n", "200", "wml");
    row("x/live", "GET /x/live HTTP/1.1\r\n\r\n", "200", "wml");
    row("level.html?live", "GET /level.html?live HTTP/1.1\r\n\r\n", "200", "wml");
    row("POST elsewhere", "POST /live/x HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", "200", "wml");
    row("HEAD elsewhere", "HEAD /live.html HTTP/1.1\r\n\r\n", "200", "wml", false);
}

void TestLive::paths()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, kind);
    QFETCH(bool, withBody);
    ProgramFixture f;
    Form1->writePage(45, 67);
    monitor::PageServer server;
    monitor::LiveReading r;
    r.quality = 45;
    r.level = 67;
    server.publish(r);
    r.tick = 1;
    server.start(0);
    const QByteArray answer = exchange(server.port(), request);
    QVERIFY2(answer.startsWith("HTTP/1.1 " + status + ' '), answer.constData());
    QCOMPARE(header(answer, "Connection"), QByteArray("close"));

    QByteArray full;
    QByteArray type;
    if (kind == "wml") {
        full = wmlPage(45, 67);
        type = "text/html";
    } else if (kind == "html") {
        full = monitor::livePageBytes();
        type = "text/html; charset=utf-8";
    } else if (kind == "json") {
        full = monitor::liveJson(r);
        type = "application/json";
    }
    if (kind == "none" && status == "400")
        QCOMPARE(body(answer), QByteArray("expected LAT,LON in degrees"));
    if (kind != "none") {
        QCOMPARE(header(answer, "Content-Type"), type);
        QCOMPARE(header(answer, "Content-Length"), QByteArray::number(full.size()));
    }
    if (kind != "none" || status != "400")
        QCOMPARE(body(answer), withBody ? full : QByteArray());
    QVERIFY(!monitor::savedSite()); // no answer but a place changes the site
}

// /live/events: a page that connects gets the trend's readings so far and the
// latest, then each reading as it is handed over, the stop too; the stream
// outlives the deadline that ends other connections.
void TestLive::eventsPushEachReading()
{
    monitor::PageServer server;
    monitor::PageServer::Limits limits;
    limits.deadlineMs = 300;
    server.setLimits(limits);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Older than the trend's window: not in the history.
    server.publish(reading(10, 20, now - monitor::kTrendWindowMs - 5000));
    server.publish(reading(30, 40, now - 1600));
    server.publish(reading(31, 41, now - 800));
    server.start(0, QHostAddress::LocalHost);

    EventReader events;
    QVERIFY(events.connect(server.port()));
    QVERIFY(events.waitFor(1));
    QVERIFY2(events.headers.startsWith("HTTP/1.1 200 OK\r\n"), events.headers.constData());
    QCOMPARE(header(events.headers, "Content-Type"), QByteArray("text/event-stream"));
    QCOMPARE(header(events.headers, "Cache-Control"), QByteArray("no-store"));
    QCOMPARE(events.history,
             (QJsonArray{QJsonArray{now - 1600, 30, 40}, QJsonArray{now - 800, 31, 41}}));
    QCOMPARE(events.readings.first().value("tick").toInt(), 3);
    QCOMPARE(events.readings.first().value("quality").toInt(), 31);

    // Past the deadline, still there.
    QTest::qWait(limits.deadlineMs + 200);
    QCOMPARE(events.socket.state(), QAbstractSocket::ConnectedState);
    for (int q : {50, 51, 52})
        server.publish(reading(q, 60, QDateTime::currentMSecsSinceEpoch()));
    // Readings handed over faster than the server's thread wakes may come as
    // one, the latest: never out of order, the last one always.
    QVERIFY(events.waitForTick(6));
    QCOMPARE(events.readings.last().value("quality").toInt(), 52);
    for (qsizetype i = 1; i < events.readings.size(); ++i)
        QVERIFY(events.readings[i].value("tick").toInt() >
                events.readings[i - 1].value("tick").toInt());
    // /live.json gives the same reading.
    QCOMPARE(
        QJsonDocument::fromJson(body(exchange(server.port(), "GET /live.json HTTP/1.1\r\n\r\n")))
            .object(),
        events.readings.last());

    const int before = int(events.readings.size());
    server.publishStopped();
    QVERIFY(events.waitFor(before + 1));
    QCOMPARE(events.readings.last().value("stopped").toBool(), true);

    // The server's stop ends the stream.
    server.stop();
    QVERIFY(QTest::qWaitFor(
        [&] { return events.socket.state() == QAbstractSocket::UnconnectedState; }, 3000));
}

// The phone's field: a place is kept, anything else refused and the kept one
// stays.
void TestLive::siteFromThePage()
{
    const auto forget = qScopeGuard([] { monitor::saveSite(std::nullopt); });
    monitor::PageServer server;
    server.start(0, QHostAddress::LocalHost);
    const auto post = [&](const QByteArray &text) {
        return exchange(server.port(), "POST /live/site HTTP/1.1\r\nContent-Length: " +
                                           QByteArray::number(text.size()) + "\r\n\r\n" + text);
    };
    const QByteArray ok = post(" -33.9249, 18.4241 ");
    QVERIFY2(ok.startsWith("HTTP/1.1 200 "), ok.constData());
    QCOMPARE(body(ok), QByteArray("-33.9249,18.4241"));
    QCOMPARE(monitor::savedSite(), (monitor::Site{-33.9249, 18.4241}));
    for (const QByteArray &bad : {QByteArray("91,0"), QByteArray("55.7;37.6"), QByteArray()}) {
        QVERIFY2(post(bad).startsWith("HTTP/1.1 400 "), bad.constData());
        QCOMPARE(monitor::savedSite(), (monitor::Site{-33.9249, 18.4241}));
    }
}

void TestLive::meterShowsPointing_data()
{
    QTest::addColumn<QByteArray>("position"); // the list's "1=" line; empty: none
    QTest::addColumn<bool>("withSite");
    QTest::addColumn<bool>("angles");
    QTest::newRow("position and site") << QByteArray("1=0130\r\n") << true << true;
    QTest::newRow("west position") << QByteArray("1=3550\r\n") << true << true;
    QTest::newRow("list without a position") << QByteArray() << true << false;
    QTest::newRow("no site") << QByteArray("1=0130\r\n") << false << false;
}

// The level window's status line says where to point under the receiver's
// figures, and /live.json gives the same; never from a list without a
// position, never without the site.
void TestLive::meterShowsPointing()
{
    QFETCH(QByteArray, position);
    QFETCH(bool, withSite);
    QFETCH(bool, angles);
    const monitor::Site site{55.7558, 37.6173};
    monitor::saveSite(withSite ? std::optional(site) : std::nullopt);
    const auto forget = qScopeGuard([] { monitor::saveSite(std::nullopt); });
    FixtureOptions options;
    options.lists.insert(QStringLiteral("Sky.ini"), "[SATTYPE]\r\n" + position +
                                                        "2=Test Sky\r\n\r\n[DVB]\r\n"
                                                        "1=11600,H,27500,34,DVB-S\r\n");
    ProgramFixture f(options);
    TestPort port;
    Form1->ComboBox3->setCurrentIndex(0);
    Form1->ComboBox3Change();
    Form1->CheckBox5->setChecked(true);
    lockOn(QStringLiteral("11600"), 1);
    Form1->LMDHiTimer1->stop();
    tick(f, 45, 67);
    const QStringList lines = Form5->statusLine()->text().split(QLatin1Char('\n'));
    QVERIFY(lines.first().startsWith(QStringLiteral("ЗАХВАТ   C/N ")));
    const QJsonObject json = liveJsonFrom(Form1->IdHTTPServer1->port());
    QCOMPARE(json.value("transponder").toObject().value("satellite").toString(),
             QStringLiteral("Test Sky"));
    if (!angles) {
        QCOMPARE(lines.size(), 1);
        QVERIFY(!json.contains("pointing"));
        Form1->SpeedButton2->click();
        return;
    }
    const int tenths = position.mid(2, 4).toInt();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.last(), monitor::pointingText(site, tenths));
    const monitor::Pointing p = monitor::pointingTo(site, tenths);
    const QJsonObject pointing = json.value("pointing").toObject();
    QCOMPARE(pointing.value("text").toString(), lines.last());
    QCOMPARE(pointing.value("azimuthDeg").toDouble(), std::round(p.azimuthDeg * 10) / 10);
    QCOMPARE(pointing.value("elevationDeg").toDouble(), std::round(p.elevationDeg * 10) / 10);
    QCOMPARE(pointing.value("skewDeg").toDouble(), std::round(p.skewDeg * 10) / 10);
    QCOMPARE(json.value("transponder").toObject().value("orbitalTenthsEast").toInt(), tenths);
    // Both lines fit the window.
    QVERIFY(Form5->statusLine()->geometry().bottom() < Form5->height());
    Form1->SpeedButton2->click();
}

void TestLive::liveUnderBadClients_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answerStart"); // empty: dropped without answer
    QTest::newRow("not HTTP") << QByteArray("GET /live HTX/1.1\r\n\r\n") << QByteArray();
    QTest::newRow("header without colon")
        << QByteArray("GET /live HTTP/1.1\r\nno colon\r\n\r\n") << QByteArray("HTTP/1.1 400");
    QTest::newRow("control byte") << QByteArray("GET /live.json HTTP/1.1\r\nX: a\x01b\r\n\r\n")
                                  << QByteArray("HTTP/1.1 400");
    QTest::newRow("chunked body")
        << QByteArray("POST /live HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
        << QByteArray("HTTP/1.1 400");
    QTest::newRow("huge header") << "GET /live HTTP/1.1\r\nX-Big: " + QByteArray(100 * 1024, 'a') +
                                        "\r\n\r\n"
                                 << QByteArray("HTTP/1.1 431");
}

void TestLive::liveUnderBadClients()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answerStart);
    ProgramFixture f;
    Form1->writePage(45, 67);
    monitor::PageServer server;
    server.start(0);
    const quint16 p = server.port();
    // A slow client of the live page, begun before the bad one.
    QTcpSocket slow;
    slow.connectToHost(QStringLiteral("127.0.0.1"), p);
    QVERIFY(slow.waitForConnected(3000));
    slow.write("GET /li");
    QVERIFY(slow.waitForBytesWritten(3000));

    const QByteArray answer = exchange(p, request);
    if (answerStart.isEmpty())
        QVERIFY2(answer.isEmpty() || !answer.startsWith("HTTP/1.1 200"), answer.constData());
    else
        QVERIFY2(answer.startsWith(answerStart), answer.constData());
    // Others are served as before, the slow one included.
    QCOMPARE(body(exchange(p, "GET /live HTTP/1.1\r\n\r\n")), monitor::livePageBytes());
    QCOMPARE(body(exchange(p, "GET / HTTP/1.1\r\n\r\n")), wmlPage(45, 67));
    slow.write("ve.json HTTP/1.1\r\n\r\n");
    QByteArray slowAnswer;
    while (slow.state() == QAbstractSocket::ConnectedState && slow.waitForReadyRead(3000))
        slowAnswer += slow.readAll();
    QCOMPARE(body(slowAnswer), monitor::noReadingJson());
}

void TestLive::meterHandsOver_data()
{
    QTest::addColumn<QString>("variant"); // simulated receiver variant; empty: the full one
    QTest::addColumn<QByteArray>("lists");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<int>("polarization");
    QTest::addColumn<QString>("statusPattern"); // empty: no status line at all
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    const QStringList all = {"lockFlags", "cnDb", "levelDbm", "ber", "uncorrectedBlocks"};
    QTest::newRow("figures, locked")
        << QString() << kSky << QStringLiteral("11600") << 1
        << QStringLiteral("^ЗАХВАТ   C/N \\d+\\.\\d дБ   −\\d+\\.\\d дБм   BER \\d\\.\\de-\\d+   "
                          "18 В   LOF 9750 МГц$")
        << all << QStringList();
    QTest::newRow("figures, nothing there")
        << QString() << QByteArray() << QStringLiteral("11766") << 0
        << QStringLiteral("^НЕТ ЗАХВАТА   13 В   22 кГц   LOF 10600 МГц$")
        << QStringList{"lockFlags"} << QStringList{"cnDb", "levelDbm", "ber", "uncorrectedBlocks"};
    QTest::newRow("library without figures")
        << QStringLiteral("without-QuerySignalEx") << kSky << QStringLiteral("11600") << 1
        << QString() << QStringList() << all;
}

void TestLive::meterHandsOver()
{
    QFETCH(QString, variant);
    QFETCH(QByteArray, lists);
    QFETCH(QString, frequency);
    QFETCH(int, polarization);
    QFETCH(QString, statusPattern);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    FixtureOptions options;
    if (!lists.isEmpty())
        options.lists.insert(QStringLiteral("Sky.ini"), lists);
    if (!variant.isEmpty())
        options.libraryDir = testing_support::variantLibraryDir(variant);
    ProgramFixture f(options);
    TestPort port;
    Form1->CheckBox5->setChecked(true);
    lockOn(frequency, polarization);
    Form1->LMDHiTimer1->stop();
    const quint16 p = Form1->IdHTTPServer1->port();
    QVERIFY(p != 0);
    // Before the first tick there is no reading to give.
    QCOMPARE(body(exchange(p, "GET /live.json HTTP/1.1\r\n\r\n")), monitor::noReadingJson());

    tick(f, 45, 67);
    QJsonObject json = liveJsonFrom(p);
    QCOMPARE(json.value("tick").toInt(), 1);
    QCOMPARE(json.value("quality").toInt(), 45);
    QCOMPARE(json.value("level").toInt(), 67);
    const QJsonObject tuning = json.value("tuning").toObject();
    QCOMPARE(tuning.value("frequencyMHz").toInt(), frequency.toInt());
    QCOMPARE(tuning.value("symbolRateKs").toInt(), 27500);
    QCOMPARE(tuning.value("polarization").toString(), polarization ? "H" : "V");
    QCOMPARE(tuning.value("fec").toString(), QStringLiteral("DVB-S 3/4"));
    QCOMPARE(tuning.value("lofMHz").toInt(), TuneLof);
    for (const QString &key : present)
        QVERIFY2(json.contains(key), qPrintable(key));
    for (const QString &key : absent)
        QVERIFY2(!json.contains(key), qPrintable(key));
    QCOMPARE(json.value("locked").toBool(),
             present.isEmpty() || statusPattern.startsWith("^ЗАХВАТ"));
    // The WML page of the same tick is untouched by all this.
    QCOMPARE(body(exchange(p, "GET / HTTP/1.1\r\n\r\n")), wmlPage(45, 67));

    QLabel *line = Form5->findChild<QLabel *>(QStringLiteral("StatusLine"));
    if (statusPattern.isEmpty()) {
        QVERIFY(!line); // the window as it always was
        QVERIFY(!Form5->statusLine());
    } else {
        QVERIFY(line && line->isVisible());
        QVERIFY2(QRegularExpression(statusPattern).match(line->text()).hasMatch(),
                 qPrintable(line->text()));
    }

    // Unticked: the reading stays as last handed over, like the page file.
    Form1->CheckBox5->setChecked(false);
    tick(f, 50, 60);
    QCOMPARE(liveJsonFrom(p).value("tick").toInt(), 1);
    Form1->CheckBox5->setChecked(true);
    tick(f, 51, 61);
    json = liveJsonFrom(p);
    QCOMPARE(json.value("tick").toInt(), 2);
    QCOMPARE(json.value("quality").toInt(), 51);

    // Stop ends the server with the WML page's.
    Form1->SpeedButton2->click();
    QCOMPARE(exchange(p, "GET /live.json HTTP/1.1\r\n\r\n"), QByteArray("no connection"));
}

void TestLive::stoppedMeterGivesNoReading_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop with the box unticked") << QStringLiteral("stop");
    QTest::newRow("level window closed") << QStringLiteral("close");
    QTest::newRow("log started") << QStringLiteral("log");
}

// A server left running after the meter ends must not go on showing the last
// reading as live: the JSON says stopped, with no lock and no figures.
void TestLive::stoppedMeterGivesNoReading()
{
    QFETCH(QString, how);
    FixtureOptions options;
    options.lists.insert(QStringLiteral("Sky.ini"), kSky);
    ProgramFixture f(options);
    TestPort port;
    Form1->CheckBox5->setChecked(true);
    lockOn(QStringLiteral("11600"), 1);
    Form1->LMDHiTimer1->stop();
    const quint16 p = Form1->IdHTTPServer1->port();
    tick(f, 45, 67);
    QCOMPARE(liveJsonFrom(p).value("locked").toBool(), true);

    if (how == QLatin1String("stop")) {
        Form1->CheckBox5->setChecked(false); // the server then outlives Stop
        Form1->SpeedButton2->click();
    } else if (how == QLatin1String("close")) {
        Form5->close();
        tick(f, 46, 68); // the next tick runs whole, then ends the meter
        QVERIFY(!Form5->isVisible());
    } else {
        Form1->SpeedButton6->click();
        Form1->LMDHiTimer2->stop();
    }
    QVERIFY(Form1->IdHTTPServer1->isActive());
    const QJsonObject json = liveJsonFrom(p);
    QCOMPARE(json.value("stopped").toBool(), true);
    QCOMPARE(json.value("locked").toBool(true), false);
    for (const char *key : {"quality", "level", "lockFlags", "cnDb", "levelDbm", "tuning"})
        QVERIFY2(!json.contains(QLatin1String(key)), key);
    QVERIFY(json.value("tick").toInt() >= 2);

    // The next lock's first tick is live again.
    Form1->SpeedButton2->click();
    Form1->CheckBox5->setChecked(true);
    lockOn(QStringLiteral("11600"), 1);
    Form1->LMDHiTimer1->stop();
    tick(f, 50, 70);
    // A Stop with the box ticked ended the server: the lock started it anew.
    const QJsonObject again = liveJsonFrom(Form1->IdHTTPServer1->port());
    QVERIFY(!again.contains(QLatin1String("stopped")));
    QCOMPARE(again.value("quality").toInt(), 50);
}

// Without a receiver the line says so, in the library's words, instead of a
// supply voltage and a LOF that nothing receives; once it is back, the
// figures return.
void TestLive::statusLineSaysNoReceiver()
{
    FixtureOptions options;
    options.lists.insert(QStringLiteral("Sky.ini"), kSky);
    options.libraryDir = testing_support::variantLibraryDir(QStringLiteral("with-StatusText"));
    ProgramFixture f(options);
    const QString none = QStringLiteral("Спутниковый приёмник не найден.");
    f.sim.setStatusText(none);
    lockOn(QStringLiteral("11600"), 1);
    Form1->LMDHiTimer1->stop();
    tick(f, 0, 0);
    QVERIFY(Form5->statusLine() && Form5->statusLine()->isVisible());
    QCOMPARE(Form5->statusLine()->text(), none);
    // No receiver's 0 0 is no reading: the numbers keep the dash.
    const QString dash(QChar(0x2014));
    QCOMPARE(Form5->LMDGraphicLabel1->text(), dash);
    QCOMPARE(Form5->LMDGraphicLabel2->text(), dash);
    testing_support::saveScreenshot(Form5.get(), QStringLiteral("no-receiver-dash"));
    f.sim.setStatusText(QString());
    tick(f, 45, 67);
    QVERIFY(Form5->statusLine()->text().startsWith(QStringLiteral("ЗАХВАТ   C/N ")));
    QCOMPARE(Form5->LMDGraphicLabel2->text(), QStringLiteral("45"));
    QCOMPARE(Form5->LMDGraphicLabel1->text(), QStringLiteral("67"));
}

// The live page names the list's line the lock was made on, as long as the
// frequency and symbol rate fields still hold that line's; typed over, only
// the satellite is named.
void TestLive::namesTheLockedLine_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<int>("lineNumber"); // 0: none named
    QTest::newRow("the line's own") << QStringLiteral("11600") << 2;
    QTest::newRow("typed over") << QStringLiteral("11601") << 0;
}

void TestLive::namesTheLockedLine()
{
    QFETCH(QString, frequency);
    QFETCH(int, lineNumber);
    FixtureOptions options;
    options.lists.insert(QStringLiteral("Sky.ini"), "[SATTYPE]\r\n1=0130\r\n2=Test Sky\r\n\r\n"
                                                    "[DVB]\r\n1=10900,V,22000,56,DVB-S\r\n"
                                                    "2=11600,H,27500,34,DVB-S\r\n");
    ProgramFixture f(options);
    TestPort port;
    Form1->ComboBox3->setCurrentIndex(0);
    Form1->ComboBox3Change();
    Form1->ComboBox4->setCurrentIndex(1);
    Form1->ComboBox4Change();
    Form1->CheckBox5->setChecked(true);
    lockOn(frequency, 1);
    Form1->LMDHiTimer1->stop();
    tick(f, 45, 67);
    const QJsonObject tp =
        liveJsonFrom(Form1->IdHTTPServer1->port()).value("transponder").toObject();
    QCOMPARE(tp.value("satellite").toString(), QStringLiteral("Test Sky"));
    QCOMPARE(tp.value("lineNumber").toInt(), lineNumber);
    QCOMPARE(tp.value("line").toString(),
             lineNumber ? QStringLiteral("11600,H,27500,34,DVB-S") : QString());
    Form1->SpeedButton2->click();
}

// The page names the line's own polarization: a circular line's R or L,
// not the supply voltage's V or H.
void TestLive::lineKeepsItsPolarizationLetter_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("letter");
    QTest::newRow("R") << "11727,R,27500,34,DVB-S"
                       << "R";
    QTest::newRow("L") << "11747,L,27500,34,DVB-S"
                       << "L";
    QTest::newRow("V") << "11766,V,27500,34,DVB-S"
                       << "V";
    QTest::newRow("H") << "11600,H,27500,34,DVB-S"
                       << "H";
}

void TestLive::lineKeepsItsPolarizationLetter()
{
    QFETCH(QString, line);
    QFETCH(QString, letter);
    ProgramFixture f;
    TestPort port;
    Form1->ComboBox4->addItem(line);
    Form1->ComboBox4->setCurrentIndex(0);
    Form1->ComboBox4Change();
    Form1->CheckBox5->setChecked(true);
    Form1->SpeedButton1->click();
    Form1->LMDHiTimer1->stop();
    tick(f, 45, 67);
    const QJsonObject tuning =
        liveJsonFrom(Form1->IdHTTPServer1->port()).value("tuning").toObject();
    QCOMPARE(tuning.value("polarization").toString(), letter);
    Form1->SpeedButton2->click();
}

void TestLive::figuresLayout()
{
    // The layout every library and the program share: version 2, 48 bytes,
    // version 1 being its first 40.
    QCOMPARE(ORVANTA_SIGNAL_EX_VERSION, 2);
    QCOMPARE(sizeof(OrvantaSignalEx), size_t(ORVANTA_SIGNAL_EX_V2_SIZE));
    QCOMPARE(ORVANTA_SIGNAL_EX_V1_SIZE, 40);
    QCOMPARE(ORVANTA_SIGNAL_EX_V2_SIZE, 48);
    QCOMPARE(offsetof(OrvantaSignalEx, size), size_t(0));
    QCOMPARE(offsetof(OrvantaSignalEx, version), size_t(4));
    QCOMPARE(offsetof(OrvantaSignalEx, valid), size_t(8));
    QCOMPARE(offsetof(OrvantaSignalEx, lockFlags), size_t(12));
    QCOMPARE(offsetof(OrvantaSignalEx, cnDeciDb), size_t(16));
    QCOMPARE(offsetof(OrvantaSignalEx, levelDeciDbm), size_t(20));
    QCOMPARE(offsetof(OrvantaSignalEx, ber), size_t(24));
    QCOMPARE(offsetof(OrvantaSignalEx, uncorrectedBlocks), size_t(32));
    QCOMPARE(offsetof(OrvantaSignalEx, foundFrequencyKHz), size_t(40));
    QCOMPARE(offsetof(OrvantaSignalEx, foundSymbolRateBd), size_t(44));

    // The built library, through the program's loader: fills version 1, and
    // refuses (writing nothing) a caller that says its struct is smaller.
    ProgramFixture f;
    using Fn = receiver::QuerySignalExFn;
    const auto fn = reinterpret_cast<Fn>(platform::findExport(DeviceLibrary, "DW_QuerySignalEx"));
    QVERIFY(fn);
    QCOMPARE(fn(nullptr), 0);
    OrvantaSignalEx small;
    std::memset(&small, 0xab, sizeof small);
    small.size = 8;
    OrvantaSignalEx before = small;
    QCOMPARE(fn(&small), 0);
    QCOMPARE(std::memcmp(&small, &before, sizeof small), 0);
    OrvantaSignalEx whole{};
    whole.size = sizeof whole;
    QCOMPARE(fn(&whole), 1);
    QCOMPARE(whole.version, 2u);
    QVERIFY(whole.valid & ORVANTA_VALID_LOCK_FLAGS);
    // An older caller with the version 1 layout gets version 1 and nothing
    // written past its 40 bytes.
    OrvantaSignalEx old;
    std::memset(&old, 0xab, sizeof old);
    old.size = ORVANTA_SIGNAL_EX_V1_SIZE;
    QCOMPARE(fn(&old), 1);
    QCOMPARE(old.version, 1u);
    QCOMPARE(old.foundFrequencyKHz, int32_t(0xabababab));
    QCOMPARE(old.foundSymbolRateBd, int32_t(0xabababab));
    QVERIFY(receiver::QuerySignalEx(DeviceLibrary).has_value());

    // The variant without it lacks exactly that export, and the program copes.
    platform::setLibrarySearchDirs(
        {testing_support::variantLibraryDir(QStringLiteral("without-QuerySignalEx"))});
    const platform::LibraryHandle variant = platform::loadLibrary(QStringLiteral("DWUSBAPI.dll"));
    QVERIFY(variant && variant != DeviceLibrary);
    QVERIFY(!platform::findOptionalExport(variant, "DW_QuerySignalEx"));
    QVERIFY(platform::findExport(variant, receiver::exports::QuerySignal));
    QVERIFY(!receiver::QuerySignalEx(variant).has_value());
    QVERIFY(f.dialogs.messages.isEmpty()); // no "Функция не найдена" for it
}

void TestLive::inRealBrowser_data()
{
    QTest::addColumn<QString>("query"); // how the page gets its readings
    QTest::newRow("pushed") << QString();
    QTest::newRow("polled") << QStringLiteral("?poll=100");
}

// Headless Chromium opens /live from the running program, sees the numbers
// change without a reload, the trend's best quality marked, the tone follow
// the quality, then the stopped meter, the lost server, and the page again
// once the server is back on the same port: with the readings pushed and
// with the page asking for them.
void TestLive::inRealBrowser()
{
    QFETCH(QString, query);
    if (chromiumPath().isEmpty())
        QSKIP("chromium is not installed (scripts/install-deps.sh installs it)");
    FixtureOptions options;
    options.lists.insert(QStringLiteral("Sky.ini"), kSky);
    ProgramFixture f(options);
    std::optional<TestPort> port(std::in_place);
    Form1->CheckBox5->setChecked(true);
    lockOn(QStringLiteral("11600"), 1);
    Form1->LMDHiTimer1->stop();
    const quint16 p = Form1->IdHTTPServer1->port();
    tick(f, 45, 67);

    Browser browser;
    QVERIFY2(browser.open(QStringLiteral("http://127.0.0.1:%1/live%2").arg(p).arg(query)),
             "no DevTools endpoint for the page");
    Devtools &page = browser.page;

    const QString quality = QStringLiteral("document.getElementById('quality').textContent");
    const QString level = QStringLiteral("document.getElementById('level').textContent");
    const QString state = QStringLiteral("document.body.dataset.state");
    QCOMPARE(page.waitFor(quality, "45"), QStringLiteral("45"));
    QCOMPARE(page.eval(level), QStringLiteral("67"));
    QCOMPARE(page.eval("getComputedStyle(document.getElementById('lock')).visibility"),
             QStringLiteral("visible"));

    // The server gone while the page shows a lock (the program or the
    // command ended without a word): beside "no connection" no lock badge
    // and no figures, which are no longer true; back, the reading shows.
    Form1->IdHTTPServer1->stop();
    QCOMPARE(page.waitFor(state, "lost"), QStringLiteral("lost"));
    QCOMPARE(page.eval(quality), QStringLiteral("–"));
    QCOMPARE(page.eval(level), QStringLiteral("–"));
    QCOMPARE(page.eval("getComputedStyle(document.getElementById('lock')).visibility"),
             QStringLiteral("hidden"));
    if (const QString dir = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        !dir.isEmpty() && query.isEmpty()) {
        const QJsonObject shot =
            page.call(QStringLiteral("Page.captureScreenshot"), {{"format", "png"}});
        QFile out(dir + QStringLiteral("/live-lost-connection.png"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromBase64(shot.value("data").toString().toLatin1()));
    }
    Form1->IdHTTPServer1->start(p);
    QCOMPARE(page.waitFor(quality, "45", 15000), QStringLiteral("45"));
    QCOMPARE(page.eval("getComputedStyle(document.getElementById('lock')).visibility"),
             QStringLiteral("visible"));
    QCOMPARE(page.eval(state), QStringLiteral("live"));
    QCOMPARE(page.eval("document.getElementById('lock').textContent"), QStringLiteral("LOCK"));
    QCOMPARE(page.eval("document.getElementById('tp').textContent"),
             QStringLiteral("11600 МГц  H  27500 кС/с  DVB-S 3/4"));
    // The level window's bands: 45 green, 67 purple.
    QCOMPARE(page.eval("getComputedStyle(document.getElementById('quality')).color"),
             QStringLiteral("rgb(0, 128, 0)"));
    QCOMPARE(page.eval("getComputedStyle(document.getElementById('level')).color"),
             QStringLiteral("rgb(128, 0, 128)"));
    QCOMPARE(page.eval("String(window.EventSource !== undefined)"), QStringLiteral("true"));

    // The tone, started by a tap: one oscillator through a gain to the output.
    QCOMPARE(page.eval("document.getElementById('tone').click(); "
                       "document.getElementById('tone').getAttribute('aria-pressed')",
                       true),
             QStringLiteral("true"));
    QCOMPARE(page.eval("tone.oscillator.type + ' ' + (tone.oscillator.context === tone.context) + "
                       "' ' + (tone.gain.context === tone.context)"),
             QStringLiteral("sine true true"));

    // A mark a reload would wipe out.
    QCOMPARE(page.eval("window.stayed = 'yes'"), QStringLiteral("yes"));
    // A sweep of the dish: the peak passes, the trend keeps it marked.
    const QString best = QStringLiteral("String(trend.marked && trend.marked.q)");
    const QString bestText = QStringLiteral("document.getElementById('best').textContent");
    for (const auto &[q, l] : {std::pair{31, 29}, {62, 70}, {40, 52}}) {
        tick(f, q, l);
        QCOMPARE(page.waitFor(quality, QString::number(q)), QString::number(q));
        // At every reading the tone's pitch is the quality's.
        QVERIFY2(QTest::qWaitFor([&] { return toneAt(page, q); }, 5000),
                 qPrintable(page.eval("String(tone.targetHz)")));
        QCOMPARE(page.eval("String(tone.targetGain > 0)"), QStringLiteral("true"));
    }
    QCOMPARE(page.eval(level), QStringLiteral("52"));
    QCOMPARE(page.eval("window.stayed"), QStringLiteral("yes"));
    QCOMPARE(page.eval(best), QStringLiteral("62"));
    QVERIFY2(page.eval(bestText).startsWith(QStringLiteral("лучшее Q 62, ")),
             qPrintable(page.eval(bestText)));
    QCOMPARE(page.eval("document.getElementById('trend').dataset.bestQ"), QStringLiteral("62"));
    // The mark stands where the 62 is drawn: on the quality's scale, left of
    // the newest reading at the right edge.
    const double markY = page.eval("String(trend.marked.y)").toDouble();
    const double height =
        page.eval("String(document.getElementById('trend').clientHeight)").toDouble();
    QVERIFY2(markY > 0 && markY < height * 0.5, qPrintable(QString::number(markY)));
    QVERIFY(page.eval("String(trend.marked.agoMs > 0)") == QLatin1String("true"));
    // The oscillator itself follows: its frequency settles on the target.
    if (page.eval("tone.context.state") == QLatin1String("running"))
        QVERIFY2(
            QTest::qWaitFor(
                [&] {
                    return std::abs(
                               page.eval("String(tone.oscillator.frequency.value)").toDouble() -
                               monitor::toneFrequencyHz(40)) < 1;
                },
                5000),
            qPrintable(page.eval("String(tone.oscillator.frequency.value)")));

    // Stop with the box unticked leaves the server on: the page shows the
    // stopped meter, without numbers or a lock badge, and the tone is silent.
    Form1->CheckBox5->setChecked(false);
    Form1->SpeedButton2->click();
    QVERIFY(Form1->IdHTTPServer1->isActive());
    QCOMPARE(page.waitFor(state, "stopped"), QStringLiteral("stopped"));
    QCOMPARE(page.eval("document.getElementById('state').textContent"),
             QStringLiteral("Измеритель остановлен"));
    QCOMPARE(page.eval(quality), QStringLiteral("–"));
    QCOMPARE(page.eval("getComputedStyle(document.getElementById('lock')).visibility"),
             QStringLiteral("hidden"));
    QCOMPARE(page.eval("String(tone.targetGain)"), QStringLiteral("0"));

    // Stop with the box ticked ends the server: the page says so.
    Form1->CheckBox5->setChecked(true);
    Form1->SpeedButton2->click();
    QVERIFY(!Form1->IdHTTPServer1->isActive());
    QCOMPARE(page.waitFor(state, "lost"), QStringLiteral("lost"));
    QVERIFY(!page.eval("document.getElementById('state').textContent").isEmpty());

    // A new lock on the same port: the retrying page picks up again.
    port.reset();
    port.emplace(p);
    lockOn(QStringLiteral("11600"), 1);
    Form1->LMDHiTimer1->stop();
    QCOMPARE(Form1->IdHTTPServer1->port(), p);
    tick(f, 60, 70);
    QCOMPARE(page.waitFor(quality, "60", 15000), QStringLiteral("60"));
    QCOMPARE(page.eval(state), QStringLiteral("live"));
    QCOMPARE(page.eval("getComputedStyle(document.getElementById('lock')).visibility"),
             QStringLiteral("visible"));
    QCOMPARE(page.eval("window.stayed"), QStringLiteral("yes"));
    QVERIFY(toneAt(page, 60));
    Form1->SpeedButton2->click();
}

// The page on a phone held upright and sideways, with a minute of a sweep in
// its trend: it fits the screen without scrolling, the trend is large, its
// legend and time window sit outside the plot, the best quality is named.
// With ORVANTA_SCREENSHOT_DIR set, each is saved there as a PNG
// (docs/screenshots/ holds the ones of the repository).
void TestLive::phoneLayout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("file");
    QTest::newRow("upright") << 390 << 844 << QStringLiteral("live-phone-390x844.png");
    QTest::newRow("sideways") << 844 << 390 << QStringLiteral("live-phone-844x390.png");
}

void TestLive::phoneLayout()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, file);
    if (chromiumPath().isEmpty())
        QSKIP("chromium is not installed (scripts/install-deps.sh installs it)");
    monitor::PageServer server;
    server.start(0, QHostAddress::LocalHost);
    // A minute of readings 800 ms apart: the dish swept through the peak.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    int bestQuality = 0;
    for (int i = 75; i >= 0; --i) {
        const double x = (40 - i) / 9.0;
        const int q = int(std::lround(22 + 42 * std::exp(-x * x) + (i % 3)));
        const int l = int(std::lround(48 + 30 * std::exp(-x * x / 2)));
        monitor::LiveReading r = reading(q, l, now - i * 800);
        r.tuning.polarization = 1;
        r.tuning.fecCode = 34;
        r.extended = figures(kAllValid, kAllFlags, 30 + q / 5, -580 + l, 2e-6, 0);
        r.transponder = {QStringLiteral("Orvanta Demo 13E"), 3,
                         QStringLiteral("11766,H,27500,34,DVB-S"), 130};
        r.site = monitor::Site{55.7558, 37.6173};
        bestQuality = std::max(bestQuality, q);
        server.publish(r);
    }

    Browser browser;
    QVERIFY2(browser.open(QStringLiteral("http://127.0.0.1:%1/live").arg(server.port())),
             "no DevTools endpoint for the page");
    Devtools &page = browser.page;
    // The phone's screen (checked below through the page's own size).
    page.call(QStringLiteral("Emulation.setDeviceMetricsOverride"),
              {{"width", width}, {"height", height}, {"deviceScaleFactor", 2}, {"mobile", true}});
    QCOMPARE(page.waitFor("String(innerWidth)", QString::number(width)), QString::number(width));
    QCOMPARE(page.waitFor("String(trend.marked && trend.marked.q)", QString::number(bestQuality)),
             QString::number(bestQuality));
    QCOMPARE(page.eval("String(innerWidth) + 'x' + innerHeight"),
             QStringLiteral("%1x%2").arg(width).arg(height));
    // Everything on the screen: nothing to scroll to.
    QCOMPARE(page.eval("String(document.scrollingElement.scrollHeight <= innerHeight && "
                       "document.scrollingElement.scrollWidth <= innerWidth)"),
             QStringLiteral("true"));
    // A trend one can read: at least a fifth of the screen's height, and
    // the legend above it, not over its lines.
    const auto rect = [&](const char *id, const char *side) {
        return page
            .eval(QStringLiteral("String(document.getElementById('%1')"
                                 ".getBoundingClientRect().%2)")
                      .arg(QLatin1String(id), QLatin1String(side)))
            .toDouble();
    };
    QVERIFY2(rect("trend", "height") >= std::max(150.0, height * 0.2),
             qPrintable(QString::number(rect("trend", "height"))));
    QVERIFY(rect("legend", "bottom") <= rect("trend", "top"));
    QVERIFY(rect("trend", "right") <= width && rect("trend", "bottom") <= height);
    QVERIFY(rect("quality", "bottom") <= height && rect("quality", "height") > 60);
    QCOMPARE(page.eval("document.getElementById('span').textContent"),
             QStringLiteral("последние 5 мин"));
    QVERIFY2(page.eval("document.getElementById('best').textContent")
                 .startsWith(QStringLiteral("лучшее Q %1, ").arg(bestQuality)),
             qPrintable(page.eval("document.getElementById('best').textContent")));
    QCOMPARE(page.eval("document.getElementById('where').textContent"),
             monitor::pointingText({55.7558, 37.6173}, 130));

    const QString dir = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    const QJsonObject shot =
        page.call(QStringLiteral("Page.captureScreenshot"), {{"format", "png"}});
    const QByteArray png = QByteArray::fromBase64(shot.value("data").toString().toLatin1());
    QVERIFY(png.startsWith("\x89PNG"));
    QFile out(dir + QLatin1Char('/') + file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(png), png.size());
}

ORVANTA_TEST(TestLive)
#include "test_live.moc"
