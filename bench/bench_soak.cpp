// A long run of the program with the simulated receiver: meter, page server,
// sounds and signal log, while 50 phones poll /live.json and 5 fetch /live,
// with the program's timers sped up so that the run stands for many hours of
// ticks. Prints at the start and every few minutes the program's resident
// memory, open descriptors, threads, meter tick time and request latency, and
// the signal log saved through its own window against the lines expected;
// at the end a verdict.
//
//   build/bench_soak [minutes=30] [--speed S=48] [--every M=5] [--clients N=50] [--pages N=5]
//
// The user interface runs the meter and the log one at a time (starting the
// log freezes the meter; only Stop brings the lock back), so the run repeats
// what a user aligning a dish does: lock with "Передавать в сеть" and sounds
// for an hour of program time, then the log for ten minutes, then Stop and
// lock again. The page server stays up through the log; requests refused in
// the moment between Stop and the next lock are counted apart. The clients
// run in a child process at the phones' real pace (800 ms), so that the
// figures of the program's process are its own.
#include "app/form1.h"
#include "app/form7.h"
#include "app/globals.h"
#include "monitor/pageserver.h"
#include "platform/cp1251.h"
#include "platform/dialogs.h"
#include "platform/library.h"
#include "platform/wait.h"
#include "widgets/soundclip.h"

#include <QApplication>
#include <QAudioDevice>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMediaDevices>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double monotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// One request as the client process reports it through the pipe (small
// enough to be written atomically).
struct Record
{
    double startMs;
    double endMs;
    std::uint8_t page;   // 0 /live.json, 1 /live
    std::uint8_t result; // Result
};
enum Result : std::uint8_t { Ok, Refused, Failed };

// ---- the client process ----

bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A whole answer: status 200, a Content-Length the body matches, and a body
// ending as the kind ends.
Result request(quint16 port, bool livePage)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Failed;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        const int err = errno;
        ::close(fd);
        return err == ECONNREFUSED ? Refused : Failed;
    }
    const char *req = livePage ? "GET /live HTTP/1.1\r\nHost: soak\r\n\r\n"
                               : "GET /live.json HTTP/1.1\r\nHost: soak\r\n\r\n";
    std::string answer;
    bool ok = sendAll(fd, req, std::strlen(req));
    while (ok) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 5000);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            ok = false;
            break;
        }
        char buffer[8192];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        answer.append(buffer, size_t(n));
    }
    ::close(fd);
    if (!ok || answer.rfind("HTTP/1.1 200 OK\r\n", 0) != 0)
        return Failed;
    const size_t headEnd = answer.find("\r\n\r\n");
    const size_t lengthAt = answer.find("\r\nContent-Length: ");
    if (headEnd == std::string::npos || lengthAt == std::string::npos || lengthAt > headEnd)
        return Failed;
    const size_t length = std::strtoul(answer.c_str() + lengthAt + 18, nullptr, 10);
    const std::string bodyText = answer.substr(headEnd + 4);
    if (bodyText.size() != length)
        return Failed;
    const bool ends = livePage ? bodyText.find("</html>") != std::string::npos
                               : !bodyText.empty() && bodyText.back() == '}';
    return ends ? Ok : Failed;
}

// Reads the port from `in`, polls until `in` ends, reports each request on `out`.
int runClients(int in, int out, int clients, int pages)
{
    quint16 port = 0;
    if (::read(in, &port, sizeof port) != sizeof port)
        return 1;
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    const int all = clients + pages;
    for (int c = 0; c < all; ++c) {
        threads.emplace_back([&, c] {
            using namespace std::chrono;
            // Spread over the period, as phones started at random moments.
            auto next = steady_clock::now() + milliseconds(800 * c / std::max(all, 1));
            while (!done) {
                std::this_thread::sleep_until(next);
                next += milliseconds(800);
                Record r{};
                r.page = c >= clients;
                r.startMs = monotonicMs();
                r.result = request(port, r.page);
                r.endMs = monotonicMs();
                if (::write(out, &r, sizeof r) != sizeof r)
                    return;
            }
        });
    }
    char c;
    while (::read(in, &c, 1) > 0) {
    }
    done = true;
    for (std::thread &t : threads)
        t.join();
    return 0;
}

// ---- the program's process ----

