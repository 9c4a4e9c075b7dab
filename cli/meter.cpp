// The meter: the main window's lock, then a reading every 800 ms (or
// --interval) on the
// terminal's display or as plain lines, the page server's pages and the
// signal log beside it.
#include "cli/commands.h"
#include "cli/display.h"
#include "cli/session.h"
#include "cli/tone.h"
#include "monitor/live.h"
#include "monitor/loglines.h"
#include "monitor/meterrules.h"
#include "monitor/page.h"
#include "monitor/pageserver.h"
#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/textfile.h"
#include "platform/wait.h"
#include "runners/meterrunner.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>

#include <cstdio>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cli {
namespace {

constexpr double kTickMs = 800;
constexpr double kLogMs = 10000;

void write(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The signal log file: each line goes out whole as it comes, in the log's
// own format (Windows-1251, CR LF), so the file is complete at any moment.
class LogFile
{
public:
    explicit LogFile(const QString &path) : m_file(path)
    {
        if (!path.isEmpty() && !m_file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw Failure{
                QStringLiteral("--log: cannot open %1: %2").arg(path, m_file.errorString())};
    }
    bool active() const { return m_file.isOpen(); }
    void add(const QString &line)
    {
        if (!active())
            return;
        const QByteArray bytes = platform::toCp1251(line) + "\r\n";
        if (m_file.write(bytes) != bytes.size() || !m_file.flush())
            throw Failure{QStringLiteral("--log: %1").arg(m_file.errorString())};
    }

private:
    QFile m_file;
};

QString plainTime()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QByteArray csvTenths(const std::optional<OrvantaSignalEx> &f, unsigned bit, std::int32_t v)
{
    if (!f || !(f->valid & bit))
        return {};
    return QByteArray::number(v / 10.0, 'f', 1);
}

// One tick as a line of `format`: text for people, the live page's JSON, or
// CSV under its header line.
QByteArray plainLine(Format format, const monitor::LiveReading &live,
                     const receiver::Tuning &tuning, const QString &trouble)
{
    const std::optional<OrvantaSignalEx> &figures = live.extended;
    const bool locked = monitor::isLocked(live);
    if (format == Format::Json)
        return monitor::liveJson(live) + '\n';
    if (format == Format::Csv)
        return QDateTime::fromMSecsSinceEpoch(live.timeMs, Qt::UTC)
                   .toString(Qt::ISODateWithMs)
                   .toUtf8() +
               ',' + QByteArray::number(live.tick) + ',' + QByteArray::number(live.quality) + ',' +
               QByteArray::number(live.level) + ',' + (locked ? "1" : "0") + ',' +
               csvTenths(figures, ORVANTA_VALID_CN, figures ? figures->cnDeciDb : 0) + ',' +
               csvTenths(figures, ORVANTA_VALID_LEVEL_DBM, figures ? figures->levelDeciDbm : 0) +
               '\n';
    // What the library says is wrong comes first, as in the window.
    const QString state = !trouble.isEmpty() ? trouble
                          : figures
                              ? monitor::statusLineText(*figures, tuning.polarization,
                                                        tuning.lofMHz, monitor::kCommandLockWords)
                              : (locked ? QStringLiteral("LOCK") : QStringLiteral("NO LOCK"));
    return (plainTime() + QStringLiteral("  L %1  Q %2   ").arg(live.level).arg(live.quality) +
            state)
               .toUtf8() +
           '\n';
}

} // namespace

int runMeter(const Options &o)
{
    const std::optional<monitor::Site> site = chosenSite(o);
    const double tickMs = o.intervalMs > 0 ? o.intervalMs : kTickMs;
    enterWorkdir(o);
    const ChosenTransponder t = chooseTransponder(o);
    const Format format =
        o.format.value_or(::isatty(STDOUT_FILENO) ? Format::Screen : Format::Text);
    LogFile log(o.logFile);
    Receiver rx(o);

    monitor::PageServer server;
    if (o.serve) {
        QHostAddress address(QHostAddress::Any);
        if (!o.serveAddress.isEmpty() && !address.setAddress(o.serveAddress))
            throw UsageError{QStringLiteral("--serve: '%1' is not an address").arg(o.serveAddress)};
        try {
            server.start(o.servePort, address);
        } catch (const platform::Error &e) {
            throw Failure{QStringLiteral("--serve: %1").arg(e.message())};
        }
        const QStringList urls =
            monitor::liveUrls(address, server.port(), QNetworkInterface::allAddresses());
        std::fprintf(stderr, "orvanta-cli: live page on %s\n",
                     qUtf8Printable(urls.join(QLatin1Char(' '))));
    }

    // The lock, as the main window's: tuning values from the fields, then the
    // tuning sequence with its message point.
    receiver::Tuning tuning = t.tuning;
    runners::MeterRunner meter(rx.handle());
    meter.lock(t.fields, tuning);
    if (log.active())
        for (const QString &line :
             monitor::logHeader(t.frequencyText, t.symbolRateText,
                                receiver::kPolarizationTexts[t.tuning.polarization]))
            log.add(line);

    // The tone through the sound device, or the bell when there is none.
    std::optional<ToneOutput> tone;
    bool toneBell = false;
    if (o.tone) {
        tone.emplace();
        if (!tone->active()) {
            std::fprintf(stderr, "orvanta-cli: --tone: %s; the terminal bell rings instead\n",
                         qPrintable(tone->why()));
            tone.reset();
            toneBell = true;
        }
    }

    const ColourDepth depth = colourDepthFromEnvironment();
    MeterView view;
    view.transponder = t.description;
    // Where to point: only with the site and the list's orbital position.
    if (site && t.orbitalTenthsEast)
        view.pointing = monitor::pointingText(*site, *t.orbitalTenthsEast);
    if (format != Format::Screen && !view.pointing.isEmpty())
        std::fprintf(stderr, "orvanta-cli: %s\n", view.pointing.toUtf8().constData());
    view.footer = QStringLiteral("Ctrl-C: конец") +
                  (o.bell || toneBell ? QStringLiteral("   звук: сигнал терминала") : QString()) +
                  (tone ? QStringLiteral("   тон: высота по качеству") : QString());
    const auto drawScreen = [&] {
        winsize ws{};
        int columns = 80, rows = 24;
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
            columns = ws.ws_col, rows = ws.ws_row;
        write(renderScreen(view, columns, rows, depth));
    };
    if (format == Format::Screen) {
        setTerminalRestore(kLeaveScreen);
        write(kEnterScreen);
    }
    if (format == Format::Csv)
        write("time,tick,quality,level,locked,cn_db,level_dbm\n");

    QElapsedTimer clock;
    clock.start();
    const auto now = [&] { return clock.nsecsElapsed() / 1e6 * timeDivisor(); };
    double nextTick = tickMs, nextLog = kLogMs;
    std::uint64_t tick = 0;
    std::optional<monitor::ChangeThrottle> throttle;
    if (o.everySeconds)
        throttle.emplace(*o.everySeconds * 1000.0);
    try {
        for (;;) {
            pause(std::min(nextTick, log.active() ? nextLog : nextTick) - now(),
                  format == Format::Screen);
            if (takeResize() && format == Format::Screen && tick > 0)
                drawScreen();
            if (log.active() && now() >= nextLog) {
                if (const auto r = meter.logTick())
                    log.add(monitor::logLine(monitor::logClock(), QLocale(), r->level, r->quality));
                // As the window's timers: the next interval counts from the
                // end of this tick, so a slow receiver never brings a burst.
                nextLog = now() + kLogMs;
            }
            if (now() < nextTick)
                continue;
            const std::optional<runners::MeterReading> r = meter.tick();
            if (!r) {
                nextTick = now() + tickMs;
                continue;
            }
            const std::optional<OrvantaSignalEx> &figures = r->figures;
            const monitor::LiveReading live = meter.live(
                *r, tuning, {t.satellite, t.lineNumber, t.lineText, t.orbitalTenthsEast}, site);
            ++tick;
            if (o.serve) {
                platform::writeFileAtomically(monitor::kPageFileName,
                                              monitor::pageBytes(r->quality, r->level));
                server.publish(live);
            }
            const bool locked = r->locked;
            if (tone)
                tone->set(locked ? std::optional<int>(r->quality) : std::nullopt);
            // Without a sound device the bell stands in: once per reading with a lock.
            if (toneBell && locked) {
                if (format == Format::Screen)
                    write("\a");
                else if (::isatty(STDERR_FILENO))
                    std::fputs("\a", stderr);
            }
            switch (format) {
            case Format::Screen:
                view.quality = r->quality;
                view.level = r->level;
                view.locked = locked;
                // What the library says is wrong comes first, as in the window.
                view.figures =
                    !r->trouble.isEmpty() ? r->trouble
                    : figures             ? monitor::statusLineText(*figures, tuning.polarization,
                                                                    tuning.lofMHz, monitor::kCommandLockWords)
                                          : QString();
                drawScreen();
                if (o.bell) {
                    const monitor::ClipChoice clips = monitor::clipsFor(r->quality);
                    if (clips.fair || clips.good)
                        write("\a");
                }
                break;
            default:
                // A journal wants the changes, not a line every tick.
                if (!throttle || throttle->due(locked, now()))
                    write(plainLine(format, live, tuning, r->trouble));
                break;
            }
            nextTick = now() + tickMs;
        }
    } catch (...) {
        if (format == Format::Screen) {
            write(kLeaveScreen);
            setTerminalRestore(nullptr);
        }
        if (o.serve)
            server.stop();
        throw;
    }
}

} // namespace cli
