// The live page under load: 50 phones polling /live.json every 800 ms while
// the meter runs at its own pace on the simulated receiver, locked on a demo
// transponder with "Передавать в сеть" ticked. Prints the meter tick's time
// and the request latency (connect to close), p50 / p99 / max.
//
//   build/bench_live [seconds=20] [--clients N] [--serve]
//
// --serve runs the meter without clients and prints the page's address, for
// looking at the page in a browser (the program's own server on a free
// loopback port instead of 80).
#include "app/form1.h"
#include "app/globals.h"
#include "monitor/pageserver.h"
#include "platform/dialogs.h"
#include "platform/library.h"
#include "runners/meterrunner.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void print(const char *what, const std::vector<double> &ms)
{
    std::printf("%-28s n=%-6zu p50 %7.3f ms   p99 %7.3f ms   max %7.3f ms\n", what, ms.size(),
                percentile(ms, 0.50), percentile(ms, 0.99),
                ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()));
}

// One poll as a phone makes it: a new connection, GET, read until closed.
// False for anything but a whole JSON answer.
bool poll(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!s.waitForConnected(5000))
        return false;
    s.write("GET /live.json HTTP/1.1\r\nHost: bench\r\n\r\n");
    QByteArray answer;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(5000))
        answer += s.readAll();
    answer += s.readAll();
    // Before the first tick the answer is an empty object: still a good answer.
    return answer.startsWith("HTTP/1.1 200 OK\r\n") && answer.endsWith("}");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    int seconds = 20;
    int clients = 50;
    bool serve = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--serve"))
            serve = true;
        else if (args[i] == QLatin1String("--clients") && i + 1 < args.size())
            clients = args[++i].toInt();
        else
            seconds = args[i].toInt();
    }

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QDir().mkdir(QStringLiteral("Transponders"));
    QFile::copy(QStringLiteral(ORVANTA_SOURCE_DIR "/demo/Transponders/OrvantaDemo13E.ini"),
                QStringLiteral("Transponders/OrvantaDemo13E.ini"));
    platform::setLibrarySearchDirs({QStringLiteral(ORVANTA_BINARY_DIR)});
    platform::RecordingDialogs dialogs;
    monitor::setPagePortForTesting(quint16(0));
    createForms();
    if (!DeviceLibrary) {
        std::fprintf(stderr, "simulated receiver not found in %s\n", ORVANTA_BINARY_DIR);
        return 1;
    }

    // Time each tick the real timer delivers.
    std::vector<double> tickMs;
    QObject::disconnect(Form1->LMDHiTimer1, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(Form1->LMDHiTimer1, &QTimer::timeout, [&] {
        QElapsedTimer t;
        t.start();
        Form1->LMDHiTimer1Timer();
        tickMs.push_back(double(t.nsecsElapsed()) / 1e6);
    });

    Form1->Edit1->setText(QStringLiteral("10815"));
    Form1->Edit2->setText(QStringLiteral("27500"));
    Form1->ComboBox1->setCurrentIndex(1);
    Form1->ComboBox6->setCurrentIndex(3); // DVB-S 5/6
    Form1->CheckBox5->setChecked(true);
    Form1->SpeedButton1Click();
    const quint16 port = Form1->IdHTTPServer1->port();
    if (port == 0) {
        std::fprintf(stderr, "page server did not start: %s\n",
                     qPrintable(dialogs.errors.join(QLatin1Char(' '))));
        return 1;
    }

    std::atomic<bool> done{false};
    std::mutex mutex;
    std::vector<double> latencyMs;
    std::atomic<int> failed{0};
    std::vector<std::thread> phones;
    if (serve) {
        std::printf("live page at http://127.0.0.1:%u/live for %d s\n", port, seconds);
        std::fflush(stdout);
    } else {
        for (int c = 0; c < clients; ++c) {
            phones.emplace_back([&, c] {
                using namespace std::chrono;
                // Spread over the period, as phones started at random moments.
                auto next = steady_clock::now() + milliseconds(800 * c / std::max(clients, 1));
                while (!done) {
                    std::this_thread::sleep_until(next);
                    next += milliseconds(800);
                    QElapsedTimer t;
                    t.start();
                    const bool ok = poll(port);
                    const double ms = double(t.nsecsElapsed()) / 1e6;
                    if (!ok)
                        ++failed;
                    std::lock_guard lock(mutex);
                    latencyMs.push_back(ms);
                }
            });
        }
    }

    QTimer::singleShot(seconds * 1000, &app, [&] { app.quit(); });
    app.exec();
    done = true;
    for (std::thread &t : phones)
        t.join();

    std::printf("platform: %s; %d s, %d clients polling /live.json every 800 ms\n",
                qPrintable(QGuiApplication::platformName()), seconds, serve ? 0 : clients);
    print("meter tick", tickMs);
    if (!serve) {
        print("/live.json request", latencyMs);
        std::printf("failed requests: %d\n", failed.load());
    }
    // The two things a tick does for the network, apart: the WML page file's
    // rewrite and the hand-over to the live page's server.
    Form1->LMDHiTimer1->stop();
    std::vector<double> writeMs, publishMs;
    runners::MeterRunner meter(DeviceLibrary);
    runners::MeterReading reading;
    reading.quality = 45;
    reading.level = 67;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        Form1->writePage(45, 67);
        writeMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        Form1->publishLive(meter, reading);
        publishMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    print("level.html rewrite alone", writeMs);
    print("live hand-over alone", publishMs);
    destroyForms();
    monitor::setPagePortForTesting(std::nullopt);
    return 0;
}