long statusField(const char *name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

int openDescriptors()
{
    DIR *d = ::opendir("/proc/self/fd");
    if (!d)
        return -1;
    int n = 0;
    while (dirent *e = ::readdir(d))
        if (e->d_name[0] != '.')
            ++n;
    ::closedir(d);
    return n - 1; // the directory's own
}

// Times in 2000 logarithmic buckets from 1 us to 100 s (under 1 % apart):
// a fixed size, so that the bench's own memory does not grow with the run.
class Histogram
{
public:
    void add(double ms)
    {
        const double x = std::log(std::max(ms, kLow) / kLow) / std::log(kHigh / kLow);
        ++m_counts[size_t(std::clamp(int(x * kBuckets), 0, kBuckets - 1))];
        ++m_n;
        m_max = std::max(m_max, ms);
    }
    void merge(const Histogram &o)
    {
        for (int i = 0; i < kBuckets; ++i)
            m_counts[size_t(i)] += o.m_counts[size_t(i)];
        m_n += o.m_n;
        m_max = std::max(m_max, o.m_max);
    }
    void clear() { *this = Histogram(); }
    std::uint64_t count() const { return m_n; }
    double max() const { return m_max; }
    double percentile(double p) const
    {
        if (m_n == 0)
            return 0;
        const std::uint64_t rank = std::uint64_t(p * double(m_n - 1)) + 1;
        std::uint64_t seen = 0;
        for (int i = 0; i < kBuckets; ++i) {
            seen += m_counts[size_t(i)];
            if (seen >= rank)
                return std::min(m_max, kLow * std::pow(kHigh / kLow, (i + 1.0) / kBuckets));
        }
        return m_max;
    }

private:
    static constexpr int kBuckets = 2000;
    static constexpr double kLow = 1e-3, kHigh = 1e5; // ms
    std::array<std::uint64_t, kBuckets> m_counts{};
    std::uint64_t m_n = 0;
    double m_max = 0;
};

struct Sample
{
    double minute;
    long rssKb;
    int fds;
    long threads;
};

} // namespace

