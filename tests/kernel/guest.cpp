// The guest side of `make test-kernel`: runs inside a QEMU guest whose kernel
// has the virtual DVB driver vidtv loaded, with the receiver library for real
// frontends loaded through the program's own loader. The guest's init asks
// "list" for the scenarios (name, how vidtv comes, vidtv's sky as module
// parameters) and runs each in a fresh process ("run NAME"): the library keeps
// its one receiver for the life of a process, as in the program.
//
// Every scenario prints one line, "KT PASS name: figures" or
// "KT FAIL name: what went wrong; figures", and the library's own log lines
// (ORVANTA_DVB_DEBUG=1) prefixed with "  log:".
//
// The guest's init serves requests that need the kernel side (loading vidtv,
// unbinding and binding its bridge) through files in /dev/shm/kt.
#include "app/form1.h"
#include "app/form3.h"
#include "app/form5.h"
#include "app/globals.h"
#include "devices/include/orvanta_fec_codes.h"
#include "devices/include/orvanta_receiver_ext.h"
#include "monitor/pageserver.h"
#include "platform/library.h"
#include "tests/support/fixture.h"
#include "tests/support/http.h"
#include "widgets/graphiclabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <grp.h>
#include <linux/dvb/frontend.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fec = orvanta::fec;
using Clock = std::chrono::steady_clock;

constexpr const char *kFrontend = "/dev/dvb/adapter0/frontend0";
constexpr const char *kRequests = "/dev/shm/kt";
constexpr int kSymbolRate = 27500;
constexpr int kVertical = 0;
constexpr int kHorizontal = 1;
constexpr int kLowLof = 9750;
constexpr int kHighLof = 10600;
// The library's wait for a lock on a frontend it has no figures for, at
// 27 500 kS/s: 300 ms plus six million symbols.
constexpr int kGenericWaitMs = 300 + 6'000'000 / kSymbolRate;
// A query must come back at once, whatever the receiver is doing: well below
// any call that waits for the frontend, with room for a loaded host.
constexpr double kQueryAtOnceMs = 100.0;

// The texts the library gives the program when something is wrong.
const std::string kNotFoundText = "Спутниковый приёмник не найден.";
const std::string kNoPermissionText =
    "Нет доступа к приёмнику (/dev/dvb/adapter0/frontend0). Добавьте пользователя в группу "
    "video и войдите в систему заново.";
