// orvanta-cli against the desktop program: start to the first reading and
// resident memory, and the cost of one meter tick.
//
//   desktop  this binary re-executed with --desktop: what the program's main()
//            does (QApplication offscreen, createForms with the demo lists and
//            the simulated receiver, main window shown), timed from fork to
//            "event loop idle", its VmRSS read then;
//   cli      build/orvanta-cli meter --demo on a demo line, --format text,
//            timed from fork to its first line on a pipe, its VmRSS read then.
//            ORVANTA_CLI_TIME_DIVISOR takes the 800 ms before the first tick
//            out, so the figure is the start-up's own cost (the meter's first
//            line then comes 800 ms later, as the window's first tick does).
// The two run in turn, and the ratio is taken run by run.
//   tick     the same command left running without waits for N lines: wall
//            time per line, with the lock and receiver calls of every tick;
//   screen   the terminal display drawn for 100 x 30 in this process.
#include "app/globals.h"
#include "cli/display.h"
#include "platform/translation.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

void createForms();
void destroyForms();
class TForm1;

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

long rssKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

std::string selfPath()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Starts `args` in `cwd` with its stdout on `outFd` (when >= 0).
pid_t spawn(const std::vector<std::string> &args, const char *cwd, int outFd, int closeFd)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(cwd) != 0)
            ::_exit(127);
        if (outFd >= 0)
            ::dup2(outFd, STDOUT_FILENO);
        if (closeFd >= 0)
            ::close(closeFd);
        // Notes on stderr would only interleave with the figures.
        if (const int null = ::open("/dev/null", O_WRONLY); null >= 0)
            ::dup2(null, STDERR_FILENO);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("ORVANTA_CLI_TIME_DIVISOR", "1000000", 1);
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

struct Sample
{
    double ms = -1;
    long rss = -1;
};

// Fork to the first line (or byte) on the pipe; memory then; then SIGTERM.
Sample timeToFirst(const std::vector<std::string> &args, bool line, int lines = 1,
                   double *perLineMs = nullptr)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const auto t0 = Clock::now();
    const pid_t pid = spawn(args, ORVANTA_SOURCE_DIR "/demo", fds[1], fds[0]);
    ::close(fds[1]);
    Sample s;
    int seen = 0;
    char c = 0;
    Clock::time_point first;
    while (::read(fds[0], &c, 1) == 1) {
        if (line && c != '\n')
            continue;
        if (++seen == 1) {
            s.ms = msSince(t0);
            s.rss = rssKb(pid);
            first = Clock::now();
        }
        if (seen >= lines)
            break;
    }
    if (perLineMs && seen > 1)
        *perLineMs = msSince(first) / (seen - 1);
    ::kill(pid, SIGTERM);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return s;
}

int desktop(int readyFd)
{
    int argc = 1;
    char name[] = "orvanta";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    const auto russian = platform::installQtRussian();
    createForms();
    reinterpret_cast<QWidget *>(Form1)->show();
    QTimer::singleShot(0, [&] {
        if (::write(readyFd, "r", 1) < 0)
            std::perror("write");
    });
    return QApplication::exec(); // until SIGTERM
}

} // namespace

int main(int argc, char **argv)
{
    // The child's stdout is the parent's pipe: the ready byte goes there.
    if (argc == 2 && std::strcmp(argv[1], "--desktop") == 0)
        return desktop(STDOUT_FILENO);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::string cli = ORVANTA_BINARY_DIR "/orvanta-cli";
    const std::vector<std::string> meter{
        cli,      "meter", "--demo",   "--workdir", ".", "--sat", "Orvanta Demo 13E",
        "--line", "1",     "--format", "text"};
    std::vector<double> cliMs, deskMs, ratios, cliRss, deskRss, rssRatios;
    for (int i = 0; i < runs; ++i) {
        const Sample c = timeToFirst(meter, true);
        const Sample d = timeToFirst({selfPath(), "--desktop"}, false);
        if (c.ms < 0 || d.ms < 0)
            continue;
        cliMs.push_back(c.ms);
        deskMs.push_back(d.ms);
        ratios.push_back(c.ms / d.ms);
        cliRss.push_back(double(c.rss));
        deskRss.push_back(double(d.rss));
        rssRatios.push_back(double(c.rss) / double(d.rss));
    }
    std::printf("runs in turn:                       %zu\n", ratios.size());
    std::printf("desktop start-up to idle window:    %8.1f ms  VmRSS %6.0f kB\n", median(deskMs),
                median(deskRss));
    std::printf("orvanta-cli meter to first line:    %8.1f ms  VmRSS %6.0f kB\n", median(cliMs),
                median(cliRss));
    std::printf("ratio time cli / desktop:           %8.2f  (min %.2f, max %.2f)\n", median(ratios),
                *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    std::printf("ratio memory cli / desktop:         %8.2f  (min %.2f, max %.2f)\n",
                median(rssRatios), *std::min_element(rssRatios.begin(), rssRatios.end()),
                *std::max_element(rssRatios.begin(), rssRatios.end()));

    for (const char *format : {"text", "json"}) {
        std::vector<std::string> args = meter;
        args.back() = format;
        std::vector<double> perLine;
        for (int i = 0; i < 3; ++i) {
            double ms = 0;
            timeToFirst(args, true, 2001, &ms);
            perLine.push_back(ms);
        }
        std::printf(
            "meter tick, --format %-4s:           %8.1f us per line (2000 ticks, no waits)\n",
            format, median(perLine) * 1000);
    }

    cli::MeterView view;
    view.quality = 87;
    view.level = 93;
    view.locked = true;
    view.transponder = QStringLiteral("Orvanta Demo 13E #1 10719,V,27500,56,DVB-S");
    view.figures = QStringLiteral("LOCK   C/N 12.1 dB   −45.0 dBm   13 V   LOF 9750");
    view.footer = QStringLiteral("Ctrl-C: конец");
    constexpr int kDraws = 2000;
    const auto t0 = Clock::now();
    qsizetype bytes = 0;
    for (int i = 0; i < kDraws; ++i) {
        view.quality = i % 100;
        bytes += cli::renderScreen(view, 100, 30, cli::ColourDepth::Palette256).size();
    }
    std::printf("terminal screen 100x30:             %8.1f us per draw (%lld bytes)\n",
                msSince(t0) * 1000 / kDraws, static_cast<long long>(bytes / kDraws));
    return 0;
}
