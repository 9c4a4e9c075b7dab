// From a reading's hand-over to the page server to its arrival at the phone
// pages: pushed (each page holds /live/events open) against polled (each page
// asks /live.json every 800 ms, at its own phase, as the page without events
// does), at 1, 10 and 50 pages. The readings are handed over every 800 ms,
// the meter's pace. Prints p50 / p99 / max per case.
//
//   build/bench_push [readings=40] [--pages 1,10,50]
//
// The pages run on a thread of their own in this process, so one steady
// clock times both ends.
#include "monitor/live.h"
#include "monitor/pageserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kPaceMs = 800;

QElapsedTimer g_clock;

double nowMs()
{
    return g_clock.nsecsElapsed() / 1e6;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// When each tick was handed over, and when each page first had it.
struct Record
{
    QMutex mutex;
    std::map<int, double> published;
    std::vector<double> latencies;
    int failures = 0;

    void arrived(int tick, double at)
    {
        QMutexLocker lock(&mutex);
        const auto it = published.find(tick);
        if (it != published.end())
            latencies.push_back(at - it->second);
    }
};

int tickOf(const QByteArray &json)
{
    const qsizetype at = json.indexOf("\"tick\":");
    return at < 0 ? -1 : json.mid(at + 7, 12).split(',').first().toInt();
}

// The pages, living on the pages' thread.
class Pages : public QObject
{
public:
    Pages(quint16 port, int count, bool pushed, Record &record)
        : m_port(port), m_count(count), m_pushed(pushed), m_record(record)
    {}

    void begin()
    {
        for (int i = 0; i < m_count; ++i) {
            if (m_pushed) {
                listen();
            } else {
                // Each phone at its own phase, as phones opened at different
                // moments are.
                auto *timer = new QTimer(this);
                timer->setInterval(kPaceMs);
                connect(timer, &QTimer::timeout, this,
                        [this, last = std::make_shared<int>(0)] { poll(last); });
                QTimer::singleShot(QRandomGenerator::global()->bounded(kPaceMs), timer,
                                   qOverload<>(&QTimer::start));
            }
        }
    }
    int connected() const { return m_connected; }

private:
    void listen()
    {
        auto *s = new QTcpSocket(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::connected, this, [this, s] {
            s->write("GET /live/events HTTP/1.1\r\nHost: bench\r\n\r\n");
            ++m_connected;
        });
        connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
            const double at = nowMs();
            *buffer += s->readAll();
            for (qsizetype end; (end = buffer->indexOf("\n\n")) >= 0;) {
                const QByteArray event = buffer->left(end);
                buffer->remove(0, end + 2);
                const qsizetype data = event.indexOf("data: {");
                if (data >= 0)
                    m_record.arrived(tickOf(event.mid(data)), at);
            }
        });
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        s->connectToHost(QHostAddress::LocalHost, m_port);
    }

    void poll(const std::shared_ptr<int> &last)
    {
        auto *s = new QTcpSocket(this);
        auto answer = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::connected, s,
                [s] { s->write("GET /live.json HTTP/1.1\r\nHost: bench\r\n\r\n"); });
        connect(s, &QTcpSocket::readyRead, s, [s, answer] { *answer += s->readAll(); });
        connect(s, &QTcpSocket::disconnected, this, [this, s, answer, last] {
            const double at = nowMs();
            *answer += s->readAll();
            const int tick = tickOf(answer->mid(answer->indexOf("\r\n\r\n")));
            if (tick < 0 && !answer->endsWith("{}")) {
                QMutexLocker lock(&m_record.mutex);
                ++m_record.failures;
            }
            // A page shows a reading when its poll first brings it.
            if (tick > *last) {
                *last = tick;
                m_record.arrived(tick, at);
            }
            s->deleteLater();
        });
        s->connectToHost(QHostAddress::LocalHost, m_port);
    }

    quint16 m_port;
    int m_count;
    bool m_pushed;
    Record &m_record;
    int m_connected = 0;
};

void runCase(int pages, bool pushed, int readings)
{
    monitor::PageServer server;
    server.start(0, QHostAddress::LocalHost);
    Record record;
    QThread thread;
    auto *clients = new Pages(server.port(), pages, pushed, record);
    clients->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, clients, &QObject::deleteLater);
    thread.start();
    QMetaObject::invokeMethod(clients, [clients] { clients->begin(); });
    // Let the pages settle before the first reading.
    QThread::msleep(pushed ? 300 : 100);

    monitor::LiveReading r;
    r.tuning.frequencyMHz = 11766;
    r.tuning.symbolRateKs = 27500;
    r.tuning.lofMHz = 10600;
    r.transponder = {QStringLiteral("Orvanta Demo 13E"), 1,
                     QStringLiteral("11766,H,27500,34,DVB-S"), 130};
    double next = nowMs();
    for (int i = 1; i <= readings; ++i) {
        while (nowMs() < next) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
        r.quality = 40 + i % 20;
        r.level = 60 + i % 10;
        {
            QMutexLocker lock(&record.mutex);
            record.published[i] = nowMs();
        }
        server.publish(r);
        next += kPaceMs;
    }
    // The last polls come in up to a pace later.
    const double end = nowMs() + kPaceMs + 200;
    while (nowMs() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    thread.quit();
    thread.wait();
    server.stop();

    QMutexLocker lock(&record.mutex);
    const std::vector<double> &v = record.latencies;
    const size_t expected = size_t(pages) * size_t(readings);
    std::printf("%-7s %3d pages  n=%5zu of %5zu  p50 %8.2f ms  p99 %8.2f ms  max %8.2f ms%s\n",
                pushed ? "pushed" : "polled", pages, v.size(), expected, percentile(v, 0.5),
                percentile(v, 0.99), v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()),
                record.failures ? qPrintable(QStringLiteral("  %1 failed").arg(record.failures))
                                : "");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_clock.start();
    int readings = 40;
    QList<int> pages{1, 10, 50};
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--pages") && i + 1 < args.size()) {
            pages.clear();
            for (const QString &n : args[++i].split(QLatin1Char(',')))
                pages << n.toInt();
        } else {
            readings = std::max(1, args[i].toInt());
        }
    }
    std::printf("%d readings every %d ms; latency from hand-over to arrival at each page\n",
                readings, kPaceMs);
    for (int n : pages) {
        runCase(n, true, readings);
        runCase(n, false, readings);
    }
    return 0;
}