int main(int argc, char **argv)
{
    double minutes = 30;
    double speed = 48;
    double every = 5;
    int clients = 50;
    int pages = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--speed" && more)
            speed = std::atof(argv[++i]);
        else if (a == "--every" && more)
            every = std::atof(argv[++i]);
        else if (a == "--clients" && more)
            clients = std::atoi(argv[++i]);
        else if (a == "--pages" && more)
            pages = std::atoi(argv[++i]);
        else
            minutes = std::atof(argv[i]);
    }
    speed = std::max(speed, 1.0);

    // The clients' process, made before any thread exists here.
    int toClients[2], fromClients[2];
    if (::pipe2(toClients, O_CLOEXEC) != 0 || ::pipe2(fromClients, O_CLOEXEC) != 0)
        return 1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toClients[1]);
        ::close(fromClients[0]);
        _exit(runClients(toClients[0], fromClients[1], clients, pages));
    }
    ::close(toClients[0]);
    ::close(fromClients[1]);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QDir().mkdir(QStringLiteral("Transponders"));
    QFile::copy(QStringLiteral(ORVANTA_SOURCE_DIR "/demo/Transponders/OrvantaDemo13E.ini"),
                QStringLiteral("Transponders/OrvantaDemo13E.ini"));
    platform::setLibrarySearchDirs({QStringLiteral(ORVANTA_BINARY_DIR)});
    platform::RecordingDialogs dialogs;
    // The receiver's settle waits at the program's speed too.
    platform::setWaitFunction([speed](int ms) {
        std::this_thread::sleep_for(std::chrono::microseconds(qint64(ms * 1000.0 / speed)));
    });
    // A port of our own for every lock: the phones keep it across Stop and lock.
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::Any, 0);
        port = probe.serverPort();
    }
    monitor::setPagePortForTesting(port);
    std::atomic<long> clips{0};
    monitor::SoundClip::setStartObserver([&](const QString &) { ++clips; });
    createForms();
    if (!DeviceLibrary) {
        std::fprintf(stderr, "simulated receiver not found in %s\n", ORVANTA_BINARY_DIR);
        return 1;
    }
    // The simulated receiver's call journal is for tests; it would grow to its cap here.
    if (auto journaling =
            reinterpret_cast<void (*)(int)>(dlsym(DeviceLibrary, "Sim_SetJournaling")))
        journaling(0);

    const int meterMs = std::max(1, int(std::lround(800 / speed)));
    const int logMs = std::max(1, int(std::lround(10000 / speed)));
    Form1->LMDHiTimer1->setInterval(meterMs);
    Form1->LMDHiTimer2->setInterval(logMs);
    // Each tick the timers deliver, timed and counted.
    // The bench's own steps (phase changes, reports) wait until no tick runs,
    // so that a Stop never lands at a tick's message point and every counted
    // log tick is owed its line.
    Histogram tickMs, tickMsAll;
    long meterTicks = 0, logTicks = 0;
    bool inTick = false;
    QObject::disconnect(Form1->LMDHiTimer1, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(Form1->LMDHiTimer1, &QTimer::timeout, [&] {
        QElapsedTimer t;
        t.start();
        inTick = true;
        Form1->LMDHiTimer1Timer();
        inTick = false;
        tickMs.add(double(t.nsecsElapsed()) / 1e6);
        ++meterTicks;
    });
    QObject::disconnect(Form1->LMDHiTimer2, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(Form1->LMDHiTimer2, &QTimer::timeout, [&] {
        inTick = true;
        Form1->LMDHiTimer2Timer();
        inTick = false;
        ++logTicks;
    });

    Form1->Edit1->setText(QStringLiteral("10815"));
    Form1->Edit2->setText(QStringLiteral("27500"));
    Form1->ComboBox1->setCurrentIndex(1);
    Form1->ComboBox6->setCurrentIndex(3); // DVB-S 5/6
    Form1->CheckBox5->setChecked(true);   // the page server
    Form1->CheckBox3->setChecked(true);   // sounds

    // The phases, in program time: an hour of meter, ten minutes of log.
    const double meterPhaseMs = 3600e3 / speed;
    const double logPhaseMs = 600e3 / speed;
    std::vector<std::pair<double, double>> stopWindows; // Stop to lock, monotonic ms
    int locks = 0, logRuns = 0;
    bool inLog = false;
    double phaseStart = monotonicMs();
    double meterPhasesMs = 0, logPhasesMs = 0; // ended phases
    const auto lock = [&] {
        Form1->SpeedButton1Click();
        ++locks;
        inLog = false;
        phaseStart = monotonicMs();
    };
    lock();
    if (Form1->IdHTTPServer1->port() != port) {
        std::fprintf(stderr, "page server did not start on %u: %s\n", port,
                     qPrintable(dialogs.errors.join(QLatin1Char(' '))));
        return 1;
    }
    if (::write(toClients[1], &port, sizeof port) != sizeof port)
        return 1;

    QTimer phases;
    phases.setInterval(20);
    QObject::connect(&phases, &QTimer::timeout, [&] {
        const double now = monotonicMs();
        if (inTick)
            return;
        if (!inLog && now - phaseStart >= meterPhaseMs) {
            meterPhasesMs += now - phaseStart;
            Form1->SpeedButton6Click(); // the meter freezes, the server stays
            ++logRuns;
            inLog = true;
            phaseStart = now;
        } else if (inLog && now - phaseStart >= logPhaseMs) {
            logPhasesMs += now - phaseStart;
            const double from = monotonicMs();
            Form1->SpeedButton2Click();
            lock();
            stopWindows.emplace_back(from, monotonicMs());
        }
    });
    phases.start();

    // The clients' reports, gathered by a thread of the bench: answers into
    // the latency histogram, the rare failures kept for the report to judge.
    std::mutex recordsMutex;
    Histogram latency, latencyAll;
    std::vector<Record> failures;
    std::thread reader([&] {
        Record r;
        while (::read(fromClients[0], &r, sizeof r) == sizeof r) {
            std::lock_guard g(recordsMutex);
            if (r.result == Ok)
                latency.add(r.endMs - r.startMs);
            else
                failures.push_back(r);
        }
    });

    // The log saved through its window, checked line by line. Its lines are
    // the run headers (three lines per log start) and one line per log tick.
    const QString logPath = dir.filePath(QStringLiteral("soak-log.txt"));
    static const QRegularExpression logLinePattern(QStringLiteral(
        "^\\S.* \\d{1,2}:\\d\\d:\\d\\d Уровень сигнала -?\\d+ Качество сигнала -?\\d+$"));
    struct LogCheck
    {
        qint64 bytes = 0;
        long lines = 0, measurements = 0, broken = 0;
        long expected = 0;
    };
    const auto checkLog = [&] {
        LogCheck c;
        c.expected = logTicks;
        dialogs.answers << logPath;
        Form7->SpeedButton1Click();
        QFile f(logPath);
        if (!f.open(QIODevice::ReadOnly))
            return c;
        const QByteArray bytes = f.readAll();
        c.bytes = bytes.size();
        QList<QByteArray> lines = bytes.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        else
            ++c.broken; // the last line without its end
        const QStringList headers = {QStringLiteral("Частота "), QStringLiteral("Скорость "),
                                     QStringLiteral("Поляризация ")};
        for (const QByteArray &raw : lines) {
            ++c.lines;
            if (!raw.endsWith('\r')) {
                ++c.broken;
                continue;
            }
            const QString text = platform::fromCp1251(raw.chopped(1));
            if (logLinePattern.match(text).hasMatch())
                ++c.measurements;
            else if (std::none_of(headers.begin(), headers.end(),
                                  [&](const QString &h) { return text.startsWith(h); }))
                ++c.broken;
        }
        return c;
    };

    const double start = monotonicMs();
    // Samples of the process every 30 s, for the trend; printed every few minutes.
    std::vector<Sample> samples;
    samples.reserve(size_t(minutes * 2) + 8);
    const auto sample = [&] {
        samples.push_back(Sample{(monotonicMs() - start) / 60e3, statusField("VmRSS"),
                                 openDescriptors(), statusField("Threads")});
        return samples.back();
    };
    QTimer sampler;
    sampler.setInterval(30000);
    QObject::connect(&sampler, &QTimer::timeout, sample);
    sampler.start();
    long failedAll = 0, cutByStop = 0, refusedOutside = 0;
    std::uint64_t answered = 0;
    LogCheck lastLog;
    std::function<void(bool)> report = [&](bool final) {
        if (inTick) {
            QTimer::singleShot(5, &app, [&, final] { report(final); });
            return;
        }
        const Sample s = sample();
        const double minute = s.minute;
        const Histogram ticks = tickMs;
        tickMsAll.merge(tickMs);
        tickMs.clear();
        Histogram requests;
        long failed = 0;
        {
            std::lock_guard g(recordsMutex);
            requests = latency;
            latencyAll.merge(latency);
            latency.clear();
            answered += requests.count();
            for (const Record &r : failures) {
                const bool inStop =
                    std::any_of(stopWindows.begin(), stopWindows.end(), [&](const auto &w) {
                        return r.endMs >= w.first - 1 && r.startMs <= w.second + 1;
                    });
                // Stop closes the server and its connections: a request it
                // refused or cut is the user's doing.
                if (inStop)
                    ++cutByStop;
                else if (r.result == Refused)
                    ++refusedOutside, ++failed;
                else
                    ++failed;
            }
            failures.clear();
        }
        failedAll += failed;
        lastLog = checkLog();
        // Program time as the ticks count it: 800 ms a meter tick, 10 s a log tick.
        const double tickHours = (meterTicks * 0.8 + logTicks * 10.0) / 3600;
        std::printf("%6.1f min  %5.1f h of ticks  rss %6ld kB  fds %3d  threads %2ld  "
                    "tick p50 %.2f p99 %.2f ms (%llu)  request p99 %.2f ms (%llu ok, %ld failed)  "
                    "log %lld B, %ld lines: %ld/%ld measurements, %ld broken\n",
                    minute, tickHours, s.rssKb, s.fds, s.threads, ticks.percentile(0.5),
                    ticks.percentile(0.99), static_cast<unsigned long long>(ticks.count()),
                    requests.percentile(0.99), static_cast<unsigned long long>(requests.count()),
                    failed, static_cast<long long>(lastLog.bytes), lastLog.lines,
                    lastLog.measurements, lastLog.expected, lastLog.broken);
        std::fflush(stdout);
        if (final)
            app.quit();
    };

    std::printf("soak: %g min at %gx (meter every %d ms, log every %d ms), %d clients on "
                "/live.json and %d on /live every 800 ms, port %u, audio outputs %lld\n",
                minutes, speed, meterMs, logMs, clients, pages, port,
                static_cast<long long>(QMediaDevices::audioOutputs().size()));
    report(false);
    QTimer reports;
    reports.setInterval(int(every * 60e3));
    QObject::connect(&reports, &QTimer::timeout, [&] { report(false); });
    reports.start();
    QTimer::singleShot(int(minutes * 60e3), &app, [&] {
        reports.stop();
        sampler.stop();
        report(true);
    });
    app.exec();

    phases.stop();
    Form1->SpeedButton2Click();
    ::close(toClients[1]);
    reader.join();
    ::waitpid(child, nullptr, 0);

    // After the warm-up (the first sixth of the run, at most 5 minutes):
    // memory by the least-squares line through every sample, over the time
    // after the warm-up; descriptors and threads as the least of the last
    // third against the least of the first third (Qt's pooled threads, each
    // with a descriptor, come at a lock and go 30 s later).
    const double warmUp = std::min(5.0, minutes / 6);
    std::vector<Sample> after;
    for (const Sample &s : samples)
        if (s.minute >= warmUp)
            after.push_back(s);
    double rssGrowth = 0, fdGrowth = 0, threadGrowth = 0;
    if (after.size() >= 3) {
        double mt = 0, mr = 0;
        for (const Sample &s : after)
            mt += s.minute / double(after.size()), mr += double(s.rssKb) / double(after.size());
        double num = 0, den = 0;
        for (const Sample &s : after)
            num += (s.minute - mt) * (double(s.rssKb) - mr),
                den += (s.minute - mt) * (s.minute - mt);
        rssGrowth = den > 0 ? num / den * (after.back().minute - after.front().minute) : 0;
        const size_t third = after.size() / 3;
        const auto least = [&](size_t from, size_t to, auto field) {
            double m = 1e18;
            for (size_t i = from; i < to; ++i)
                m = std::min(m, double(field(after[i])));
            return m;
        };
        const auto fds = [](const Sample &s) { return s.fds; };
        const auto threads = [](const Sample &s) { return s.threads; };
        fdGrowth = least(after.size() - third, after.size(), fds) - least(0, third, fds);
        threadGrowth =
            least(after.size() - third, after.size(), threads) - least(0, third, threads);
    }
    // Noise: allocator slack, and the log window's list, which keeps every
    // line by design (about half a kilobyte each).
    const double rssNoiseKb = 1024 + double(lastLog.measurements) * 0.5;
    const bool memoryOk = rssGrowth <= rssNoiseKb;
    const bool fdsOk = fdGrowth <= 0;
    const bool threadsOk = threadGrowth <= 0;
    const bool requestsOk = failedAll == 0 && answered > 0;
    const bool logOk = lastLog.broken == 0 && lastLog.measurements == lastLog.expected &&
                       lastLog.lines == lastLog.measurements + 3L * logRuns;
    (inLog ? logPhasesMs : meterPhasesMs) += monotonicMs() - phaseStart;
    const double programHours = (meterTicks * 0.8 + logTicks * 10.0) / 3600;
    std::printf("\n%.1f h of program time: %ld meter ticks (%.0f by the clock), %d locks, %d log "
                "runs, %ld log ticks (%.0f by the clock), %ld sounds started\n",
                programHours, meterTicks, meterPhasesMs / meterMs, locks, logRuns, logTicks,
                logPhasesMs / logMs, clips.load());
    std::printf("tick p50 %.2f ms p99 %.2f ms over the run; request p50 %.2f ms p99 %.2f ms "
                "max %.2f ms\n",
                tickMsAll.percentile(0.5), tickMsAll.percentile(0.99), latencyAll.percentile(0.5),
                latencyAll.percentile(0.99), latencyAll.max());
    std::printf("after %.1f min of warm-up: rss %ld to %ld kB, trend %+.0f kB (allowed %.0f), "
                "fds %+.0f, threads %+.0f; %zu samples\n",
                warmUp, after.empty() ? 0L : after.front().rssKb,
                after.empty() ? 0L : after.back().rssKb, rssGrowth, rssNoiseKb, fdGrowth,
                threadGrowth, after.size());
    std::printf("requests: %llu answered, %ld failed (%ld of them refused), %ld refused or cut "
                "by a Stop before the next lock\n",
                static_cast<unsigned long long>(answered), failedAll, refusedOutside, cutByStop);
    std::printf("log: %ld lines in %lld bytes, %ld measurements of %ld log ticks, %d run "
                "headers, %ld broken\n",
                lastLog.lines, static_cast<long long>(lastLog.bytes), lastLog.measurements,
                lastLog.expected, logRuns, lastLog.broken);
    const bool ok = memoryOk && fdsOk && threadsOk && requestsOk && logOk;
    std::printf("verdict: %s (memory %s, descriptors %s, threads %s, requests %s, log %s)\n",
                ok ? "PASS" : "FAIL", memoryOk ? "ok" : "GROWS", fdsOk ? "ok" : "GROW",
                threadsOk ? "ok" : "GROW", requestsOk ? "ok" : "FAILED",
                logOk ? "ok" : "LINES MISSING OR BROKEN");
    destroyForms();
    monitor::setPagePortForTesting(std::nullopt);
    return ok ? 0 : 2;
}