const std::string kBusyText = "Приёмник (/dev/dvb/adapter0/frontend0) занят другой программой.";
const std::string kUnpluggedText = "Приёмник отключён.";

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string fixed1(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// What one scenario saw and what went wrong, printed as one line.
class Report
{
public:
    void figure(const std::string &text) { m_figures.push_back(text); }
    bool check(bool condition, const std::string &what)
    {
        if (!condition)
            m_failures.push_back(what);
        return condition;
    }
    bool failed() const { return !m_failures.empty(); }
    std::string line(const std::string &name) const
    {
        std::string text = (failed() ? "KT FAIL " : "KT PASS ") + name + ":";
        for (const std::string &f : m_failures)
            text += " [" + f + "]";
        if (failed())
            text += ";";
        for (const std::string &f : m_figures)
            text += " " + f;
        return text;
    }

private:
    std::vector<std::string> m_figures;
    std::vector<std::string> m_failures;
};

// The library, loaded as the program loads it.
struct Library
{
    using Init = int (*)();
    using Release = void (*)();
    using SetFec = int (*)(unsigned char);
    using Tune = int (*)(int, int *, int, int);
    using Query = int (*)(int *, int *, int *);
    using QueryEx = int (*)(OrvantaSignalEx *);
    using StatusText = const char *(*)();
    using SetPort = int (*)(int);

    bool load()
    {
        platform::setLibrarySearchDirs({QStringLiteral(ORVANTA_BINARY_DIR "/linuxdvb")});
        handle = platform::loadLibrary(QStringLiteral("DWUSBAPI.dll"));
        if (!handle)
            return false;
        init = reinterpret_cast<Init>(platform::findExport(handle, "DW_InitDevCtl"));
        release = reinterpret_cast<Release>(platform::findExport(handle, "DW_ReleaseDevCtl"));
        setFec = reinterpret_cast<SetFec>(platform::findExport(handle, "DW_SetSatPatRate"));
        tune = reinterpret_cast<Tune>(platform::findExport(handle, "DW_TuneSatChannel"));
        query = reinterpret_cast<Query>(platform::findExport(handle, "DW_QuerySignal"));
        queryEx = reinterpret_cast<QueryEx>(platform::findExport(handle, "DW_QuerySignalEx"));
        statusText = reinterpret_cast<StatusText>(platform::findExport(handle, "DW_GetStatusText"));
        setPort = reinterpret_cast<SetPort>(platform::findExport(handle, "DW_SetDiSEqCSwitchPort"));
        return init && release && setFec && tune && query && queryEx && statusText && setPort;
    }

    void *handle = nullptr;
    Init init = nullptr;
    Release release = nullptr;
    SetFec setFec = nullptr;
    Tune tune = nullptr;
    Query query = nullptr;
    QueryEx queryEx = nullptr;
    StatusText statusText = nullptr;
    SetPort setPort = nullptr;
};

struct Reading
{
    int quality = 0;
    int level = 0;
    OrvantaSignalEx ex{};
    double queryMs = 0; // how long both queries took together

    bool locked() const
    {
        return (ex.valid & ORVANTA_VALID_LOCK_FLAGS) && (ex.lockFlags & ORVANTA_LOCK_LOCK);
    }
    bool hasCn() const { return ex.valid & ORVANTA_VALID_CN; }
    std::string text() const
    {
        std::string t = "Q " + std::to_string(quality) + " L " + std::to_string(level);
        if (hasCn())
            t += " C/N " + fixed1(ex.cnDeciDb / 10.0) + " dB";
        if (ex.valid & ORVANTA_VALID_LEVEL_DBM)
            t += " " + fixed1(ex.levelDeciDbm / 10.0) + " dBm";
        if (ex.valid & ORVANTA_VALID_LOCK_FLAGS)
            t += locked() ? " locked" : " no lock";
        return t;
    }
};

Reading readFigures(const Library &lib)
{
    Reading r;
    r.ex.size = sizeof r.ex;
    const auto start = Clock::now();
    lib.query(&r.quality, &r.level, nullptr);
    lib.queryEx(&r.ex);
    r.queryMs = msSince(start);
    return r;
}

// The library writes its log to standard error: it goes to a file, so that a
// scenario can look for lines in it, and is echoed when the scenario ends.
class LogCapture
{
public:
    LogCapture()
    {
        m_path = std::string(kRequests) + "/library-" + std::to_string(getpid()) + ".log";
        std::fflush(stderr);
        m_saved = dup(2);
        const int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
        }
    }
    ~LogCapture() { restore(); }
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }
    std::string text() const
    {
        std::fflush(stderr);
        std::ifstream in(m_path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool contains(const std::string &piece) const
    {
        return text().find(piece) != std::string::npos;
    }

private:
    std::string m_path;
    int m_saved = -1;
};

// Asks the guest's init for something on the kernel side and returns its
// answer; empty when none came.
std::string requestKernel(const std::string &action)
{
    const std::string dir = kRequests;
    std::remove((dir + "/result").c_str());
    {
        std::ofstream out(dir + "/request.tmp");
        out << action << "\n";
    }
    std::rename((dir + "/request.tmp").c_str(), (dir + "/request").c_str());
    for (int i = 0; i < 600; ++i) {
        std::ifstream in(dir + "/result");
        if (in) {
            std::stringstream s;
            s << in.rdbuf();
            std::string text = s.str();
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            // One line for the report.
            std::replace(text.begin(), text.end(), '\n', '/');
            return text;
        }
        sleepMs(50);
    }
    return {};
}

bool succeeded(const std::string &answer)
{
    return answer.size() >= 4 && answer.compare(answer.size() - 4, 4, "rc=0") == 0;
}

bool frontendPresent()
{
    struct stat st;
    return stat(kFrontend, &st) == 0;
}

// Tunes and reads the figures the tune leaves, then those of the library's
// thread once it has read the driver's statistics.
struct TuneOutcome
{
    int issued = 0;
    double tuneMs = 0;
    Reading atOnce;
    Reading settled;
};

TuneOutcome tuneAndRead(const Library &lib, int frequencyMHz, int polarization, int lofMHz,
                        unsigned code, int symbolRateKs = kSymbolRate)
{
    TuneOutcome o;
    lib.setFec(static_cast<unsigned char>(code));
    int frequency = frequencyMHz;
    const auto start = Clock::now();
    o.issued = lib.tune(symbolRateKs, &frequency, polarization, lofMHz);
    o.tuneMs = msSince(start);
    o.atOnce = readFigures(lib);
    // The thread reads 150 ms after a tune and every 500 ms from then on.
    sleepMs(800);
    o.settled = readFigures(lib);
    return o;
}

// --- The scenarios ---------------------------------------------------------

struct LockCase
{
    int frequencyMHz;
    int polarization;
    int lofMHz;
    unsigned code;
    // vidtv's C/N for the setting asked, in 0.1 dB, before its random
    // lowering of at most 2 %; 0: no carrier there.
    int cnDeciDb;
};

// vidtv's sky for the lock scenarios: a low-band carrier, a high-band one and
// one at the top of the frontend's range (IF 2150 MHz with LOF 10600).
constexpr const char *kSky = "vidtv_valid_dvb_s_freqs=11362000,12188000,12750000,9801000";

void checkFigures(Report &report, const Reading &r, int cnDeciDb)
{
    report.check(r.locked(), "locked");
    report.check(r.hasCn(), "C/N in dB given");
    if (!r.hasCn())
        return;
    // vidtv lowers its C/N by up to 2 % at random at every read.
    const int lowest = cnDeciDb - (cnDeciDb + 49) / 50 - 1;
    report.check(r.ex.cnDeciDb >= lowest && r.ex.cnDeciDb <= cnDeciDb,
                 "C/N " + std::to_string(r.ex.cnDeciDb) + " in " + std::to_string(lowest) + ".." +
                     std::to_string(cnDeciDb) + " (0.1 dB)");
    // Five quality points per dB, at most 100.
    const int q = std::min(100, static_cast<int>(std::lround(r.ex.cnDeciDb / 2.0)));
    report.check(std::abs(r.quality - q) <= 1,
                 "Q " + std::to_string(r.quality) + " near " + std::to_string(q));
    // vidtv gives its strength as C/N - 68 dB, in dBm; L is 100 + dBm.
    if (report.check(r.ex.valid & ORVANTA_VALID_LEVEL_DBM, "level in dBm given")) {
        const int dbm = cnDeciDb - 680;
        report.check(r.ex.levelDeciDbm <= dbm && r.ex.levelDeciDbm >= dbm - cnDeciDb / 50 - 1,
                     "level " + std::to_string(r.ex.levelDeciDbm) + " near " + std::to_string(dbm) +
                         " (0.1 dBm)");
        report.check(std::abs(r.level - (100 + r.ex.levelDeciDbm / 10)) <= 1,
                     "L " + std::to_string(r.level) + " is 100 + dBm");
    }
}

bool runLock(const Library &lib, Report &report, const LogCapture &log, const LockCase &c)
{
    if (!report.check(lib.init() == 1, "DW_InitDevCtl"))
        return false;
    const TuneOutcome o = tuneAndRead(lib, c.frequencyMHz, c.polarization, c.lofMHz, c.code);
    report.figure("tune " + fixed1(o.tuneMs) + " ms");
    report.figure("at once: " + o.atOnce.text() + ";");
    report.figure("settled: " + o.settled.text());
    report.check(o.issued == 1, "DW_TuneSatChannel returns 1");
    if (c.cnDeciDb > 0) {
        report.check(o.atOnce.locked() && o.atOnce.quality >= 1, "the tune leaves a lock");
        // The generic wait is the bound for a carrier that is there at once.
        report.check(o.tuneMs < 2.0 * kGenericWaitMs, "locked within twice the library's wait (" +
                                                          std::to_string(2 * kGenericWaitMs) +
                                                          " ms)");
        checkFigures(report, o.settled, c.cnDeciDb);
        report.check(log.contains("read back: "), "read-back logged");
    } else {
        report.check(!o.settled.locked() && o.settled.quality == 0 && !o.atOnce.locked() &&
                         o.atOnce.quality == 0,
                     "no lock, quality 0");
        // Nothing answers, so every try takes the library's whole wait: FEC
        // auto tries DVB-S and then DVB-S2.
        const int tries = c.code == fec::Auto ? 2 : 1;
        report.check(o.tuneMs >= tries * kGenericWaitMs - 10,
                     "an empty point takes the whole wait (" +
                         std::to_string(tries * kGenericWaitMs) + " ms)");
        report.check(log.contains("no lock after"), "no lock logged");
    }
    lib.release();
    return !report.failed();
}

// The limits: vidtv lists DVB-T first, so FE_GET_INFO gives Hz until a
// satellite system is selected. The library's range must be the frontend's
// in kHz: both ends lock, one MHz beyond either is refused without a tune.
bool runLimits(const Library &lib, Report &report, const LogCapture &log)
{
    // What the kernel says before anyone selects a satellite system.
    const int fd = open(kFrontend, O_RDONLY | O_NONBLOCK);
    if (report.check(fd >= 0, "read-only open")) {
        dvb_frontend_info info{};
        if (report.check(ioctl(fd, FE_GET_INFO, &info) == 0, "FE_GET_INFO")) {
            report.figure("limits before: " + std::to_string(info.frequency_min) + ".." +
                          std::to_string(info.frequency_max));
            report.check(info.frequency_max == 2'150'000'000u, "Hz before DVB-S is chosen");
        }
        close(fd);
    }
    if (!report.check(lib.init() == 1, "DW_InitDevCtl"))
        return false;
    const int fd2 = open(kFrontend, O_RDONLY | O_NONBLOCK);
    if (report.check(fd2 >= 0, "read-only open")) {
        dvb_frontend_info info{};
        if (report.check(ioctl(fd2, FE_GET_INFO, &info) == 0, "FE_GET_INFO")) {
            report.figure("after: " + std::to_string(info.frequency_min) + ".." +
                          std::to_string(info.frequency_max) + " kHz;");
            report.check(info.frequency_max == 2'150'000u, "kHz once DVB-S is chosen");
        }
        close(fd2);
    }
    report.check(log.contains("IF 51000..2150000 kHz"), "the library's range in kHz");
    struct Edge
    {
        const char *name;
        int frequencyMHz;
        int lofMHz;
        bool inside;
    };
    const Edge edges[] = {
        {"top", 12750, kHighLof, true},
        {"above top", 12751, kHighLof, false},
        {"bottom", 9801, kLowLof, true},
        {"below bottom", 9800, kLowLof, false},
    };
    for (const Edge &e : edges) {
        const TuneOutcome o = tuneAndRead(lib, e.frequencyMHz, kVertical, e.lofMHz, fec::Auto);
        report.figure(std::string(e.name) + " " + std::to_string(e.frequencyMHz) + ": tune " +
                      fixed1(o.tuneMs) + " ms, " + o.settled.text() + ";");
        if (e.inside) {
            report.check(o.issued == 1 && o.settled.locked() && o.settled.quality > 0,
                         std::string(e.name) + " edge locks");
        } else {
            report.check(o.issued == 0 && o.tuneMs < 50 && o.settled.quality == 0 &&
                             o.settled.level == 0,
                         std::string(e.name) + ": refused at once, 0 and 0");
        }
    }
    report.check(log.contains("outside the frontend's range"), "refusal logged");
    lib.release();
    return !report.failed();
}

// Another process holds the frontend read-write.
bool runBusy(const Library &lib, Report &report)
{
    int ready[2], hold[2];
    if (!report.check(pipe(ready) == 0 && pipe(hold) == 0, "pipes"))
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(hold[1]);
        const int fd = open(kFrontend, O_RDWR | O_NONBLOCK);
        const char c = fd >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        char x;
        (void)!read(hold[0], &x, 1); // until the parent closes its end
        _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    char c = 'n';
    (void)!read(ready[0], &c, 1);
    report.check(c == 'y', "the other process holds the frontend");
    const int initialized = lib.init();
    const std::string text = lib.statusText();
    report.figure("init " + std::to_string(initialized) + ", text \"" + text + "\";");
    report.check(text == kBusyText, "busy text");
    const TuneOutcome held = tuneAndRead(lib, 11362, kVertical, kLowLof, fec::Auto);
    report.check(held.settled.quality == 0 && held.settled.level == 0, "0 and 0 while held");
    // Released: found at the next tune (looked for at most every 2 s).
    close(hold[1]);
    waitpid(child, nullptr, 0);
    sleepMs(2100);
    const TuneOutcome after = tuneAndRead(lib, 11362, kVertical, kLowLof, fec::Auto);
    report.figure("released: tune " + fixed1(after.tuneMs) + " ms, " + after.settled.text() +
                  ", text \"" + lib.statusText() + "\"");
    report.check(after.settled.locked() && after.settled.quality > 0, "locked once released");
    report.check(std::string(lib.statusText()).empty(), "no text once released");
    lib.release();
    return !report.failed();
}

// The library run by a user who may not open the device node.
bool runPermission(const Library &lib, Report &report)
{
    struct stat st;
    report.check(stat(kFrontend, &st) == 0, "device node there");
    report.figure("node mode " + std::to_string(st.st_mode & 0777) + " uid " +
                  std::to_string(st.st_uid) + ";");
    const bool dropped = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
    if (!report.check(dropped && geteuid() == 65534, "running as nobody"))
        return false;
    report.check(access(kFrontend, R_OK) != 0, "node unreadable for nobody");
    const int initialized = lib.init();
    const std::string text = lib.statusText();
    report.figure("init " + std::to_string(initialized) + ", text \"" + text + "\"");
    report.check(text == kNoPermissionText, "permission text");
    const TuneOutcome o = tuneAndRead(lib, 11362, kVertical, kLowLof, fec::Auto);
    report.check(o.settled.quality == 0 && o.settled.level == 0, "0 and 0");
    lib.release();
    return !report.failed();
}

// Started without a receiver; vidtv loaded afterwards.
bool runHotPlug(const Library &lib, Report &report)
{
    report.check(!frontendPresent(), "no frontend at start");
    const int initialized = lib.init();
    const std::string text = lib.statusText();
    report.figure("init " + std::to_string(initialized) + ", text \"" + text + "\";");
    report.check(text == kNotFoundText, "no-receiver text");
    const TuneOutcome none = tuneAndRead(lib, 11362, kVertical, kLowLof, fec::Auto);
    report.check(none.issued == 0 && none.settled.quality == 0, "nothing to tune");
    const std::string answer = requestKernel("load");
    report.check(succeeded(answer), "vidtv loaded (" + answer + ")");
    for (int i = 0; i < 100 && !frontendPresent(); ++i)
        sleepMs(50);
    sleepMs(2100);
    const TuneOutcome found = tuneAndRead(lib, 11362, kVertical, kLowLof, fec::Auto);
    report.figure("plugged: tune " + fixed1(found.tuneMs) + " ms, " + found.settled.text());
    report.check(found.settled.locked() && found.settled.quality > 0, "locked once plugged");
    report.check(std::string(lib.statusText()).empty(), "no text once plugged");
    lib.release();
    return !report.failed();
}

// Unplugged with the frontend open: vidtv's bridge is unbound from its
// driver (what a USB disconnect does), then bound again.
bool runUnplug(const Library &lib, Report &report)
{
    if (!report.check(lib.init() == 1, "DW_InitDevCtl"))
        return false;
    const TuneOutcome before = tuneAndRead(lib, 11362, kVertical, kLowLof, fec::Auto);
    report.check(before.settled.locked(), "locked before");
    // Removing the bridge's module while the frontend is open.
    const std::string removal = requestKernel("rmmod");
    report.figure("rmmod while open: " + removal + ";");
    if (!report.check(!succeeded(removal), "the module stays while the frontend is open"))
        return false;
    const Reading still = readFigures(lib);
    report.check(still.locked() && still.quality > 0, "still locked after the refused removal");
    const std::string unbound = requestKernel("unbind");
    report.figure("unbind: " + unbound + ";");
    if (!report.check(succeeded(unbound), "bridge unbound"))
        return false;
    // The thread's next reading fails with ENODEV.
    sleepMs(1200);
    const Reading gone = readFigures(lib);
    report.figure("unplugged: " + gone.text() + ", text \"" + lib.statusText() + "\";");
    report.check(gone.quality == 0 && gone.level == 0, "0 and 0 once unplugged");
    report.check(std::string(lib.statusText()) == kUnpluggedText, "unplugged text");
    const std::string bound = requestKernel("bind");
    report.check(succeeded(bound), "bridge bound again (" + bound + ")");
    for (int i = 0; i < 100 && !frontendPresent(); ++i)
        sleepMs(50);
    sleepMs(2100);
    const TuneOutcome again = tuneAndRead(lib, 11362, kVertical, kLowLof, fec::Auto);
    if (!again.settled.locked()) {
        // The first tune after the unplug may only notice it; the next finds it.
        sleepMs(2100);
        const TuneOutcome retry = tuneAndRead(lib, 11362, kVertical, kLowLof, fec::Auto);
        report.figure("retry: " + retry.settled.text() + ";");
        report.check(retry.settled.locked(), "locked once plugged again");
    }
    report.figure("plugged again: " + again.settled.text() + ", text \"" + lib.statusText() + "\"");
    report.check(std::string(lib.statusText()).empty(), "no text once plugged again");
    lib.release();
    return !report.failed();
}

// Queries from another thread while `work` runs: the longest one.
double longestQueryDuring(const Library &lib, const std::function<void()> &work,
                          std::vector<Reading> *readings = nullptr)
{
    std::atomic<bool> done{false};
    double longest = 0;
    std::thread asker([&] {
        while (!done) {
            const Reading r = readFigures(lib);
            longest = std::max(longest, r.queryMs);
            if (readings)
                readings->push_back(r);
            sleepMs(25);
        }
    });
    work();
    done = true;
    asker.join();
    return longest;
}

// vidtv powers its tuner up inside the frontend's thread when the frontend
// is opened read-write, and every call on the frontend waits for that: the
// library's start-up takes the delay, queries meanwhile still come back at
// once, and the first tune locks.
bool runSlowStart(const Library &lib, Report &report, int delayMs)
{
    int initialized = 0;
    double initMs = 0;
    const double longest = longestQueryDuring(lib, [&] {
        const auto start = Clock::now();
        initialized = lib.init();
        initMs = msSince(start);
    });
    report.check(initialized == 1, "DW_InitDevCtl");
    TuneOutcome o;
    const double longestTuning = longestQueryDuring(
        lib, [&] { o = tuneAndRead(lib, 11362, kHorizontal, kLowLof, fec::S_3_4); });
    report.figure("power-up delay " + std::to_string(delayMs) + " ms: init " + fixed1(initMs) +
                  " ms, tune " + fixed1(o.tuneMs) + " ms, " + o.settled.text() +
                  ", longest query " + fixed1(std::max(longest, longestTuning)) + " ms");
    report.check(initMs >= delayMs, "start-up waited for the power-up");
    report.check(o.atOnce.locked(), "the first tune leaves a lock");
    checkFigures(report, o.settled, 130);
    report.check(std::max(longest, longestTuning) < kQueryAtOnceMs, "queries at once");
    lib.release();
    return !report.failed();
}

// 100 kHz above a carrier at 11361.9 MHz, within vidtv's shift allowance of
// 200 kHz (vidtv keeps the allowance in 8 bits and takes the difference
// unsigned, so only a tune above a carrier and less than 256 kHz off is near
// it): C/N is poor, so vidtv drops the lock at random at its status reads, and its
// frontend thread tunes again when it sees the lock gone. The figures must
// follow (drop, come back), queries must come back at once meanwhile, and a
// tune onto the carrier itself gives the good figures.
bool runUnstable(const Library &lib, Report &report)
{
    if (!report.check(lib.init() == 1, "DW_InitDevCtl"))
        return false;
    // vidtv's drops are random: tune again until the figures were seen to
    // drop after a lock and to come back after the drop, whether through the
    // kernel's frontend thread tuning again or at our next tune.
    bool dropped = false, cameBack = false;
    double longest = 0;
    std::string timeline;
    for (int attempt = 1; attempt <= 6 && !cameBack; ++attempt) {
        std::vector<Reading> readings;
        TuneOutcome off;
        longest =
            std::max(longest, longestQueryDuring(
                                  lib,
                                  [&] {
                                      off = tuneAndRead(lib, 11362, kVertical, kLowLof, fec::S_3_4);
                                      sleepMs(3000);
                                  },
                                  &readings));
        readings.insert(readings.begin(), off.atOnce);
        // The figures as they changed: "Q@ms" at each change.
        timeline += " #" + std::to_string(attempt) + ":";
        int lastQuality = -1;
        bool lockedBefore = false;
        for (std::size_t i = 0; i < readings.size(); ++i) {
            const Reading &r = readings[i];
            if (r.quality != lastQuality)
                timeline += " " + std::to_string(r.quality) + "@" + std::to_string(i * 25);
            lastQuality = r.quality;
            if (r.locked() && r.quality > 0) {
                cameBack = cameBack || dropped;
                lockedBefore = true;
            } else if (lockedBefore && r.quality == 0) {
                dropped = true;
            }
        }
        timeline += ";";
    }
    report.figure("off carrier:" + timeline + " longest query " + fixed1(longest) + " ms;");
    report.check(dropped, "a lock seen to drop");
    report.check(cameBack, "the figures come back at a later tune");
    report.check(longest < kQueryAtOnceMs, "queries at once");
    const TuneOutcome on = tuneAndRead(lib, 12188, kVertical, kHighLof, fec::S_3_4);
    report.figure("on a carrier: " + on.settled.text());
    checkFigures(report, on.settled, 130);
    lib.release();
    return !report.failed();
}

// The kernel's DVB core itself, without the library: what a stand-in for it
// has to do. Each figure is "what: result", each check one rule.
int callErrno(int fd, unsigned long request, void *argument)
{
    return ::ioctl(fd, request, argument) < 0 ? errno : 0;
}

int setProperty(int fd, std::uint32_t cmd, std::uint32_t value)
{
    dtv_property p{};
    p.cmd = cmd;
    p.u.data = value;
    dtv_properties ps{1, &p};
    return callErrno(fd, FE_SET_PROPERTY, &ps);
}

std::string statScales(int fd)
{
    dtv_property p[2]{};
    p[0].cmd = DTV_STAT_CNR;
    p[1].cmd = DTV_STAT_SIGNAL_STRENGTH;
    dtv_properties ps{2, p};
    if (callErrno(fd, FE_GET_PROPERTY, &ps) != 0)
        return "error";
    auto scale = [](const dtv_property &q) {
        if (q.u.st.len == 0)
            return std::string("none");
        switch (q.u.st.stat[0].scale) {
        case FE_SCALE_DECIBEL:
            return "dB " + std::to_string(q.u.st.stat[0].svalue);
        case FE_SCALE_RELATIVE:
            return "relative " + std::to_string(q.u.st.stat[0].uvalue);
        case FE_SCALE_COUNTER:
            return std::string("counter");
        default:
            return std::string("n/a");
        }
    };
    return "C/N " + scale(p[0]) + ", strength " + scale(p[1]);
}

// The statuses of the events waiting in the queue, oldest first.
std::string drainEventText(int fd)
{
    std::string text;
    for (int i = 0; i < 64; ++i) {
        dvb_frontend_event e{};
        const int err = callErrno(fd, FE_GET_EVENT, &e);
        if (err == EOVERFLOW) {
            text += " overflow";
            continue;
        }
        if (err != 0)
            break;
        text += " " + std::to_string(static_cast<unsigned>(e.status));
    }
    return text.empty() ? " none" : text;
}

bool runCoreRules(Report &report)
{
    const int ro = open(kFrontend, O_RDONLY | O_NONBLOCK);
    if (!report.check(ro >= 0, "read-only open"))
        return false;
    fe_status_t status{};
    std::uint16_t value = 0;
    report.check(setProperty(ro, DTV_DELIVERY_SYSTEM, SYS_DVBS) == EPERM,
                 "read-only: FE_SET_PROPERTY refused with EPERM");
    dvb_frontend_event event{};
    report.check(callErrno(ro, FE_GET_EVENT, &event) == EPERM,
                 "read-only: FE_GET_EVENT refused with EPERM");
    report.check(callErrno(ro, FE_READ_STATUS, &status) == 0, "read-only: FE_READ_STATUS");
    report.check(callErrno(ro, FE_READ_SIGNAL_STRENGTH, &value) == EAGAIN,
                 "legacy strength without the frontend thread: EAGAIN");
    // The kernel's own ENOTSUPP (524), which has no name in user space.
    const int snrError = callErrno(ro, FE_READ_SNR, &value);
    report.figure("legacy SNR of a driver without one: errno " + std::to_string(snrError) + ";");
    report.check(snrError == 524, "legacy SNR of a driver without one: ENOTSUPP, thread or not");
    report.figure("before any tune: " + statScales(ro) + ";");

    const int rw = open(kFrontend, O_RDWR | O_NONBLOCK);
    if (!report.check(rw >= 0, "read-write open"))
        return false;
    const int rw2 = open(kFrontend, O_RDWR | O_NONBLOCK);
    report.check(rw2 < 0 && errno == EBUSY, "a second read-write open: EBUSY");
    const int ro2 = open(kFrontend, O_RDONLY | O_NONBLOCK);
    report.check(ro2 >= 0, "read-only open while held read-write");
    report.figure("events after the open:" + drainEventText(rw) + ";");

    report.check(setProperty(rw, DTV_DELIVERY_SYSTEM, SYS_DVBS) == 0, "DVB-S selected");
    auto tuneTo = [&](std::uint32_t ifKHz) {
        dtv_property p[4]{};
        p[0].cmd = DTV_FREQUENCY;
        p[0].u.data = ifKHz;
        p[1].cmd = DTV_SYMBOL_RATE;
        p[1].u.data = 27'500'000;
        p[2].cmd = DTV_INNER_FEC;
        p[2].u.data = FEC_AUTO;
        p[3].cmd = DTV_TUNE;
        dtv_properties ps{4, p};
        return callErrno(rw, FE_SET_PROPERTY, &ps);
    };
    for (const std::uint32_t ifKHz : {1'612'000u, 1'750'000u}) {
        const std::string where = ifKHz == 1'612'000u ? "carrier" : "empty point";
        report.check(tuneTo(ifKHz) == 0, where + ": DTV_TUNE");
        fe_status_t first{};
        callErrno(ro2, FE_READ_STATUS, &first);
        sleepMs(300);
        fe_status_t later{};
        callErrno(ro2, FE_READ_STATUS, &later);
        const std::string events = drainEventText(rw);
        report.figure(where + ": status at once " + std::to_string(first) + ", after 300 ms " +
                      std::to_string(later) + ", events" + events + ", " + statScales(ro2) + ";");
        // dvb_frontend: a tune clears the queue and queues status 0, and the
        // thread queues every change of status after it.
        report.check(events.rfind(" 0", 0) == 0, where + ": first event after a tune is status 0");
        if (ifKHz == 1'612'000u) {
            report.check(later & FE_HAS_LOCK, "carrier: locked");
            report.check(events.find(" 31") != std::string::npos,
                         "carrier: the lock queued as an event");
        } else {
            report.check(!(later & FE_HAS_LOCK), "empty point: no lock");
        }
    }
    report.check(callErrno(ro2, FE_READ_SIGNAL_STRENGTH, &value) == 0,
                 "legacy strength with the thread running");
    report.figure("legacy strength (vidtv's dB value cut to 16 bits) " + std::to_string(value) +
                  ";");
    close(rw);
    sleepMs(200);
    report.check(callErrno(ro2, FE_READ_SIGNAL_STRENGTH, &value) == EAGAIN,
                 "legacy strength once the writer closed: EAGAIN (thread stopped)");
    close(ro2);
    close(ro);
    return !report.failed();
}

// The whole program: a program life with the library for real frontends and
// a list whose line is one of the sky's carriers (12188 H 27500, DVB-S 3/4,
// C/N within cnLow..cnHigh dB); the lock button, the meter's tick, and a
// client reading /live.json.
bool runProgram(Report &report, double cnLow = 12.6, double cnHigh = 13.0)
{
    testing_support::FixtureOptions options;
    options.libraryDir = QStringLiteral(ORVANTA_BINARY_DIR "/linuxdvb");
    options.lists.insert(QStringLiteral("Sky.ini"),
                         "[SATTYPE]\r\n1=0130\r\n2=Test Sky\r\n\r\n[DVB]\r\n"
                         "1=12188,H,27500,34,DVB-S\r\n");
    monitor::setPagePortForTesting(0);
    bool ok = false;
    {
        testing_support::ProgramFixture f(options);
        Form1->CheckBox5->setChecked(true); // the live page
        Form1->Edit1->setText(QStringLiteral("12188"));
        Form1->Edit2->setText(QStringLiteral("27500"));
        Form1->ComboBox1->setCurrentIndex(kHorizontal);
        const auto start = Clock::now();
        Form1->SpeedButton1->click();
        report.figure("lock sequence " + fixed1(msSince(start)) + " ms;");
        const quint16 port = Form1->IdHTTPServer1->port();
        report.check(port != 0, "page server listening");
        // The library's thread reads the statistics shortly after the tune.
        sleepMs(800);
        Form1->LMDHiTimer1Timer();
        Form1->LMDHiTimer1->stop();
        const QByteArray whole = testing_support::exchange(port, "GET /live.json HTTP/1.1\r\n\r\n");
        const QByteArray answer = testing_support::body(whole);
        const QJsonObject json = QJsonDocument::fromJson(answer).object();
        report.figure("live.json " + (answer.isEmpty() ? whole : answer).toStdString());
        report.check(json.value("locked").toBool(), "locked true");
        report.check(json.contains("cnDb"), "C/N in dB");
        const double cn = json.value("cnDb").toDouble();
        report.check(cn >= cnLow && cn <= cnHigh,
                     "C/N of the carrier (" + fixed1(cnLow) + ".." + fixed1(cnHigh) + " dB)");
        report.check(json.value("quality").toInt() >= 60, "quality");
        const QJsonObject tuning = json.value("tuning").toObject();
        report.check(tuning.value("frequencyMHz").toInt() == 12188 &&
                         tuning.value("lofMHz").toInt() == kHighLof,
                     "tuning 12188 with LOF 10600");

        // Stop, open the blind search window (it releases the receiver) and
        // close it, lock again: the main window's operations take the
        // receiver again and read the carrier as before.
        Form1->SpeedButton2->click();
        Form1->SpeedButton4->click();
        report.check(Form3->isVisible(), "blind search window open");
        Form3->close();
        Form1->SpeedButton1->click();
        sleepMs(800);
        Form1->LMDHiTimer1Timer();
        Form1->LMDHiTimer1->stop();
        const int again = Form5->LMDGraphicLabel2->text().toInt();
        report.figure("quality after the blind search window " + std::to_string(again) + ";");
        report.check(again >= 60, "locked again after the blind search window released it");
        report.check(f.dialogs.messages.isEmpty(), "no message on the way");
        ok = !report.failed();
    }
    monitor::setPagePortForTesting(std::nullopt);
    return ok;
}

// --- A USB stick on its kernel driver -------------------------------------
//
// tests/kernel/stick_server.py serves a TeVii S660 over USB/IP to the
// kernel's own dvb-usb-dw2102, ds3000 and ts2020 modules, with register
// models of the chips behind one sky. The server writes what reached the
// chips (LNB, tone, DiSEqC, tunes, locks, firmware) to an events file.

constexpr const char *kStickEvents = "/dev/shm/kt/stick-events";
constexpr const char *kStickControl = "/dev/shm/kt/stick-control";
constexpr const char *kStickPid = "/dev/shm/kt/stick-pid";

// The frontend a stick scenario reads the kernel's figures from: the one its
// stick registered, which need not be adapter0 while another stick stays.
std::string g_stickFrontend = kFrontend;

// The adapter whose frontend0 FE_GET_INFO names `name` (a prefix), or -1.
int adapterNamed(const std::string &name)
{
    for (int a = 0; a < 8; ++a) {
        const std::string path = "/dev/dvb/adapter" + std::to_string(a) + "/frontend0";
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            continue;
        dvb_frontend_info info{};
        const bool named = ioctl(fd, FE_GET_INFO, &info) == 0 &&
                           std::strncmp(info.name, name.c_str(), name.size()) == 0;
        close(fd);
        if (named)
            return a;
    }
    return -1;
}

class Stick
{
public:
    // A stick found by its frontend's name (several may be plugged in: those
    // that stay); without a name, adapter0's frontend is the stick's.
    explicit Stick(std::string frontendName = {}) : m_name(std::move(frontendName))
    {
        if (!m_name.empty()) {
            std::string file = m_name;
            std::replace(file.begin(), file.end(), ' ', '-');
            m_pidFile = std::string(kStickPid) + "-" + file;
            m_controlFile = std::string(kStickControl) + "-" + file;
        }
    }
    // Whether the stick's frontend is there; the library and the kernel's
    // figures are pointed at it when it is.
    bool present() const
    {
        if (m_name.empty())
            return frontendPresent();
        const int adapter = adapterNamed(m_name);
        if (adapter < 0)
            return false;
        setenv("ORVANTA_DVB_FRONTEND", (std::to_string(adapter) + ",0").c_str(), 1);
        g_stickFrontend = "/dev/dvb/adapter" + std::to_string(adapter) + "/frontend0";
        m_node = g_stickFrontend;
        return true;
    }
    // Whether the node the stick's frontend was found at is still there.
    bool nodeThere() const
    {
        if (m_name.empty() || m_node.empty())
            return frontendPresent();
        struct stat st
        {};
        return stat(m_node.c_str(), &st) == 0;
    }
    // Starts the server with these arguments and waits for the frontend. A
    // stick that stays (its driver cannot be unplugged safely) is started by
    // the first scenario and left plugged in; later ones give it their sky
    // and parameters (the server's --control file and SIGHUP).
    bool start(Report &report, const std::vector<std::string> &arguments, bool stays = false)
    {
        std::remove(kStickEvents);
        m_stays = stays;
        if (stays && reconfigure(report, arguments))
            return report.check(present(), "the stick's frontend is still there");
        if (!report.check(!present(), "no frontend before the stick is plugged in"))
            return false;
        std::vector<std::string> argv = {"/usr/bin/python3",
                                         ORVANTA_SOURCE_DIR "/tests/kernel/stick_server.py",
                                         "--events", kStickEvents};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        if (stays) {
            argv.push_back("--control");
            argv.push_back(m_controlFile);
        }
        const auto start = Clock::now();
        m_pid = fork();
        if (m_pid == 0) {
            std::vector<char *> pointers;
            for (std::string &a : argv)
                pointers.push_back(a.data());
            pointers.push_back(nullptr);
            execv(pointers[0], pointers.data());
            _exit(127);
        }
        // The server's start (Python under TCG), then enumeration, the FX2
        // firmware, the EEPROM read byte by byte and the chips' probes.
        double attachedMs = -1;
        for (int i = 0; i < 1200 && !present(); ++i) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return report.check(false, "the stick's server ended early (" +
                                               std::to_string(status) + "): " + events());
            }
            if (attachedMs < 0 && saw("attached on vhci"))
                attachedMs = msSince(start);
            sleepMs(25);
        }
        const double presentMs = msSince(start);
        if (stays) {
            std::ofstream(m_pidFile) << m_pid << "\n";
            m_plugged = true;
        }
        if (attachedMs < 0)
            attachedMs = presentMs;
        report.figure("server up " + fixed1(attachedMs) + " ms, attach to frontend " +
                      fixed1(presentMs - attachedMs) + " ms;");
        return report.check(present(), "the driver registered frontend0");
    }
    // Whether this scenario plugged the stick in (not one before it).
    bool plugged() const { return m_plugged; }
    // Pulls the stick out (the server detaches from vhci) and ends the server.
    void stop()
    {
        if (m_pid <= 0)
            return;
        if (m_stays) {
            m_pid = -1;
            return;
        }
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        // The driver's teardown ends with the device node gone (an open of
        // it may fail before that).
        for (int i = 0; i < 400 && nodeThere(); ++i)
            sleepMs(25);
    }
    ~Stick() { stop(); }
    // The person at the dish brings it onto the satellite or away.
    void point(bool onSatellite)
    {
        if (m_pid > 0)
            kill(m_pid, onSatellite ? SIGUSR1 : SIGUSR2);
    }
    static int count(const std::string &piece)
    {
        const std::string text = events();
        int n = 0;
        for (std::size_t at = text.find(piece); at != std::string::npos;
             at = text.find(piece, at + 1))
            ++n;
        return n;
    }

    static std::string events()
    {
        std::ifstream in(kStickEvents);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool saw(const std::string &piece) { return events().find(piece) != std::string::npos; }
    // The number after "in " on the first events line that holds piece.
    static std::string figureOf(const std::string &piece)
    {
        std::istringstream lines(events());
        for (std::string line; std::getline(lines, line);) {
            if (line.find(piece) != std::string::npos)
                return line.substr(line.find(' ') + 1);
        }
        return "none";
    }

private:
    // Hands the running server of a stick that stays its new arguments.
    bool reconfigure(Report &report, const std::vector<std::string> &arguments)
    {
        pid_t pid = -1;
        std::ifstream(m_pidFile) >> pid;
        if (pid <= 0 || kill(pid, 0) != 0)
            return false;
        {
            std::ofstream control(m_controlFile);
            control << "--events\n" << kStickEvents << "\n";
            for (const std::string &a : arguments)
                control << a << "\n";
        }
        kill(pid, SIGHUP);
        for (int i = 0; i < 200 && !saw("reconfigured"); ++i)
            sleepMs(25);
        m_pid = pid;
        report.figure("stick still plugged in;");
        return report.check(saw("reconfigured"), "the stick's server took the new sky");
    }

    std::string m_name;
    mutable std::string m_node;
    std::string m_pidFile = kStickPid;
    std::string m_controlFile = kStickControl;
    pid_t m_pid = -1;
    bool m_stays = false;
    bool m_plugged = false;
};

// What the kernel itself gives for the tune the library made: the legacy
// figures through the driver's own conversion and the DVBv5 strength.
struct KernelFigures
{
    bool ok = false;
    std::uint16_t snr = 0;
    std::uint16_t strength = 0;
    long long strengthMilliDb = 0;
    bool strengthInDb = false;
    bool cnrGiven = false;    // a DVBv5 C/N of any scale
    long long cnrMilliDb = 0; // when given in dB
};

KernelFigures kernelFigures()
{
    KernelFigures k;
    const int fd = open(g_stickFrontend.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return k;
    dtv_property p[2]{};
    p[0].cmd = DTV_STAT_SIGNAL_STRENGTH;
    p[1].cmd = DTV_STAT_CNR;
    dtv_properties ps{2, p};
    k.ok = ioctl(fd, FE_READ_SNR, &k.snr) == 0 &&
           ioctl(fd, FE_READ_SIGNAL_STRENGTH, &k.strength) == 0 &&
           ioctl(fd, FE_GET_PROPERTY, &ps) == 0;
    if (p[0].u.st.len > 0 && p[0].u.st.stat[0].scale == FE_SCALE_DECIBEL) {
        k.strengthInDb = true;
        k.strengthMilliDb = p[0].u.st.stat[0].svalue;
    }
    k.cnrGiven = p[1].u.st.len > 0 && p[1].u.st.stat[0].scale != FE_SCALE_NOT_AVAILABLE;
    if (k.cnrGiven && p[1].u.st.stat[0].scale == FE_SCALE_DECIBEL)
        k.cnrMilliDb = p[1].u.st.stat[0].svalue;
    close(fd);
    return k;
}

// A stick family: the server's arguments that make the device, and the
// names its driver and the library give it.
struct StickFamily
{
    std::string name; // in the scenarios' names
    std::vector<std::string> stick;
    const char *frontendName; // FE_GET_INFO
    const char *familyName;   // the library's family, in its log
    // Plugged in once and left (its driver's disconnect is not safe).
    bool stays = false;
    // A 1 MS/s carrier the chip locks after its driver's loop: the model's
    // acquisition from the chip's start, and the library's wait for it.
    int slowAcquisitionMs = 0;
    int slowWaitMs = 0;
    // The guest's module list for the stick's bridge (mods/stick-NAME.list).
    const char *modules = "dw2102";
    // Where the core sets the tune again by itself while there is no lock
    // (the software zigzag), the dish comes this long after such a tune
    // rather than with it, so that the core's next one is far.
    int sweptAfterCoreTuneMs = 0;
    // Whether a descriptor open across the disconnect is safe to close.
    bool unplugWhileOpenSafe = true;
    // How soon after the carrier arrives the meter must show it, where a
    // chip that stops acquiring gives the library no sign of it sooner.
    int figuresWithinMs = 2000;
    // The driver's SNR for the model's C/N where it is relative (no dB): the
    // library's quality is its percentage. Null: the driver's SNR is in dB.
    std::uint16_t (*relativeSnr)(int cnDeciDb) = nullptr;

    std::vector<std::string> args(std::vector<std::string> more) const
    {
        more.insert(more.begin(), stick.begin(), stick.end());
        return more;
    }
};

const StickFamily kS660{"ds3000", {},  "Montage Technology DS3000", "ds3000 driver",
                        false,    800, 200 + 300 + 1'000'000 / 1000};

// The DW2102: stv0299_set_frontend waits for nothing and the core's zigzag
// holds each drift and inversion 100 ms (min_delay_ms) in its fast pass, so
// the model's chip acquires a 27.5 MS/s carrier in 30 ms and one of 1 MS/s
// in 60 ms; one that stops acquiring does so 200 ms after a tune, within the
// slow pass's hold. Its derotator catches 1 MHz either side of the tuner
// (the zigzag's steps are 1.7 MHz at 27.5 MS/s), so only drift 0 locks.
// Plugged in on vhci port 0 and left there: its disconnect oopses as the
// DW2104's does. On 6.1 a first probe after the module loads attaches no
// tuner (stick_stv0299.py, Dw2102Bridge): the stick fails its first firmware
// upload and is plugged in again, and the second probe has the tuner.
// The library's percentage of a relative reading (mapping.cpp).
int relativePercentOf(std::uint16_t value)
{
    return static_cast<int>(value * 100L / 0xFFFF);
}

std::uint16_t stv0299Snr(int cnDeciDb);
const StickFamily kDw2102{"stv0299",
                          {"--stick", "dw2102-stv0299", "--acquisition-ms", "30", "--give-up-ms",
                           "200", "--capture-khz", "1000", "--port", "0", "--fail-first-upload",
                           "yes"},
                          "ST STV0299 DVB-S",
                          "stv0299 driver",
                          true,
                          60,
                          5000,
                          "dw2102",
                          0,
                          false,
                          2000,
                          stv0299Snr};

// The DW2104: the firmware's loop ends after 500 ms a pass in the driver
// (cx24116_set_frontend), which is where a chip that stops acquiring stops.
// Whether it raises CARRIER for a carrier of the other system is the model's
// parameter.
StickFamily dw2104(bool carrierOtherSystem)
{
    return {"cx24116",
            {"--stick", "dw2104-cx24116", "--give-up-ms", "500", "--carrier-other-system",
             carrierOtherSystem ? "yes" : "no", "--port", "1"},
            "Conexant CX24116",
            "cx24116 driver",
            true,
            3500,
            60 + 300 + 5'000'000 / 1000};
}

// The S960: the m88ds3103's driver waits for nothing and the core's zigzag
// sets the tune again every 3 s while there is no lock, so a chip that stops
// acquiring (the model gives up 500 ms after a tune) is started again by the
// core at the latest 3 s later, or by the library. Its 1 MS/s carrier takes
// 2 s from the chip's start, within the library's wait of 3 s (the zigzag's
// period, which bounds it).
const StickFamily kS960{"m88ds3103",
                        {"--stick", "s960-m88ds3103", "--give-up-ms", "500"},
                        "Montage Technology M88DS3103",
                        "m88ds3103 driver",
                        false,
                        2000,
                        3000,
                        "dvbsky",
                        1000,
                        false,
                        // The ts2022's strength, the only sign of the carrier a
                        // stopped chip gives, is refreshed every 2 s
                        // (ts2020_stat_work); then the tune and the lock.
                        2000 + 200 + 300 + 500};

struct StickCarrier
{
    const char *name;
    int frequencyMHz;
    int polarization;
    int lofMHz;
    unsigned code;
    bool s2;
    // The chip's C/N as ds3000_read_snr gives it: whole dB from its tables
    // (10.4 dB reads 10 on DVB-S, 9.7 dB reads 9 on DVB-S2).
    int driverCnDb;
    int levelDbm;
};

// The S660 on its own driver: the library finds it, tunes two carriers
// through a DiSEqC switch (port 2) with the LNB settings each needs, reads
// lock, C/N and level, and finds nothing at an empty point.
bool runStickDs3000(const Library &lib, Report &report, const LogCapture &log)
{
    Stick stick;
    if (!stick.start(report, {"--carrier", "11495:V:27500:S:QPSK:3/4:10.4:-45:2", "--carrier",
                              "12303:H:27500:S2:8PSK:2/3:9.7:-50:2"}))
        return false;
    if (!report.check(lib.init() == 1, "DW_InitDevCtl"))
        return false;
    report.check(log.contains("Montage Technology DS3000"), "the library uses the ds3000 frontend");
    report.check(log.contains("ds3000 driver"), "as the ds3000 family");
    lib.setPort(2);
    const StickCarrier carriers[] = {
        {"DVB-S", 11495, kVertical, kLowLof, fec::Auto, false, 10, -45},
        {"DVB-S2", 12303, kHorizontal, kHighLof, fec::S2_8psk_2_3, true, 9, -50},
    };
    for (const StickCarrier &c : carriers) {
        const std::string name = c.name;
        const TuneOutcome o = tuneAndRead(lib, c.frequencyMHz, c.polarization, c.lofMHz, c.code);
        report.figure(name + ": lock seen by the library " + fixed1(o.tuneMs) + " ms, " +
                      o.atOnce.text() + ";");
        report.check(o.issued == 1 && o.atOnce.locked() && o.atOnce.quality > 0,
                     name + ": the tune leaves a lock");
        // The tuner's strength is refreshed every 2 s (ts2020_stat_work).
        sleepMs(2200);
        const Reading r = readFigures(lib);
        const KernelFigures k = kernelFigures();
        report.figure(name + " after 2.2 s: " + r.text() + ", kernel SNR " + std::to_string(k.snr) +
                      " strength " + std::to_string(k.strength) + " (" +
                      fixed1(k.strengthMilliDb / 1000.0) + " dB);");
        if (!report.check(k.ok, name + ": the kernel's figures read"))
            continue;
        report.check(r.locked(), name + ": still locked");
        // ds3000_read_snr: whole dB x 5240 on DVB-S, x 3275 on DVB-S2 (16 bits).
        const int perDb = c.s2 ? 3275 : 5240;
        const int kernelDb = k.snr / perDb;
        report.check(kernelDb == c.driverCnDb, name + ": the driver reads " +
                                                   std::to_string(kernelDb) + " dB, the chip " +
                                                   std::to_string(c.driverCnDb));
        report.check(r.hasCn() && r.ex.cnDeciDb == 10 * kernelDb,
                     name + ": the library's C/N is the driver's");
        // ds3000 fills no DVBv5 C/N: the legacy call is the only one.
        report.check(!k.cnrGiven, name + ": no DVBv5 C/N from ds3000");
        const int kernelPercent = static_cast<int>(std::lround(k.strength * 100.0 / 65535));
        report.check(std::abs(r.level - kernelPercent) <= 1,
                     name + ": L " + std::to_string(r.level) + " is the driver's " +
                         std::to_string(kernelPercent) + " %");
        report.check(k.strengthInDb && std::abs(k.strengthMilliDb - c.levelDbm * 1000) <= 2000,
                     name + ": the tuner's gain reads the carrier's level");
    }
    // The LNB and the switch as the chips saw them.
    report.check(Stick::saw("switch port 2"), "DiSEqC port 2 reached the switch");
    report.check(Stick::saw("lnb 13V") && Stick::saw("lnb 18V"), "13 and 18 V reached the LNB");
    report.check(Stick::saw("tone on"), "the 22 kHz tone reached the LNB");
    report.check(Stick::saw("lock S ") && Stick::saw("lock S2 "), "the chip locked both");
    // Nothing there: no lock, the library's whole wait for both systems.
    const TuneOutcome empty = tuneAndRead(lib, 11600, kVertical, kLowLof, fec::Auto);
    report.figure("empty point: tune " + fixed1(empty.tuneMs) + " ms, " + empty.settled.text() +
                  ";");
    report.check(empty.issued == 1 && !empty.atOnce.locked() && !empty.settled.locked() &&
                     empty.settled.quality == 0,
                 "empty point: no lock, quality 0");
    report.check(log.contains("no lock after"), "no lock logged");
    report.figure("fx2: " + Stick::figureOf("fx2 firmware") + ";");
    report.figure("ds3000: " + Stick::figureOf("ds3000 firmware") + ";");
    report.check(Stick::saw("ds3000 firmware 8192 bytes"), "the ds3000 firmware reached the chip");
    lib.release();
    stick.stop();
    // What reached the chips, with the server's clock, for the figures.
    std::istringstream lines(Stick::events());
    for (std::string line; std::getline(lines, line);)
        std::printf("  stick: %s\n", line.c_str());
    return !report.failed();
}

// The meter at the dish: a tune made while the dish is off the satellite
// fails; the meter goes on asking for figures while the dish is swept on.
// ds3000 tunes only when asked (DVBFE_ALGO_HW: the core calls set_frontend
// once per request), so whether the figures come depends on the chip going on
// acquiring after the driver's loop, or on the library tuning again. The
// figures must come within 2 s of the dish arriving either way.
bool runStickSwept(const Library &lib, Report &report, const StickFamily &family,
                   bool keepsAcquiring)
{
    Stick stick(family.frontendName);
    if (!stick.start(report,
                     family.args({"--carrier", "11495:V:27500:S:QPSK:3/4:10.4:-45", "--pointing",
                                  "off@0", "--keeps-acquiring", keepsAcquiring ? "yes" : "no"}),
                     family.stays))
        return false;
    if (!report.check(lib.init() == 1, "DW_InitDevCtl"))
        return false;
    const TuneOutcome off = tuneAndRead(lib, 11495, kVertical, kLowLof, fec::S_3_4);
    report.figure("off the satellite: tune " + fixed1(off.tuneMs) + " ms, " + off.settled.text() +
                  ";");
    report.check(off.issued == 1 && !off.settled.locked() && off.settled.quality == 0,
                 "no lock off the satellite");
    if (family.sweptAfterCoreTuneMs > 0) {
        // The meter goes on asking while the core tunes again.
        const int tunes = Stick::count(" tune S");
        const auto waited = Clock::now();
        while (Stick::count(" tune S") == tunes && msSince(waited) < 5000) {
            readFigures(lib);
            sleepMs(50);
        }
        const auto retuned = Clock::now();
        while (msSince(retuned) < family.sweptAfterCoreTuneMs) {
            readFigures(lib);
            sleepMs(100);
        }
        report.figure("dish on " + std::to_string(family.sweptAfterCoreTuneMs) +
                      " ms after the core's tune;");
    }
    const int tunesBefore = Stick::count(" tune S");
    stick.point(true);
    const auto arrived = Clock::now();
    double firstFigureMs = -1;
    // The meter's queries, as the level window makes them.
    while (msSince(arrived) < 10'000) {
        const Reading r = readFigures(lib);
        if (r.locked() && r.quality > 0) {
            firstFigureMs = msSince(arrived);
            break;
        }
        sleepMs(100);
    }
    const int retunes = Stick::count(" tune S") - tunesBefore;
    report.figure(
        std::string("chip keeps acquiring: ") + (keepsAcquiring ? "yes" : "no") +
        "; dish on to first figure " +
        (firstFigureMs < 0 ? std::string("none within 10 s") : fixed1(firstFigureMs) + " ms") +
        ", " + std::to_string(retunes) + " tunes after the dish arrived;");
    report.check(firstFigureMs >= 0 && firstFigureMs <= family.figuresWithinMs,
                 "the figures within " + fixed1(family.figuresWithinMs / 1000.0) +
                     " s of the dish arriving");
    report.check(Stick::saw("lock S "), "the chip locked");
    lib.release();
    stick.stop();
    std::istringstream lines(Stick::events());
    for (std::string line; std::getline(lines, line);)
        std::printf("  stick: %s\n", line.c_str());
    return !report.failed();
}

// Waits for the meter's figures (a lock with quality), asking as the level
// window does; the time they took, or -1.
double msToFigures(const Library &lib, int withinMs)
{
    const auto start = Clock::now();
    while (msSince(start) < withinMs) {
        const Reading r = readFigures(lib);
        if (r.locked() && r.quality > 0)
            return msSince(start);
        sleepMs(100);
    }
    return -1;
}

std::string msText(double ms)
{
    return ms < 0 ? std::string("none") : fixed1(ms) + " ms";
}

// The carrier lost (the dish away) for a while and back, the meter running.
bool runStickLost(const Library &lib, Report &report, const StickFamily &family,
                  bool keepsAcquiring, int awayMs)
{
    Stick stick(family.frontendName);
    if (!stick.start(report,
                     family.args({"--carrier", "11495:V:27500:S:QPSK:3/4:10.4:-45",
                                  "--keeps-acquiring", keepsAcquiring ? "yes" : "no"}),
                     family.stays))
        return false;
    if (!report.check(lib.init() == 1, "DW_InitDevCtl"))
        return false;
    const TuneOutcome on = tuneAndRead(lib, 11495, kVertical, kLowLof, fec::S_3_4);
    report.check(on.settled.locked() && on.settled.quality > 0, "locked before");
    stick.point(false);
    const auto away = Clock::now();
    bool dropped = false;
    while (msSince(away) < awayMs) {
        const Reading r = readFigures(lib);
        dropped = dropped || (!r.locked() && r.quality == 0);
        sleepMs(100);
    }
    report.check(dropped, "the loss shows");
    const int tunesBefore = Stick::count(" tune S");
    stick.point(true);
    const double back = msToFigures(lib, 10'000);
    report.figure(std::string("chip keeps acquiring: ") + (keepsAcquiring ? "yes" : "no") +
                  "; away " + std::to_string(awayMs / 1000) + " s, back to first figure " +
                  msText(back) + ", " + std::to_string(Stick::count(" tune S") - tunesBefore) +
                  " tunes after the carrier came back;");
    report.check(back >= 0 && back <= family.figuresWithinMs,
                 "the figures within " + fixed1(family.figuresWithinMs / 1000.0) +
                     " s of the carrier's return");
    lib.release();
    stick.stop();
    return !report.failed();
}

// The stick pulled out with the meter running (the USB/IP device detached),
// then plugged in again.
bool runStickUnplug(const Library &lib, Report &report, const StickFamily &family)
{
    Stick stick(family.frontendName);
    if (!stick.start(report, family.args({"--carrier", "11495:V:27500:S:QPSK:3/4:10.4:-45"})))
        return false;
    if (!report.check(lib.init() == 1, "DW_InitDevCtl"))
        return false;
    const TuneOutcome before = tuneAndRead(lib, 11495, kVertical, kLowLof, fec::S_3_4);
    report.check(before.settled.locked(), "locked before");
    const auto pulled = Clock::now();
    std::atomic<bool> gone{false};
    double longest = 0;
    std::thread unplug([&] {
        stick.stop();
        gone = true;
    });
    // The meter goes on asking while the driver goes away.
    while (!gone && msSince(pulled) < 15'000) {
        longest = std::max(longest, readFigures(lib).queryMs);
        sleepMs(50);
    }
    unplug.join();
    report.figure("unplug to node gone " + fixed1(msSince(pulled)) + " ms, longest query " +
                  fixed1(longest) + " ms;");
    report.check(gone && !frontendPresent(), "the frontend went away");
    report.check(longest < kQueryAtOnceMs, "queries at once while unplugged");
    sleepMs(1200);
    const Reading after = readFigures(lib);
    report.figure("unplugged: " + after.text() + ", text \"" + lib.statusText() + "\";");
    report.check(after.quality == 0 && after.level == 0, "0 and 0 once unplugged");
    report.check(std::string(lib.statusText()) == kUnpluggedText, "unplugged text");
    Stick again(family.frontendName);
    if (!again.start(report, family.args({"--carrier", "11495:V:27500:S:QPSK:3/4:10.4:-45"})))
        return false;
    // Looked for again at most every 2 s.
    sleepMs(2100);
    const TuneOutcome found = tuneAndRead(lib, 11495, kVertical, kLowLof, fec::S_3_4);
    report.figure("plugged again: tune " + fixed1(found.tuneMs) + " ms, " + found.settled.text() +
                  ";");
    report.check(found.settled.locked() && found.settled.quality > 0, "locked once plugged again");
    report.check(std::string(lib.statusText()).empty(), "no text once plugged again");
    lib.release();
    return !report.failed();
}

// The S660 held by another process: the library says so, and takes the
// stick once it is let go, as with any frontend.
bool runStickBusy(const Library &lib, Report &report)
{
    Stick stick;
    if (!stick.start(report, kS660.args({"--carrier", "11362:V:27500:S:QPSK:3/4:10.4:-45"})))
        return false;
    const bool ok = runBusy(lib, report);
    stick.stop();
    return ok;
}

// The whole program on the S660: its own list line locked through the
// kernel's own driver, the meter's figures and the live page.
bool runStickProgram(Report &report)
{
    Stick stick;
    // ds3000_read_snr gives whole dB: 13.4 dB reads 13.
    if (!stick.start(report, kS660.args({"--carrier", "12188:H:27500:S:QPSK:3/4:13.4:-45"})))
        return false;
    const bool ok = runProgram(report, 12.9, 13.1);
    stick.stop();
    return ok;
}

// Each port of a committed switch reaches the model: one carrier behind each
// port, told apart by its C/N (2 dB apart, so whole-dB readings part them too).
bool runStickPorts(const Library &lib, Report &report, const StickFamily &family)
{
    Stick stick(family.frontendName);
    std::vector<std::string> carriers;
    for (int port = 1; port <= 4; ++port) {
        carriers.push_back("--carrier");
        carriers.push_back("11495:V:27500:S:QPSK:3/4:" + fixed1(4.4 + 2 * port) +
                           ":-45:" + std::to_string(port));
    }
    if (!stick.start(report, family.args(carriers), family.stays))
        return false;
    if (!report.check(lib.init() == 1, "DW_InitDevCtl"))
        return false;
    for (int port = 1; port <= 4; ++port) {
        lib.setPort(port);
        const TuneOutcome o = tuneAndRead(lib, 11495, kVertical, kLowLof, fec::S_3_4);
        const std::string name = "port " + std::to_string(port);
        report.figure(name + ": " + o.settled.text() + ";");
        report.check(Stick::saw("switch port " + std::to_string(port)),
                     name + " reached the switch");
        report.check(o.settled.locked(), name + ": locked");
        const int cn = static_cast<int>(std::lround((4.4 + 2 * port) * 10));
        if (family.relativeSnr) {
            // The quality is the driver's relative SNR for this carrier.
            const int percent = relativePercentOf(family.relativeSnr(cn));
            report.check(std::abs(o.settled.quality - percent) <= 1,
                         name + ": Q " + std::to_string(o.settled.quality) + " of " +
                             std::to_string(percent));
            continue;
        }
        // The figure is the carrier's behind this port, within the driver's
        // rounding down to whole dB.
        report.check(o.settled.hasCn() && o.settled.ex.cnDeciDb <= cn &&
                         o.settled.ex.cnDeciDb > cn - 10,
                     name + ": C/N " + std::to_string(o.settled.ex.cnDeciDb) + " of " +
                         std::to_string(cn) + " (0.1 dB)");
    }
    lib.release();
    return !report.failed();
}

// A slow carrier, where the library's lock wait is what decides. ds3000 and
// cx24116 hold the frontend (the core's semaphore) through their driver's
// own loop (ds3000_set_frontend: ts2020_set_params and 30 polls 10 ms apart;
// cx24116_set_frontend: its commands and 50 polls), so the library's first
// status read after a tune returns only once that loop ended: a chip that
// locks within the loop is seen whatever the library's wait, and on these
// bridges the driver's work outlasts the library's wait at 27.5 MS/s. The
// wait decides only for a chip that locks after the loop, which its driver
// does not bound at low rates: the library waits a number of symbols beyond
// the loop (ds3000: a million, 1.5 s in all at 1 MS/s; cx24116: five million,
// 5.36 s). The model's chip keeps acquiring and locks a 1 MS/s carrier after
// the driver's loop and well within that wait (ds3000: 800 ms after the
// firmware starts, cx24116: 3.5 s after the tune command).
bool runStickSlowCarrier(const Library &lib, Report &report, const LogCapture &log,
                         const StickFamily &family)
{
    constexpr int kRateKs = 1000;
    Stick stick(family.frontendName);
    if (!stick.start(
            report,
            family.args({"--carrier", "11495:V:1000:S:QPSK:3/4:10.4:-45", "--acquisition-ms",
                         std::to_string(family.slowAcquisitionMs), "--keeps-acquiring", "yes"}),
            family.stays))
        return false;
    if (!report.check(lib.init() == 1, "DW_InitDevCtl"))
        return false;
    lib.setPort(0);
    const TuneOutcome o = tuneAndRead(lib, 11495, kVertical, kLowLof, fec::S_3_4, kRateKs);
    report.figure("tune " + fixed1(o.tuneMs) + " ms, the library's wait " +
                  std::to_string(family.slowWaitMs) + " ms, the chip's " +
                  Stick::figureOf("lock S ") + "; at once: " + o.atOnce.text() + ";");
    report.check(Stick::saw("lock S "), "the chip locked");
    report.check(o.issued == 1 && o.atOnce.locked() && o.atOnce.quality > 0,
                 "the tune leaves the lock the chip found after the driver's loop");
    report.check(log.contains("locked after"), "the lock logged by the tune");
    lib.release();
    return !report.failed();
}

// cx24116_read_snr_pct: the Es/N0 reading (0.1 dB, its low byte) through the
// driver's table, 0xa0 (16 dB) and above 0xffff.
std::uint16_t cx24116PercentSnr(int tenths)
{
    static const std::uint32_t tab[] = {0x00000, 0x0199A, 0x03333, 0x04ccD, 0x06667, 0x08000,
                                        0x0999A, 0x0b333, 0x0cccD, 0x0e667, 0x10000, 0x1199A,
                                        0x13333, 0x14ccD, 0x16667, 0x18000};
    const int reading = tenths & 0xFF;
    if (reading >= 0xA0)
        return 0xFFFF;
    return static_cast<std::uint16_t>(tab[(reading & 0xF0) >> 4] + (tab[reading & 0x0F] >> 4));
}

// The model's AGC (stick_cx24116.py, CMD_GETAGC) through
// cx24116_read_signal_strength: 0 minus the gain, its low six bits unread.
std::uint16_t cx24116Strength(double levelDbm)
{
    const double level = std::clamp(levelDbm, -100.0, -20.0);
    const int gain = static_cast<int>(std::lround(0x40 + (-20.0 - level) / 80.0 * (0x3FC0 - 0x40)));
    return static_cast<std::uint16_t>(0x10000 - (gain & ~0x3F));
}

// The library's memory of what FEC auto locked per transponder.
void forgetFecSettings()
{
    const char *state = std::getenv("XDG_STATE_HOME");
    const std::string dir =
        state && *state ? std::string(state) : std::string(std::getenv("HOME")) + "/.local/state";
    std::remove((dir + "/orvanta/linuxdvb-fec-settings.txt").c_str());
}

// Waits for the figures the library's thread reads after a lock (the tune
// leaves quality 1 and level 0 where statistics come slowly).
Reading figuresWithin(const Library &lib, int withinMs)
{
    const auto start = Clock::now();
    Reading r = readFigures(lib);
    while (!(r.locked() && r.hasCn() && r.level > 0) && msSince(start) < withinMs) {
        sleepMs(100);
        r = readFigures(lib);
    }
    return r;
}

bool writeFile(const std::string &path, const std::string &text)
{
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// The DW2104 on its own drivers: the library finds the cx24116, tunes a
// DVB-S carrier (FEC auto), a DVB-S2 one with FEC auto (DVB-S first: the
// search must not stop there when the firmware shows no CARRIER for it) and
// with its code, through port 2, and reads the driver's figures in both of
// its SNR scales; then an empty point.
bool runStickCx24116(const Library &lib, Report &report, const LogCapture &log,
                     bool carrierOtherSystem)
{
    const StickFamily family = dw2104(carrierOtherSystem);
    Stick stick(family.frontendName);
    if (!stick.start(report,
                     family.args({"--carrier", "11495:V:27500:S:QPSK:3/4:10.4:-45:2", "--carrier",
                                  "12303:H:27500:S2:8PSK:2/3:9.7:-50:2"}),
                     true))
        return false;
    const std::string esno = "/sys/module/cx24116/parameters/esno_snr";
    writeFile(esno, "0");
    // What FEC auto locked before (an earlier scenario) would spare the
    // search its DVB-S try.
    forgetFecSettings();
    if (!report.check(lib.init() == 1, "DW_InitDevCtl"))
        return false;
    report.check(log.contains(family.frontendName), "the library uses the cx24116 frontend");
    report.check(log.contains(family.familyName), "as the cx24116 family");
    lib.setPort(2);
    struct Row
    {
        const char *name;
        int frequencyMHz;
        int polarization;
        int lofMHz;
        unsigned code;
        int cnDeciDb; // the model's
        double levelDbm;
    };
    const Row rows[] = {
        {"DVB-S, FEC auto", 11495, kVertical, kLowLof, fec::Auto, 104, -45},
        {"DVB-S2, FEC auto", 12303, kHorizontal, kHighLof, fec::Auto, 97, -50},
        {"DVB-S2 8PSK 2/3", 12303, kHorizontal, kHighLof, fec::S2_8psk_2_3, 97, -50},
    };
    for (const Row &c : rows) {
        const std::string name = c.name;
        const TuneOutcome o = tuneAndRead(lib, c.frequencyMHz, c.polarization, c.lofMHz, c.code);
        report.figure(name + ": lock seen by the library " + fixed1(o.tuneMs) + " ms, " +
                      o.atOnce.text() + ";");
        report.check(o.issued == 1 && o.atOnce.locked() && o.atOnce.quality > 0,
                     name + ": the tune leaves a lock");
        const Reading r = figuresWithin(lib, 3000);
        const KernelFigures k = kernelFigures();
        report.figure(name + ": " + r.text() + ", kernel SNR " + std::to_string(k.snr) +
                      " strength " + std::to_string(k.strength) + ";");
        if (!report.check(k.ok, name + ": the kernel's figures read"))
            continue;
        report.check(r.locked(), name + ": still locked");
        // The model's C/N -> the driver's percentage -> the library's dB.
        const std::uint16_t snr = cx24116PercentSnr(c.cnDeciDb);
        report.check(k.snr == snr, name + ": the driver's SNR " + std::to_string(k.snr) +
                                       " is its table's " + std::to_string(snr));
        // The table is rounded up, the library truncates: 0.1 dB either way.
        report.check(r.hasCn() && std::abs(r.ex.cnDeciDb - c.cnDeciDb) <= 1,
                     name + ": the library's C/N " + std::to_string(r.ex.cnDeciDb) + " is " +
                         std::to_string(c.cnDeciDb) + " (0.1 dB)");
        report.check(!k.cnrGiven, name + ": no DVBv5 C/N from cx24116");
        const std::uint16_t strength = cx24116Strength(c.levelDbm);
        report.check(k.strength == strength, name + ": the driver's strength " +
                                                 std::to_string(k.strength) + " is the AGC's " +
                                                 std::to_string(strength));
        const int percent = static_cast<int>(k.strength * 100 / 65535);
        report.check(std::abs(r.level - percent) <= 1, name + ": L " + std::to_string(r.level) +
                                                           " is the driver's " +
                                                           std::to_string(percent) + " %");
    }
    // The other scale: Es/N0 in 0.1 dB (esno_snr=1), which the library tells
    // from the percentage by its value.
    if (report.check(writeFile(esno, "1"), "esno_snr=1 set")) {
        sleepMs(1200);
        const Reading r = readFigures(lib);
        const KernelFigures k = kernelFigures();
        report.figure("with esno_snr=1: " + r.text() + ", kernel SNR " + std::to_string(k.snr) +
                      ";");
        report.check(k.ok && k.snr == 97, "esno_snr=1: the driver reads 97");
        report.check(r.hasCn() && r.ex.cnDeciDb == 97, "esno_snr=1: the library's C/N is 9.7 dB");
        writeFile(esno, "0");
    }
    report.check(Stick::saw("switch port 2"), "DiSEqC port 2 reached the switch");
    report.check(Stick::saw("burst B"), "the burst of port 2 (B) went with the command");
    report.check(Stick::saw("lnb 13V") && Stick::saw("lnb 18V"), "13 and 18 V reached the LNB");
    report.check(Stick::saw("tone on"), "the 22 kHz tone reached the LNB");
    report.check(Stick::saw("lock S ") && Stick::saw("lock S2 "), "the chip locked both");
    // Nothing there: DVB-S, then DVB-S2 until a try shows nothing at the IF.
    const TuneOutcome empty = tuneAndRead(lib, 11600, kVertical, kLowLof, fec::Auto);
    // The library's tries (one line each in its log) and the driver's passes.
    const std::string logText = log.text();
    int tries = 0;
    for (std::size_t at = logText.find("IF 1850000 kHz SR"); at != std::string::npos;
         at = logText.find("IF 1850000 kHz SR", at + 1))
        ++tries;
    report.figure("empty point: tune " + fixed1(empty.tuneMs) + " ms, " + std::to_string(tries) +
                  " tries, " + empty.settled.text() + ";");
    report.check(empty.issued == 1 && !empty.atOnce.locked() && !empty.settled.locked() &&
                     empty.settled.quality == 0,
                 "empty point: no lock, quality 0");
    // One try of each system tells that nothing is there.
    report.check(tries == 2, "empty point: one try of each system");
    report.check(log.contains("no lock after"), "no lock logged");
    if (stick.plugged()) {
        report.figure("fx2: " + Stick::figureOf("fx2 firmware") + ";");
        report.figure("cx24116: " + Stick::figureOf("cx24116 firmware") + ";");
        report.check(Stick::saw("cx24116 firmware 32768 bytes"),
                     "the cx24116 firmware reached the chip");
    }
    lib.release();
    stick.stop();
    std::istringstream lines(Stick::events());
    for (std::string line; std::getline(lines, line);)
        std::printf("  stick: %s\n", line.c_str());
    return !report.failed();
}

// The C/N m88ds3103_read_status makes of what the model's registers give
// for a carrier's C/N, in 0.001 dB: DVB-S 10 log10 of 0xff / 8 (a whole
// number 1..31), DVB-S2 10 log10 of signal / noise in whole numbers (signal
// 0xff^2 / 2, noise that over the carrier's ratio, as the model rounds it).
long long m88ds3103CnrMilliDb(double cnDb, bool s2)
{
    const double ratio = std::pow(10.0, cnDb / 10.0);
    if (!s2) {
        const long reading = std::clamp(std::lround(ratio), 1L, 31L);
        return std::llround(10'000.0 * std::log10(static_cast<double>(reading)));
    }
    const long signal = 0xFF * 0xFF >> 1;
    const long noise = std::max(1L, std::lround(signal / ratio));
    return std::llround(10'000.0 * std::log10(static_cast<double>(signal / noise)));
}

// The S960 on its own drivers (dvb-usb-dvbsky, m88ds3103, ts2020 as ts2022):
// the library finds the m88ds3103, tunes a DVB-S carrier with FEC auto and a
// DVB-S2 one with its code through port 2, reads lock, the symbol rate the
// chip found, C/N and level, compared with the driver's own conversion, and
// finds nothing at an empty point.
bool runStickM88ds3103(const Library &lib, Report &report, const LogCapture &log)
{
    Stick stick;
    if (!stick.start(report, kS960.args({"--carrier", "11495:V:27500:S:QPSK:3/4:10.4:-45:2",
                                         "--carrier", "12303:H:27500:S2:8PSK:2/3:9.7:-50:2"})))
        return false;
    // What FEC auto locked before would spare the search its first try.
    forgetFecSettings();
    if (!report.check(lib.init() == 1, "DW_InitDevCtl"))
        return false;
    report.check(log.contains(kS960.frontendName), "the library uses the m88ds3103 frontend");
    report.check(log.contains(kS960.familyName), "as the m88ds3103 family");
    lib.setPort(2);
    struct Row
    {
        const char *name;
        int frequencyMHz;
        int polarization;
        int lofMHz;
        unsigned code;
        bool s2;
        double cnDb; // the model's
        int levelDbm;
    };
    const Row rows[] = {
        {"DVB-S, FEC auto", 11495, kVertical, kLowLof, fec::Auto, false, 10.4, -45},
        {"DVB-S2 8PSK 2/3", 12303, kHorizontal, kHighLof, fec::S2_8psk_2_3, true, 9.7, -50},
    };
    for (const Row &c : rows) {
        const std::string name = c.name;
        const TuneOutcome o = tuneAndRead(lib, c.frequencyMHz, c.polarization, c.lofMHz, c.code);
        report.figure(name + ": lock seen by the library " + fixed1(o.tuneMs) + " ms, " +
                      o.atOnce.text() + ";");
        report.check(o.issued == 1 && o.atOnce.locked() && o.atOnce.quality > 0,
                     name + ": the tune leaves a lock");
        report.check(o.atOnce.ex.valid & ORVANTA_VALID_FOUND_SYMBOL_RATE &&
                         std::abs(o.atOnce.ex.foundSymbolRateBd - 27'500'000) < 1000,
                     name + ": the symbol rate the chip found, " +
                         std::to_string(o.atOnce.ex.foundSymbolRateBd) + " Bd");
        // The tuner's gain is sampled every 2 s (ts2020_stat_work).
        sleepMs(2200);
        const Reading r = readFigures(lib);
        const KernelFigures k = kernelFigures();
        report.figure(name + " after 2.2 s: " + r.text() + ", kernel SNR " + std::to_string(k.snr) +
                      " C/N " + fixed1(k.cnrMilliDb / 1000.0) + " dB strength " +
                      std::to_string(k.strength) + " (" + fixed1(k.strengthMilliDb / 1000.0) +
                      " dB);");
        if (!report.check(k.ok, name + ": the kernel's figures read"))
            continue;
        report.check(r.locked(), name + ": still locked");
        // The driver's figure from the chip's registers; intlog10 is exact
        // to a few 0.001 dB.
        const long long cnr = m88ds3103CnrMilliDb(c.cnDb, c.s2);
        report.check(k.cnrGiven && std::llabs(k.cnrMilliDb - cnr) <= 5,
                     name + ": the driver's C/N " + std::to_string(k.cnrMilliDb) + " is " +
                         std::to_string(cnr) + " (0.001 dB)");
        // m88ds3103_read_snr: the DVBv5 figure in 0.1 dB.
        report.check(k.snr == k.cnrMilliDb / 100, name + ": the legacy SNR is the DVBv5 C/N");
        report.check(r.hasCn() && r.ex.cnDeciDb == k.cnrMilliDb / 100,
                     name + ": the library's C/N " + std::to_string(r.ex.cnDeciDb) +
                         " is the driver's");
        const int kernelPercent = static_cast<int>(std::lround(k.strength * 100.0 / 65535));
        report.check(std::abs(r.level - kernelPercent) <= 1,
                     name + ": L " + std::to_string(r.level) + " is the driver's " +
                         std::to_string(kernelPercent) + " %");
        report.check(k.strengthInDb && std::abs(k.strengthMilliDb - c.levelDbm * 1000) <= 2000,
                     name + ": the tuner's gain reads the carrier's level");
    }
    report.check(Stick::saw("switch port 2"), "DiSEqC port 2 reached the switch");
    report.check(Stick::saw("lnb 13V") && Stick::saw("lnb 18V"), "13 and 18 V reached the LNB");
    report.check(Stick::saw("tone on"), "the 22 kHz tone reached the LNB");
    report.check(Stick::saw("lock S ") && Stick::saw("lock S2 "), "the chip locked both");
    // Nothing there: no lock, the library's whole wait for both systems.
    const TuneOutcome empty = tuneAndRead(lib, 11600, kVertical, kLowLof, fec::Auto);
    report.figure("empty point: tune " + fixed1(empty.tuneMs) + " ms, " + empty.settled.text() +
                  ";");
    report.check(empty.issued == 1 && !empty.atOnce.locked() && !empty.settled.locked() &&
                     empty.settled.quality == 0,
                 "empty point: no lock, quality 0");
    report.check(log.contains("no lock after"), "no lock logged");
    report.figure("m88ds3103: " + Stick::figureOf("m88ds3103 firmware") + ";");
    report.check(Stick::saw("m88ds3103 firmware 12288 bytes"),
                 "the m88ds3103 firmware reached the chip");
    lib.release();
    stick.stop();
    std::istringstream lines(Stick::events());
    for (std::string line; std::getline(lines, line);)
        std::printf("  stick: %s\n", line.c_str());
    return !report.failed();
}

// The model's stv0299 (stick_stv0299.py) through the driver's conversions:
// stv0299_read_snr gives 3 x (0xffff - noise - 0xa100), the noise indicator
// falling 0x400 a dB; stv0299_read_signal_strength gives (0xffff - AGC2) x
// 5 / 4, the AGC linear from -100 to -20 dBm.
std::uint16_t stv0299Snr(int cnDeciDb)
{
    const long xsnr = std::lround(cnDeciDb / 10.0 * 0x400);
    return static_cast<std::uint16_t>(std::clamp(3 * xsnr, 0L, 0xFFFFL));
}

std::uint16_t stv0299Strength(double levelDbm)
{
    const double level = std::clamp(levelDbm, -100.0, -20.0);
    const long strength = std::lround((level + 100.0) / 80.0 * 0xFFFF);
    const long agc = 0xFFFF - strength * 4 / 5;
    return static_cast<std::uint16_t>(std::clamp((0xFFFF - agc) * 5 / 4, 0L, 0xFFFFL));
}

// The DW2102 on its own drivers: the library finds the stv0299, tunes a
// DVB-S carrier with FEC auto (low band, 13 V) and one with its code (high
// band, 18 V, tone) through port 2, reads lock, FEC read back and the
// driver's relative figures; a DVB-S2 carrier gives a carrier but no lock on
// this DVB-S chip; then an empty point.
bool runStickStv0299(const Library &lib, Report &report, const LogCapture &log)
{
    Stick stick(kDw2102.frontendName);
    if (!stick.start(report,
                     kDw2102.args({"--carrier", "11495:V:27500:S:QPSK:3/4:10.4:-45:2", "--carrier",
                                   "12303:H:27500:S:QPSK:5/6:8.0:-50:2", "--carrier",
                                   "11900:H:27500:S2:QPSK:3/4:9.0:-50:2"}),
                     true))
        return false;
    forgetFecSettings();
    if (!report.check(lib.init() == 1, "DW_InitDevCtl"))
        return false;
    report.check(log.contains(kDw2102.frontendName), "the library uses the stv0299 frontend");
    report.check(log.contains(kDw2102.familyName), "as the stv0299 family");
    lib.setPort(2);
    struct Row
    {
        const char *name;
        int frequencyMHz;
        int polarization;
        int lofMHz;
        unsigned code;
        int cnDeciDb; // the model's
        double levelDbm;
    };
    const Row rows[] = {
        {"DVB-S 3/4, FEC auto", 11495, kVertical, kLowLof, fec::Auto, 104, -45},
        {"DVB-S 5/6", 12303, kHorizontal, kHighLof, fec::S_5_6, 80, -50},
    };
    for (const Row &c : rows) {
        const std::string name = c.name;
        const TuneOutcome o = tuneAndRead(lib, c.frequencyMHz, c.polarization, c.lofMHz, c.code);
        report.figure(name + ": lock seen by the library " + fixed1(o.tuneMs) + " ms, " +
                      o.atOnce.text() + ";");
        report.check(o.issued == 1 && o.atOnce.locked() && o.atOnce.quality > 0,
                     name + ": the tune leaves a lock");
        const Reading r = figuresWithin(lib, 3000);
        const KernelFigures k = kernelFigures();
        report.figure(name + ": " + r.text() + ", kernel SNR " + std::to_string(k.snr) +
                      " strength " + std::to_string(k.strength) + ";");
        if (!report.check(k.ok, name + ": the kernel's figures read"))
            continue;
        report.check(r.locked(), name + ": still locked");
        const std::uint16_t snr = stv0299Snr(c.cnDeciDb);
        report.check(k.snr == snr, name + ": the driver's SNR " + std::to_string(k.snr) +
                                       " is the noise indicator's " + std::to_string(snr));
        const std::uint16_t strength = stv0299Strength(c.levelDbm);
        report.check(k.strength == strength, name + ": the driver's strength " +
                                                 std::to_string(k.strength) + " is the AGC's " +
                                                 std::to_string(strength));
        // Relative figures: quality and level are the driver's percentages,
        // and no dB is made up from them.
        report.check(std::abs(r.quality - relativePercentOf(k.snr)) <= 1,
                     name + ": Q " + std::to_string(r.quality) + " is the driver's " +
                         std::to_string(relativePercentOf(k.snr)) + " %");
        report.check(std::abs(r.level - relativePercentOf(k.strength)) <= 1,
                     name + ": L " + std::to_string(r.level) + " is the driver's " +
                         std::to_string(relativePercentOf(k.strength)) + " %");
        report.check(!r.hasCn(), name + ": no C/N in dB from a relative SNR");
        report.check(!k.cnrGiven, name + ": no DVBv5 C/N from stv0299");
    }
    // VSTATUS's FEC and the symbol rate registers, as stv0299_get_frontend
    // reads them: FEC auto found 3/4.
    report.check(log.contains("read back: DVB-S QPSK 3/4") && log.contains("SR 27500000"),
                 "read back: 3/4 and the rate");
    report.check(Stick::saw("switch port 2"), "DiSEqC port 2 reached the switch");
    report.check(Stick::saw("lnb 13V") && Stick::saw("lnb 18V"), "13 and 18 V reached the LNB");
    report.check(Stick::saw("tone on"), "the 22 kHz tone reached the LNB");
    report.check(Stick::saw("FEC mask 1f") && Stick::saw("FEC mask 08"),
                 "FEC auto searched every rate, 5/6 only its own");
    report.check(Stick::count("lock S ") >= 2, "the chip locked both");
    // A DVB-S2 carrier: the chip's carrier loop finds it, its Viterbi
    // decoder (DVB-S only) does not lock.
    const TuneOutcome s2 = tuneAndRead(lib, 11900, kHorizontal, kHighLof, fec::Auto);
    report.figure("DVB-S2 carrier: tune " + fixed1(s2.tuneMs) + " ms, " + s2.settled.text() + ";");
    report.check(s2.issued == 1 && !s2.atOnce.locked() && !s2.settled.locked(),
                 "DVB-S2 carrier: no lock");
    // Nothing there: no lock within the library's wait.
    const TuneOutcome empty = tuneAndRead(lib, 11600, kVertical, kLowLof, fec::Auto);
    report.figure("empty point: tune " + fixed1(empty.tuneMs) + " ms, " + empty.settled.text() +
                  ";");
    report.check(empty.issued == 1 && !empty.atOnce.locked() && !empty.settled.locked() &&
                     empty.settled.quality == 0,
                 "empty point: no lock, quality 0");
    report.check(log.contains("no lock after"), "no lock logged");
    if (stick.plugged()) {
        report.figure("fx2: " + Stick::figureOf("fx2 firmware") + ";");
        report.check(Stick::saw("fx2 firmware 2048 bytes"), "the FX2 firmware reached the bridge");
    }
    lib.release();
    stick.stop();
    std::istringstream lines(Stick::events());
    for (std::string line; std::getline(lines, line);)
        std::printf("  stick: %s\n", line.c_str());
    return !report.failed();
}

// A carrier the LNB's drift put 3 MHz above where it is asked, at 5 MS/s:
// stv0299 leaves it to the core's zigzag, whose fast pass reaches drifts of
// 2 MHz (the model's derotator catches 1 MHz) some 50 positions of 100 ms
// and more in. The library's retunes start that pass again at drift 0; they
// must let it get there.
bool runStickStv0299Drift(const Library &lib, Report &report)
{
    Stick stick(kDw2102.frontendName);
    if (!stick.start(report,
                     kDw2102.args({"--carrier", "11498:V:5000:S:QPSK:3/4:10.4:-45",
                                   "--keeps-acquiring", "yes"}),
                     true))
        return false;
    if (!report.check(lib.init() == 1, "DW_InitDevCtl"))
        return false;
    lib.setPort(0);
    const auto start = Clock::now();
    const TuneOutcome o = tuneAndRead(lib, 11495, kVertical, kLowLof, fec::S_3_4, 5000);
    const double shown = o.settled.locked() ? msSince(start) : msToFigures(lib, 15'000);
    const double fromTune = shown < 0 ? -1 : msSince(start);
    report.figure("tune " + fixed1(o.tuneMs) + " ms, first figure " + msText(fromTune) +
                  " after the tune, the chip's " + Stick::figureOf("lock S ") + ", " +
                  std::to_string(Stick::count(" tune S")) + " set_frontends;");
    report.check(fromTune >= 0 && fromTune <= 15'000, "the figures within 15 s of the tune");
    report.check(Stick::saw("lock S "), "the chip locked");
    lib.release();
    return !report.failed();
}

struct Scenario
{
    std::string name;
    // "loaded" or "absent" (vidtv loaded on request); "stick": a USB stick
    // served by the scenario to the kernel's own driver (run with KT_STICK=1)
    const char *mode;
    std::string sky; // vidtv_bridge's parameters
    std::function<bool(const Library &, Report &, const LogCapture &)> run;
    bool needsLibrary = true;
};

// The scenarios every stick family runs, as rows of its own.
void addStickFamily(std::vector<Scenario> &list, const StickFamily &family)
{
    list.push_back(
        {"stick " + family.name + ": a 1 MS/s carrier the chip locks after the driver's loop",
         "stick", family.modules, [family](const Library &lib, Report &r, const LogCapture &log) {
             return runStickSlowCarrier(lib, r, log, family);
         }});
    const std::string prefix = "stick " + family.name + ": ";
    list.push_back({prefix + "each DiSEqC port", "stick", family.modules,
                    [family](const Library &lib, Report &r, const LogCapture &) {
                        return runStickPorts(lib, r, family);
                    }});
    // With a chip that stops acquiring after the driver's loop, only a new
    // tune from the library brings the figures (the core sends none).
    for (const bool keeps : {true, false}) {
        list.push_back(
            {prefix + "dish swept on, chip " + (keeps ? "keeps" : "stops") + " acquiring", "stick",
             family.modules, [family, keeps](const Library &lib, Report &r, const LogCapture &) {
                 return runStickSwept(lib, r, family, keeps);
             }});
    }
    for (const bool keeps : {true, false}) {
        for (const int awayMs : {3000, 15000}) {
            const std::string name = prefix + "lost for " + std::to_string(awayMs / 1000) +
                                     " s and back, chip " + (keeps ? "keeps" : "stops") +
                                     " acquiring";
            list.push_back(
                {name, "stick", family.modules,
                 [family, keeps, awayMs](const Library &lib, Report &r, const LogCapture &) {
                     return runStickLost(lib, r, family, keeps, awayMs);
                 }});
        }
    }
    // dw2102_disconnect takes the private state that the DW2104's and the
    // DW2102's properties never allocate (no size_of_priv): unplugging them
    // oopses this kernel, so they are not unplugged.
    // On the S960 the frontend lives in the m88ds3103's I2C client, which
    // the disconnect frees (dvbsky_frontend_detach, m88ds3103_remove) while a
    // descriptor still holds it: closing that descriptor afterwards writes
    // into freed memory (dvb_frontend_release), which oopsed this kernel in
    // one run of the row and not in another.
    if (!family.stays && family.unplugWhileOpenSafe) {
        list.push_back({prefix + "unplugged with the meter running, plugged again", "stick",
                        family.modules,
                        [family](const Library &lib, Report &r, const LogCapture &) {
                            return runStickUnplug(lib, r, family);
                        }});
    }
}

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;
    struct Row
    {
        const char *name;
        LockCase c;
    };
    static const Row lockRows[] = {
        {"lock low band V, FEC auto", {11362, kVertical, kLowLof, fec::Auto, 340}},
        {"lock low band H, DVB-S 3/4", {11362, kHorizontal, kLowLof, fec::S_3_4, 130}},
        {"lock high band H, DVB-S 1/2", {12188, kHorizontal, kHighLof, fec::S_1_2, 100}},
        {"lock high band V, DVB-S2 8PSK 2/3", {12188, kVertical, kHighLof, fec::S2_8psk_2_3, 175}},
        {"lock low band V, DVB-S2 QPSK 9/10", {11362, kVertical, kLowLof, fec::S2_Qpsk_9_10, 165}},
        {"lock high band, FEC auto", {12188, kVertical, kHighLof, fec::Auto, 340}},
        {"lock top edge of the range", {12750, kHorizontal, kHighLof, fec::S_3_4, 130}},
        {"empty point, FEC auto", {11500, kVertical, kLowLof, fec::Auto, 0}},
        {"empty point, DVB-S 3/4", {12300, kHorizontal, kHighLof, fec::S_3_4, 0}},
    };
    for (const Row &row : lockRows) {
        const LockCase c = row.c;
        list.push_back(
            {row.name, "loaded", kSky, [c](const Library &lib, Report &r, const LogCapture &log) {
                 return runLock(lib, r, log, c);
             }});
    }
    list.push_back({"limits in kHz after choosing DVB-S", "loaded", kSky,
                    [](const Library &lib, Report &r, const LogCapture &log) {
                        return runLimits(lib, r, log);
                    }});
    list.push_back({"busy", "loaded", kSky, [](const Library &lib, Report &r, const LogCapture &) {
                        return runBusy(lib, r);
                    }});
    list.push_back(
        {"permission", "loaded", kSky,
         [](const Library &lib, Report &r, const LogCapture &) { return runPermission(lib, r); }});
    list.push_back(
        {"no receiver, then plugged", "absent", kSky,
         [](const Library &lib, Report &r, const LogCapture &) { return runHotPlug(lib, r); }});
    list.push_back(
        {"unplugged while open, plugged again", "loaded", kSky,
         [](const Library &lib, Report &r, const LogCapture &) { return runUnplug(lib, r); }});
    // Near the library's wait for a lock, and well beyond it.
    for (int delay : {500, 1500}) {
        list.push_back({delay == 500 ? "slow start 500 ms" : "slow start 1500 ms", "loaded",
                        std::string(kSky) + " mock_power_up_delay_msec=" + std::to_string(delay),
                        [delay](const Library &lib, Report &r, const LogCapture &) {
                            return runSlowStart(lib, r, delay);
                        }});
    }
    list.push_back(
        {"unstable signal", "loaded",
         "vidtv_valid_dvb_s_freqs=11361900,12188000 max_frequency_shift_hz=200"
         " drop_tslock_prob_on_low_snr=30"
         " recover_tslock_prob_on_good_snr=50",
         [](const Library &lib, Report &r, const LogCapture &) { return runUnstable(lib, r); }});
    list.push_back({"stick ds3000: lock, DiSEqC, figures, empty point", "stick", "dw2102",
                    [](const Library &lib, Report &r, const LogCapture &log) {
                        return runStickDs3000(lib, r, log);
                    }});
    addStickFamily(list, kS660);
    list.push_back(
        {"stick ds3000: busy", "stick", "dw2102",
         [](const Library &lib, Report &r, const LogCapture &) { return runStickBusy(lib, r); }});
    list.push_back(
        {"stick ds3000: the whole program", "stick", "dw2102",
         [](const Library &, Report &r, const LogCapture &) { return runStickProgram(r); }, false});
    list.push_back({"stick m88ds3103: lock, DiSEqC, figures, empty point", "stick", "dvbsky",
                    [](const Library &lib, Report &r, const LogCapture &log) {
                        return runStickM88ds3103(lib, r, log);
                    }});
    addStickFamily(list, kS960);
    list.push_back({"the core's rules", "loaded", kSky,
                    [](const Library &, Report &r, const LogCapture &) { return runCoreRules(r); },
                    false});
    list.push_back({"the whole program", "loaded", kSky,
                    [](const Library &, Report &r, const LogCapture &) { return runProgram(r); },
                    false});
    // The DW2102 and the DW2104 stay plugged in from their first scenario on
    // (each on its own vhci port, found by its frontend's name), so their
    // scenarios come last, after every other frontend has gone.
    list.push_back({"stick stv0299: lock, DiSEqC, figures, empty point", "stick", "dw2102",
                    [](const Library &lib, Report &r, const LogCapture &log) {
                        return runStickStv0299(lib, r, log);
                    }});
    list.push_back({"stick stv0299: a 5 MS/s carrier 3 MHz off, found by the core's zigzag",
                    "stick", "dw2102", [](const Library &lib, Report &r, const LogCapture &) {
                        return runStickStv0299Drift(lib, r);
                    }});
    addStickFamily(list, kDw2102);
    // The cx24116's firmware may or may not raise CARRIER for a carrier of
    // the other system: FEC auto must find a DVB-S2 carrier either way.
    for (const bool other : {true, false}) {
        list.push_back({std::string("stick cx24116: lock, DiSEqC, figures, empty point, CARRIER "
                                    "for the other system: ") +
                            (other ? "yes" : "no"),
                        "stick", "dw2102",
                        [other](const Library &lib, Report &r, const LogCapture &log) {
                            return runStickCx24116(lib, r, log, other);
                        }});
    }
    addStickFamily(list, dw2104(true));
    return list;
}

void printLog(const std::string &text)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        std::printf("  log: %s\n", line.c_str());
}

int runOne(int argc, char **argv, const std::string &name)
{
    for (const Scenario &s : scenarios()) {
        if (name != s.name)
            continue;
        Report report;
        bool ok = false;
        const auto start = Clock::now();
        setenv("ORVANTA_DVB_DEBUG", "1", 1);
        std::string logText;
        {
            LogCapture log;
            if (s.needsLibrary) {
                Library lib;
                if (report.check(lib.load(), "library loaded with its exports"))
                    ok = s.run(lib, report, log);
            } else {
                QApplication app(argc, argv);
                ok = s.run(Library{}, report, log);
            }
            logText = log.text();
        }
        ok = ok && !report.failed();
        report.figure("(" + fixed1(msSince(start)) + " ms)");
        printLog(logText);
        std::printf("%s\n", report.line(name).c_str());
        std::fflush(stdout);
        return ok ? 0 : 1;
    }
    std::printf("KT FAIL %s: no such scenario\n", name.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    mkdir(kRequests, 0777);
    if (argc >= 2 && std::strcmp(argv[1], "list") == 0) {
        for (const Scenario &s : scenarios())
            std::printf("%s|%s|%s\n", s.name.c_str(), s.mode, s.sky.c_str());
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "run") == 0)
        return runOne(argc, argv, argv[2]);
    std::fprintf(stderr, "usage: %s list | run NAME\n", argv[0]);
    return 2;
}
