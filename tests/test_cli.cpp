// orvanta-cli driven as a person or a script drives it: as a process, its
// output read from a pipe or from a terminal (tmux), the simulated receiver
// keeping its journal in a file. What it does is compared with what the
// windows do in this process for the same lists.
#include "app/form1.h"
#include "app/form2.h"
#include "app/form3.h"
#include "app/form5.h"
#include "app/form6.h"
#include "app/globals.h"
#include "monitor/live.h"
#include "monitor/meterrules.h"
#include "monitor/pointing.h"
#include "platform/cp1251.h"
#include "tests/support/built.h"
#include "tests/support/fixture.h"
#include "tests/support/http.h"
#include "tests/support/testmain.h"
#include "widgets/graphiclabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <array>
#include <csignal>

using testing_support::FixtureOptions;
using testing_support::ProgramFixture;

namespace {

const QString kCli = QStringLiteral(ORVANTA_BINARY_DIR "/orvanta-cli");

QByteArray demoList(const QString &name)
{
    QFile f(QStringLiteral(ORVANTA_SOURCE_DIR "/demo/Transponders/") + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The demo lists, the same in the window's folder and the command's.
FixtureOptions demoLists()
{
    FixtureOptions o;
    for (const char *n : {"DemoKu19E.ini", "DemoCircular36E.ini", "OrvantaDemo13E.ini"})
        o.lists[QString::fromLatin1(n)] = demoList(QString::fromLatin1(n));
    return o;
}

struct Run
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QByteArray out, err;
    QStringList journal;
    QStringList lines() const
    {
        return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
};

// Runs the command in `workdir`; when `untilLines` is set, sends `signal`
// once that many lines came out (the meter runs until it is told to end), or
// once the receiver's journal holds `untilCalls` calls. Its waits run
// `timeDivisor` times faster.
// More environment for the next commands a test runs (the simulated
// receiver's test seams).
QMap<QString, QString> g_extraEnvironment;

Run runCli(const QStringList &args, const QString &workdir, int untilLines = 0,
           int signal = SIGTERM, int untilCalls = 0, int presses = 1, const QString &tuneMs = {},
           const QString &timeDivisor = QStringLiteral("1000"))
{
    QTemporaryDir tmp;
    const QString journal = tmp.filePath(QStringLiteral("journal.txt"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANTA_CLI_TIME_DIVISOR"), timeDivisor);
    env.insert(QStringLiteral("ORVANTA_SIM_JOURNAL"), journal);
    if (!tuneMs.isEmpty())
        env.insert(QStringLiteral("ORVANTA_SIM_TUNE_MS"), tuneMs);
    for (auto it = g_extraEnvironment.cbegin(); it != g_extraEnvironment.cend(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workdir);
    testing_support::startBuilt(p, kCli, args);
    Run r;
    if (!p.waitForStarted(5000))
        return r;
    p.closeWriteChannel();
    if (untilLines > 0 || untilCalls > 0) {
        QDeadlineTimer deadline(20000);
        const auto calls = [&] {
            QFile j(journal);
            return j.open(QIODevice::ReadOnly) ? int(j.readAll().count('\n')) : 0;
        };
        while (r.out.count('\n') < untilLines && !deadline.hasExpired() &&
               p.state() == QProcess::Running) {
            p.waitForReadyRead(100);
            r.out += p.readAllStandardOutput();
        }
        while (calls() < untilCalls && !deadline.hasExpired() && p.state() == QProcess::Running)
            QThread::msleep(10);
        for (int i = 0; i < presses; ++i) {
            if (i > 0)
                QThread::msleep(50);
            // A command that already ended has no process id: kill(0) would
            // signal this test's own process group.
            if (p.state() != QProcess::Running || p.processId() <= 0)
                break;
            ::kill(pid_t(p.processId()), signal);
        }
    }
    if (!p.waitForFinished(30000))
        p.kill();
    r.out += p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    QFile j(journal);
    if (j.open(QIODevice::ReadOnly))
        r.journal = QString::fromUtf8(j.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

// The receiver calls of a lock: from after the start to the first query.
QStringList lockCalls(const QStringList &journal)
{
    QStringList out;
    bool started = false;
    for (const QString &line : journal) {
        if (line == QLatin1String("InitDevCtl")) {
            started = true;
            continue;
        }
        if (!started || line == QLatin1String("GetStatusText"))
            continue;
        out << line;
        if (line == QLatin1String("QuerySignal"))
            break;
    }
    return out;
}

int satelliteIndex(const QString &name)
{
    return Form1->ComboBox3->findText(name);
}

// The user's choice in the main window: satellite, line, port and converter.
void chooseInWindow(const QString &satellite, int line, int diseqc, int lnbIndex,
                    const QString &lof)
{
    Form1->ComboBox3->setCurrentIndex(satelliteIndex(satellite));
    Form1->ComboBox3Change();
    if (line > 0) {
        Form1->ComboBox4->setCurrentIndex(line - 1);
        Form1->ComboBox4Change();
    }
    Form1->ComboBox2->setCurrentIndex(diseqc);
    if (lnbIndex >= 0) {
        Form1->ComboBox5->setCurrentIndex(lnbIndex);
        Form1->ComboBox5Change();
        Form1->Edit3->setText(lof);
    }
}

QStringList listItems(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The digits of the terminal display as a person reads them: four cells wide,
// five high, '#' filled.
const std::array<std::array<const char *, 5>, 11> kGlyphs{{
    {"####", "#  #", "#  #", "#  #", "####"},
    {"  # ", " ## ", "  # ", "  # ", " ###"},
    {"####", "   #", "####", "#   ", "####"},
    {"####", "   #", " ###", "   #", "####"},
    {"#  #", "#  #", "####", "   #", "   #"},
    {"####", "#   ", "####", "   #", "####"},
    {"####", "#   ", "####", "#  #", "####"},
    {"####", "   #", "  # ", " #  ", " #  "},
    {"####", "#  #", "####", "#  #", "####"},
    {"####", "#  #", "####", "   #", "####"},
    {"    ", "    ", "####", "    ", "    "},
}};

// Filled cells of `rows` between columns [from, to), trimmed of blank
// columns and rows at the edges.
QStringList trimmedPattern(QStringList rows)
{
    int left = INT_MAX, right = -1;
    for (const QString &r : rows)
        for (int c = 0; c < r.size(); ++c)
            if (r[c] != QLatin1Char(' '))
                left = std::min(left, c), right = std::max(right, c);
    QStringList out;
    for (QString &r : rows)
        out << (right < 0 ? QString() : r.leftJustified(right + 1).mid(left, right - left + 1));
    return out;
}

QStringList drawNumber(int value, int scale)
{
    QStringList rows;
    const QString digits = QString::number(value);
    for (int r = 0; r < 5 * scale; ++r) {
        QString row;
        for (int i = 0; i < digits.size(); ++i) {
            if (i > 0)
                row += QString(scale, QLatin1Char(' '));
            const int g = digits[i] == QLatin1Char('-') ? 10 : digits[i].digitValue();
            for (const char c : std::string_view(kGlyphs[size_t(g)][size_t(r / scale)]))
                row += QString(scale, c == '#' ? QLatin1Char('#') : QLatin1Char(' '));
        }
        rows << row;
    }
    return trimmedPattern(rows);
}

// The number a block of big digits shows; nothing when it shows none.
std::optional<int> readBigNumber(const QStringList &block, int scale)
{
    const QStringList seen = trimmedPattern(block);
    for (int v = -99; v <= 255; ++v)
        if (drawNumber(v, scale) == seen)
            return v;
    return std::nullopt;
}

// A terminal of our own: a private tmux server running one command.
class Tmux
{
public:
    Tmux() : m_socket(QStringLiteral("orvanta-cli-test-%1").arg(QCoreApplication::applicationPid()))
    {}
    ~Tmux() { run({QStringLiteral("kill-server")}); }
    QByteArray run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("tmux"),
                QStringList{QStringLiteral("-L"), m_socket, QStringLiteral("-f"),
                            QStringLiteral("/dev/null")} +
                    args);
        p.waitForFinished(10000);
        return p.readAllStandardOutput();
    }
    QStringList screen(bool colours = false)
    {
        QStringList a{QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"),
                      QStringLiteral("m")};
        if (colours)
            a << QStringLiteral("-e");
        return QString::fromUtf8(run(a)).split(QLatin1Char('\n'));
    }

private:
    QString m_socket;
};

// Each character of an escaped screen line with its foreground SGR colour
// ("5;196", "2;0;128;0" or "" for the default).
QList<std::pair<QChar, QString>> colouredCells(const QString &line)
{
    QList<std::pair<QChar, QString>> cells;
    QString fg;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QChar(0x1b) && i + 1 < line.size() && line[i + 1] == QLatin1Char('[')) {
            const qsizetype end = line.indexOf(QLatin1Char('m'), i);
            const QStringList p = line.mid(i + 2, end - i - 2).split(QLatin1Char(';'));
            for (qsizetype k = 0; k < p.size(); ++k) {
                if (p[k] == QLatin1String("0") || p[k].isEmpty() || p[k] == QLatin1String("39"))
                    fg.clear();
                else if (p[k] == QLatin1String("38") && k + 2 < p.size() &&
                         p[k + 1] == QLatin1String("5"))
                    fg = QStringLiteral("5;") + p[k + 2], k += 2;
                else if (p[k] == QLatin1String("38") && k + 4 < p.size())
                    fg = p.mid(k + 1, 4).join(QLatin1Char(';')), k += 4;
                else if (p[k] == QLatin1String("48"))
                    k += p.value(k + 1) == QLatin1String("5") ? 2 : 4;
            }
            i = end;
            continue;
        }
        cells.append({line[i], fg});
    }
    return cells;
}

// The 256-colour palette entry a terminal shows for each of the meter's bands.
QString paletteOf(monitor::Colour c)
{
    const std::map<std::tuple<int, int, int>, int> bands{{{0, 0, 0}, 16},
                                                         {{255, 0, 0}, 196},
                                                         {{0, 128, 0}, 28},
                                                         {{0, 0, 255}, 21},
                                                         {{128, 0, 128}, 90}};
    const auto it = bands.find({c.r, c.g, c.b});
    return it == bands.end() ? QString() : QStringLiteral("5;%1").arg(it->second);
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void optionErrors_data();
    void optionErrors();
    void transponderWays_data();
    void transponderWays();
    void meterFormats_data();
    void meterFormats();
    void serveAnswersOverLoopback_data();
    void meterJsonQuotesListText_data();
    void meterJsonQuotesListText();
    void sitePointsTheDish();
    void intervalPacesReadings();
    void toneThroughDevice_data();
    void toneThroughDevice();
    void serveAnswersOverLoopback();
    void signalReleasesReceiver_data();
    void signalReleasesReceiver();
    void secondCtrlCEndsAtOnce_data();
    void secondCtrlCEndsAtOnce();
    void logAppendsLines();
    void meterShowsLibraryTrouble();
    void scanSaveMatchesWindow_data();
    void scanSaveMatchesWindow();
    void fecLinesMatchWindow();
    void blindLinesMatchWindow_data();
    void blindLinesMatchWindow();
    void noEscapesWhenPiped_data();
    void noEscapesWhenPiped();
    void listsShowMainWindowFields_data();
    void listsShowMainWindowFields();
    void listsSkipUnreadableFile();
    void workingFolderFromCurrentFolder();
    void terminalDisplay();
};

// The simulated receiver is one dish behind a switch, a list per port. Point
// it at 19E alone, so that the window and the command, with or without a
// DiSEqC port, hear the same satellite the lines below come from.
static QTemporaryDir *g_sky = nullptr;

void TestCli::initTestCase()
{
    g_sky = new QTemporaryDir;
    QVERIFY(g_sky->isValid());
    QFile list(g_sky->filePath(QStringLiteral("DemoKu19E.ini")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    const QByteArray bytes = demoList(QStringLiteral("DemoKu19E.ini"));
    QVERIFY(!bytes.isEmpty());
    list.write(bytes);
    list.close();
    qputenv("ORVANTA_SIM_SKY", g_sky->path().toLocal8Bit());
}

void TestCli::cleanupTestCase()
{
    qunsetenv("ORVANTA_SIM_SKY");
    delete g_sky;
    g_sky = nullptr;
}

void TestCli::optionErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString tp = QStringLiteral("--transponder=10773,H,22000,56,DVB-S");
    auto row = [](const char *name, QStringList a, int code, const char *msg) {
        QTest::newRow(name) << a << code << QString::fromUtf8(msg);
    };
    row("no command", {}, 2, "no command given");
    row("unknown command", {"tune"}, 2, "unknown command 'tune'");
    row("unknown option", {"meter", "--frequency", "1"}, 2, "unknown option --frequency");
    // The command line ends with the option: nothing past the end is read.
    row("missing value at the end", {"meter", "--sat"}, 2, "--sat needs a value");
    row("missing value at the end, meter option", {"meter", tp, "--serve"}, 2,
        "--serve needs a value");
    row("option as value", {"meter", "--sat", "--line", "1"}, 2, "--sat needs a value");
    row("no transponder", {"meter", "--demo"}, 2, "give the transponder one way");
    row("two ways", {"meter", "--demo", tp, "--sat", "x", "--line", "1"}, 2,
        "give the transponder one way");
    row("line without sat", {"fec", "--line", "2"}, 2, "--line needs --sat NAME");
    row("line zero", {"meter", "--sat", "Demo Ku 19E", "--line", "0"}, 2,
        "--line: lines count from 1");
    row("bad frequency", {"meter", "--freq", "11x", "--pol", "H", "--sr", "27500"}, 2,
        "--freq: '11x' is not a whole number");
    row("fields incomplete", {"meter", "--freq", "11766", "--sr", "27500"}, 2,
        "--freq, --pol and --sr go together");
    row("bad polarization", {"meter", "--freq", "11766", "--pol", "X", "--sr", "27500"}, 2,
        "--pol: 'X' is not V, H, R or L");
    row("bad format", {"meter", tp, "--format", "xml"}, 2,
        "--format: 'xml' is not text, json or csv");
    row("bad port", {"meter", tp, "--serve", "70000"}, 2, "--serve: '70000' is not a port");
    row("bad diseqc", {"meter", tp, "--diseqc", "E"}, 2, "--diseqc: 'E' is not a port A to D");
    row("bad lnb", {"meter", tp, "--lnb", "big"}, 2, "--lnb: 'big' is not universal, circular");
    row("bad fec", {"meter", tp, "--fec", "99,S2", "--demo"}, 2, "--fec: '99,S2' names no FEC");
    row("option of another command", {"lists", "--bell"}, 2, "--bell does not apply to lists");
    row("tone for lists", {"lists", "--tone"}, 2, "--tone does not apply to lists");
    row("site not a place", {"lists", "--site", "north"}, 2,
        "--site: 'north' is not LAT,LON in degrees");
    row("site off the earth", {"meter", tp, "--site", "91,10"}, 2,
        "--site: '91,10' is not LAT,LON in degrees");
    row("site with decimal commas", {"lists", "--site", "55,7,37,6"}, 2,
        "--site: '55,7,37,6' is not LAT,LON");
    row("interval too short", {"meter", tp, "--interval", "50"}, 2,
        "--interval: 50 ms is below the shortest, 100 ms");
    row("interval not a number", {"meter", tp, "--interval", "fast"}, 2,
        "--interval: 'fast' is not a whole number");
    row("interval for scan", {"scan", "--sat", "x", "--interval", "200"}, 2,
        "--interval does not apply to scan");
    row("scan without satellite", {"scan", "--demo"}, 2, "scan needs --sat NAME");
    row("unknown satellite", {"meter", "--demo", "--sat", "Nowhere", "--line", "1"}, 2,
        "--sat: no satellite 'Nowhere'");
    row("line past the end", {"meter", "--demo", "--sat", "Demo Ku 19E", "--line", "99"}, 2,
        "--line: Demo Ku 19E has 30 lines, not 99");
    row("line without numbers", {"meter", "--demo", "--transponder", "abc,H,27500"}, 2,
        "transponder 'abc,H,27500' has no frequency");
    row("blind step not offered", {"blind", "--demo", "--step", "11"}, 2,
        "--step: '11' is not one of the steps");
    row("blind rates", {"blind", "--demo", "--rates", "22000,x,"}, 2,
        "--rates: 'x' is not a valid integer value");
    row("demo and library", {"meter", tp, "--demo", "--library", "x.so"}, 2,
        "--demo and --library exclude each other");
    row("library missing", {"meter", tp, "--library", "/nonexistent/DWUSBAPI.dll"}, 1,
        "--library: cannot load /nonexistent/DWUSBAPI.dll");
    row("workdir missing", {"lists", "--workdir", "/nonexistent/orvanta"}, 1,
        "working folder /nonexistent/orvanta not found");
    row("log not writable", {"meter", tp, "--demo", "--log", "/nonexistent/dir/log.txt"}, 1,
        "--log: cannot open /nonexistent/dir/log.txt");
    row("symbol rate zero", {"meter", "--freq", "11766", "--pol", "H", "--sr", "0"}, 2,
        "--sr: '0' is no symbol rate");
    row("typed line, unknown polarization",
        {"meter", "--demo", "--transponder", "11766,X,27500,34,DVB-S"}, 2,
        "--transponder: 'X' is not a polarization V, H, R or L");
    row("blind range upside down", {"blind", "--demo", "--from", "12000", "--to", "11000"}, 2,
        "--from 12000 is above --to 11000");
    row("every zero seconds", {"meter", tp, "--every", "0"}, 2,
        "--every: '0' is not a number of seconds above 0");
    row("no list folder", {"lists", "--workdir", "/"}, 1,
        "list folder /Transponders/: No such file or directory");
    row("save not writable",
        {"scan", "--demo", "--sat", "Demo Circular 36E", "--save", "/nonexistent/r.txt"}, 1,
        "--save: ");
}

void TestCli::optionErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    ProgramFixture f(demoLists());
    // The folder goes first, so that each row's own last word ends the line.
    if (!args.contains(QLatin1String("--workdir")))
        args = QStringList{QStringLiteral("--workdir"), f.path(QString())} + args;
    const Run r = runCli(args, f.path(QString()));
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, exitCode);
    const QString err = QString::fromUtf8(r.err);
    // One line, naming what is wrong.
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
    QVERIFY2(err.startsWith(QLatin1String("orvanta-cli: ")), qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
    // A usage error never touches the receiver.
    if (exitCode == 2)
        QVERIFY2(!r.journal.contains(QLatin1String("InitDevCtl")), qPrintable(r.journal.join('|')));
}

void TestCli::transponderWays_data()
{
    QTest::addColumn<QString>("satellite");
    QTest::addColumn<int>("line");     // -1: the list's last
    QTest::addColumn<int>("diseqc");   // 0 none, 1..4
    QTest::addColumn<int>("lnbIndex"); // -1: as the line says
    QTest::addColumn<QString>("lof");
    const QString ku = QStringLiteral("Demo Ku 19E"), circ = QStringLiteral("Demo Circular 36E");
    QTest::newRow("DVB-S2 line") << ku << 1 << 0 << -1 << QString();
    QTest::newRow("DVB-S line, port B") << ku << 2 << 2 << -1 << QString();
    QTest::newRow("circular, port D") << circ << 3 << 4 << -1 << QString();
    QTest::newRow("circular S2") << circ << 6 << 0 << -1 << QString();
    QTest::newRow("high band universal, the list's last line")
        << QStringLiteral("Orvanta Demo 13E") << -1 << 1 << 0 << QString();
    QTest::newRow("own LOF") << ku << 4 << 0 << 2 << QStringLiteral("10000");
    QTest::newRow("circular converter on a linear line") << ku << 2 << 0 << 1 << QString();
}

void TestCli::transponderWays()
{
    QFETCH(QString, satellite);
    QFETCH(int, line);
    QFETCH(int, diseqc);
    QFETCH(int, lnbIndex);
    QFETCH(QString, lof);
    ProgramFixture f(demoLists());
    QVERIFY(satelliteIndex(satellite) >= 0);
    if (line < 0) {
        Form1->ComboBox3->setCurrentIndex(satelliteIndex(satellite));
        Form1->ComboBox3Change();
        line = Form1->ComboBox4->count();
        QVERIFY(line > 1);
    }
    chooseInWindow(satellite, line, diseqc, lnbIndex, lof);
    const QString text = Form1->ComboBox4->currentText();
    f.sim.clearJournal();
    Form1->SpeedButton1Click();
    const QStringList window = f.sim.journal();
    QVERIFY(window.contains(QLatin1String("QuerySignal")));

    QStringList common{QStringLiteral("meter"),     QStringLiteral("--demo"),
                       QStringLiteral("--workdir"), f.path(QString()),
                       QStringLiteral("--format"),  QStringLiteral("text")};
    if (diseqc > 0)
        common << QStringLiteral("--diseqc") << QString(QChar('A' + diseqc - 1));
    if (lnbIndex >= 0)
        common << QStringLiteral("--lnb")
               << (lnbIndex == 0   ? QStringLiteral("universal")
                   : lnbIndex == 1 ? QStringLiteral("circular")
                                   : lof);
    // The line's own fields typed in: frequency, letter, symbol rate, FEC.
    const QStringList parts = text.section(QLatin1Char(';'), 0, 0).split(QLatin1Char(','));
    QStringList fields{QStringLiteral("--freq"), parts[0], QStringLiteral("--pol"), parts[1],
                       QStringLiteral("--sr"),   parts[2]};
    if (parts.size() >= 5)
        fields << QStringLiteral("--fec")
               << parts[3] + QLatin1Char(',') + parts[4] +
                      (text.contains(QLatin1Char(';')) ? QLatin1Char(';') + text.section(';', 1)
                                                       : QString());
    const QList<QStringList> ways{
        {QStringLiteral("--sat"), satellite, QStringLiteral("--line"), QString::number(line)},
        {QStringLiteral("--transponder"), text},
        fields,
    };
    for (const QStringList &way : ways) {
        const Run r = runCli(common + way, f.path(QString()), 1);
        QVERIFY2(r.exitCode == 143, qPrintable(QString::fromUtf8(r.err)));
        QCOMPARE(lockCalls(r.journal), window);
    }
}

void TestCli::meterFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("text") << QStringLiteral("text");
    QTest::newRow("json") << QStringLiteral("json");
    QTest::newRow("csv") << QStringLiteral("csv");
}

void TestCli::meterFormats()
{
    QFETCH(QString, format);
    constexpr int kTicks = 5;
    ProgramFixture f(demoLists());
    chooseInWindow(QStringLiteral("Demo Ku 19E"), 3, 0, -1, QString());
    Form1->SpeedButton1Click();
    // The window's own readings, tick by tick, and its status line's figures.
    QList<std::pair<int, int>> window;
    QStringList windowStatus;
    for (int i = 0; i < kTicks; ++i) {
        Form1->LMDHiTimer1Timer();
        window.append(
            {Form5->LMDGraphicLabel2->text().toInt(), Form5->LMDGraphicLabel1->text().toInt()});
        QVERIFY(Form5->statusLine());
        windowStatus << Form5->statusLine()->text();
    }
    const Run r =
        runCli({QStringLiteral("meter"), QStringLiteral("--demo"), QStringLiteral("--workdir"),
                f.path(QString()), QStringLiteral("--sat"), QStringLiteral("Demo Ku 19E"),
                QStringLiteral("--line"), QStringLiteral("3"), QStringLiteral("--format"), format},
               f.path(QString()), kTicks + 1);
    QCOMPARE(r.exitCode, 143);
    QStringList lines = r.lines();
    if (format == QLatin1String("csv"))
        QCOMPARE(lines.takeFirst(),
                 QStringLiteral("time,tick,quality,level,locked,cn_db,level_dbm"));
    QVERIFY(lines.size() >= kTicks);
    for (int i = 0; i < kTicks; ++i) {
        const auto [q, l] = window[i];
        QVERIFY2(q > 0, "the demo line locks");
        const QString &line = lines[i];
        if (format == QLatin1String("text")) {
            QVERIFY2(line.contains(QStringLiteral("  L %1  Q %2   LOCK").arg(l).arg(q)),
                     qPrintable(line));
            // The same figures; the lock in the command's words, which
            // scripts read, where the window says it in Russian.
            QString status = windowStatus[i];
            for (const auto &[window, command] :
                 {std::pair(monitor::kWindowLockWords.unlocked,
                            monitor::kCommandLockWords.unlocked),
                  std::pair(monitor::kWindowLockWords.locked, monitor::kCommandLockWords.locked)})
                if (status.startsWith(window)) {
                    status.replace(0, window.size(), command);
                    break;
                }
            QVERIFY2(line.endsWith(QStringLiteral("   ") + status), qPrintable(line));
            QVERIFY2(line.contains(QStringLiteral(" дБм")), qPrintable(line));
        } else if (format == QLatin1String("json")) {
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            QCOMPARE(o.value(QLatin1String("tick")).toInt(), i + 1);
            QCOMPARE(o.value(QLatin1String("quality")).toInt(), q);
            QCOMPARE(o.value(QLatin1String("level")).toInt(), l);
            QCOMPARE(o.value(QLatin1String("locked")).toBool(), true);
            const QJsonObject tuning = o.value(QLatin1String("tuning")).toObject();
            QCOMPARE(tuning.value(QLatin1String("frequencyMHz")).toInt(), 10773);
            QCOMPARE(tuning.value(QLatin1String("fec")).toString(), QStringLiteral("DVB-S 5/6"));
            const QJsonObject tp = o.value(QLatin1String("transponder")).toObject();
            QCOMPARE(tp.value(QLatin1String("satellite")).toString(),
                     QStringLiteral("Demo Ku 19E"));
            QCOMPARE(tp.value(QLatin1String("lineNumber")).toInt(), 3);
        } else {
            const QStringList c = line.split(QLatin1Char(','));
            QCOMPARE(c.size(), 7);
            QCOMPARE(c[1].toInt(), i + 1);
            QCOMPARE(c[2].toInt(), q);
            QCOMPARE(c[3].toInt(), l);
            QCOMPARE(c[4], QStringLiteral("1"));
            // C/N in dB and the level in dBm, as the window's status line
            // shows them ("C/N 7.3 дБ   −52.1 дБм", with a typographic minus).
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("C/N (\\S+) дБ   (\\S+) дБм"))
                    .match(windowStatus[i]);
            QVERIFY2(m.hasMatch(), qPrintable(windowStatus[i]));
            const auto plain = [](QString t) { return t.replace(QChar(0x2212), QLatin1Char('-')); };
            QCOMPARE(c[5], plain(m.captured(1)));
            QCOMPARE(c[6], plain(m.captured(2)));
        }
    }
}

// A satellite's name and a line hold whatever their list holds; each JSON
// line parses back to the same text.
void TestCli::meterJsonQuotesListText_data()
{
    QTest::addColumn<QByteArray>("name"); // the list's bytes
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("quotes") << QByteArray("Sat \"13E\"") << QByteArray("10773,H,22000,56,\"S\"");
    QTest::newRow("backslashes") << QByteArray("C:\\Sat\\") << QByteArray("10773,H,22000,56,\\");
    QTest::newRow("control characters")
        << QByteArray("Sat\x01\x1f\t") << QByteArray("10773,H,22000,56,\x02\x7f");
    QTest::newRow("Cyrillic and quotes")
        << QByteArray("\xd1\xef\xf3\xf2\xed\xe8\xea \"\\") << QByteArray("10773,H,22000,56;\"");
}

void TestCli::meterJsonQuotesListText()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, line);
    FixtureOptions o;
    o.lists[QStringLiteral("Odd.ini")] =
        "[SATTYPE]\r\n1=0190\r\n2=" + name + "\r\n[DVB]\r\n0=1\r\n1=" + line + "\r\n";
    ProgramFixture f(o);
    const Run r = runCli({QStringLiteral("meter"), QStringLiteral("--demo"),
                          QStringLiteral("--workdir"), f.path(QString()), QStringLiteral("--sat"),
                          QStringLiteral("Odd.ini"), QStringLiteral("--line"), QStringLiteral("1"),
                          QStringLiteral("--format"), QStringLiteral("json")},
                         f.path(QString()), 2);
    QCOMPARE(r.exitCode, 143);
    const QList<QByteArray> lines = r.out.split('\n');
    QVERIFY2(lines.size() >= 2, r.out.constData());
    for (const QByteArray &json : lines.mid(0, 2)) {
        QJsonParseError error;
        const QJsonObject tp =
            QJsonDocument::fromJson(json, &error).object().value("transponder").toObject();
        QVERIFY2(error.error == QJsonParseError::NoError, json.constData());
        // Strict JSON: no raw control character (Qt's reader lets some through).
        for (const char c : json)
            QVERIFY2(uchar(c) >= 0x20, json.constData());
        QCOMPARE(tp.value("satellite").toString(), platform::fromListText(name));
        QCOMPARE(tp.value("line").toString(), platform::fromListText(line));
    }
}

// --site is kept: later runs show the dish's angles for each list with an
// orbital position, the meter on stderr and in its JSON; a list without one
// shows none.
void TestCli::sitePointsTheDish()
{
    const auto forget = qScopeGuard([] { monitor::saveSite(std::nullopt); });
    FixtureOptions o = demoLists();
    o.lists[QStringLiteral("NoPosition.ini")] =
        "[SATTYPE]\r\n2=No Position\r\n[DVB]\r\n0=1\r\n1=10773,H,22000,56,DVB-S\r\n";
    ProgramFixture f(o);
    const monitor::Site site{55.7558, 37.6173};
    const QString workdir = f.path(QString());
    for (const QStringList &extra : {QStringList{"--site", "55.7558,37.6173"}, QStringList()}) {
        const Run r = runCli(QStringList{"lists", "--workdir", workdir} + extra, workdir);
        QCOMPARE(r.exitCode, 0);
        QStringList heads;
        for (const QString &line : r.lines())
            if (!line.startsWith(QLatin1Char(' ')))
                heads << line;
        QCOMPARE(heads.size(), 4);
        for (const QString &head : heads) {
            const QStringList fields = head.split(QLatin1Char('\t'));
            if (fields.first() == QLatin1String("No Position")) {
                QCOMPARE(fields.size(), 3);
                continue;
            }
            const int tenths = fields.first() == QLatin1String("Demo Ku 19E")         ? 190
                               : fields.first() == QLatin1String("Demo Circular 36E") ? 360
                                                                                      : 130;
            QCOMPARE(fields.size(), 4);
            QCOMPARE(fields.last(), monitor::pointingText(site, tenths));
        }
    }
    const Run r = runCli({"meter", "--demo", "--workdir", workdir, "--sat", "Demo Ku 19E", "--line",
                          "3", "--format", "json"},
                         workdir, 1);
    QCOMPARE(r.exitCode, 143);
    QVERIFY2(QString::fromUtf8(r.err).contains(monitor::pointingText(site, 190)),
             r.err.constData());
    const QJsonObject json = QJsonDocument::fromJson(r.out.split('\n').first()).object();
    QCOMPARE(json.value("pointing").toObject().value("text").toString(),
             monitor::pointingText(site, 190));
    QCOMPARE(json.value("site").toObject().value("latitude").toDouble(), 55.7558);
}

// --interval MS: a reading every MS, counted from the end of the last one.
void TestCli::intervalPacesReadings()
{
    ProgramFixture f(demoLists());
    QProcess p;
    testing_support::startBuilt(p, kCli,
                                {"meter", "--demo", "--workdir", f.path(QString()), "--transponder",
                                 "10773,H,22000,56,DVB-S", "--format", "csv", "--interval", "150"});
    QVERIFY(p.waitForStarted(5000));
    QByteArray out;
    QDeadlineTimer deadline(10000);
    while (out.count('\n') < 6 && !deadline.hasExpired()) {
        p.waitForReadyRead(100);
        out += p.readAllStandardOutput();
    }
    p.terminate();
    p.waitForFinished(5000);
    const QList<QByteArray> lines = out.split('\n');
    QVERIFY2(lines.size() >= 6, out.constData());
    QList<qint64> times;
    for (const QByteArray &line : lines.mid(1, 5))
        times << QDateTime::fromString(QString::fromUtf8(line.split(',').first()),
                                       Qt::ISODateWithMs)
                     .toMSecsSinceEpoch();
    for (int i = 1; i < times.size(); ++i) {
        const qint64 gap = times[i] - times[i - 1];
        QVERIFY2(gap >= 145 && gap < 600, qPrintable(QString::number(gap)));
    }
}

void TestCli::toneThroughDevice_data()
{
    QTest::addColumn<QString>("transponder");
    QTest::addColumn<bool>("device");
    QTest::addColumn<bool>("sounds");
    QTest::newRow("locked") << QStringLiteral("10773,H,22000,56,DVB-S") << true << true;
    QTest::newRow("no lock: silence") << QStringLiteral("11000,V,27500") << true << false;
    QTest::newRow("no device: the bell")
        << QStringLiteral("10773,H,22000,56,DVB-S") << false << false;
}

// --tone: ALSA's file device takes the samples the meter plays; a tone with
// a lock, without clicks; silence without one; the bell without a device.
void TestCli::toneThroughDevice()
{
    QFETCH(QString, transponder);
    QFETCH(bool, device);
    QFETCH(bool, sounds);
    if (!QFile::exists(QStringLiteral("/usr/share/alsa/alsa.conf")))
        QSKIP("ALSA's configuration is not installed");
    ProgramFixture f(demoLists());
    const QString raw = f.path(QStringLiteral("tone.raw"));
    qputenv("ORVANTA_CLI_TONE_DEVICE",
            device ? QStringLiteral("file:FILE=%1,FORMAT=raw").arg(raw).toLocal8Bit()
                   : QByteArray("nonexistent"));
    const auto unset = qScopeGuard([] { qunsetenv("ORVANTA_CLI_TONE_DEVICE"); });
    const Run r = runCli({"meter", "--demo", "--workdir", f.path(QString()), "--transponder",
                          transponder, "--format", "text", "--tone"},
                         f.path(QString()), 200);
    QCOMPARE(r.exitCode, 143);
    if (!device) {
        QVERIFY2(r.err.contains("orvanta-cli: --tone: sound device nonexistent: ") &&
                     r.err.contains("; the terminal bell rings instead"),
                 r.err.constData());
        return;
    }
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QFile file(raw);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY2(bytes.size() > 4000, QByteArray::number(bytes.size()).constData());
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
    int peak = 0, step = 0;
    for (qsizetype i = 0; i < bytes.size() / 2; ++i) {
        peak = std::max(peak, std::abs(int(samples[i])));
        if (i > 0)
            step = std::max(step, std::abs(int(samples[i]) - int(samples[i - 1])));
    }
    if (!sounds) {
        QCOMPARE(peak, 0);
        return;
    }
    QVERIFY2(peak > 32767 * 0.25, qPrintable(QString::number(peak)));
    // No click: no step beyond what the highest pitch's sine takes.
    QVERIFY2(step < 32767 * 0.3 * 2 * 3.1416 * 3520 / 22050 * 1.05,
             qPrintable(QString::number(step)));
}

void TestCli::serveAnswersOverLoopback_data()
{
    QTest::addColumn<QString>("serve"); // --serve's value
    QTest::addColumn<QString>("host");  // where a client connects
    QTest::addColumn<QString>("shown"); // the host in the page's address
    QTest::newRow("IPv4") << QStringLiteral("127.0.0.1:0") << QStringLiteral("127.0.0.1")
                          << QStringLiteral("127.0.0.1");
    // The port follows the last colon; the address's own colons stay in it.
    QTest::newRow("IPv6") << QStringLiteral("[::1]:0") << QStringLiteral("::1")
                          << QStringLiteral("[::1]");
}

void TestCli::serveAnswersOverLoopback()
{
    QFETCH(QString, serve);
    QFETCH(QString, host);
    QFETCH(QString, shown);
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress(host)))
            QSKIP("this machine has no such loopback address");
    }
    ProgramFixture f(demoLists());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANTA_CLI_TIME_DIVISOR"), QStringLiteral("100"));
    p.setProcessEnvironment(env);
    testing_support::startBuilt(
        p, kCli,
        {QStringLiteral("meter"), QStringLiteral("--demo"), QStringLiteral("--workdir"),
         f.path(QString()), QStringLiteral("--transponder"),
         QStringLiteral("10773,H,22000,56,DVB-S"), QStringLiteral("--format"),
         QStringLiteral("json"), QStringLiteral("--serve"), serve});
    QVERIFY(p.waitForStarted());
    QByteArray err;
    QDeadlineTimer deadline(10000);
    while (!err.contains('\n') && !deadline.hasExpired()) {
        p.waitForReadyRead(50);
        err += p.readAllStandardError();
    }
    const QRegularExpressionMatch m =
        QRegularExpression(
            QStringLiteral("http://%1:(\\d+)/live\n").arg(QRegularExpression::escape(shown)))
            .match(QString::fromUtf8(err));
    QVERIFY2(m.hasMatch(), err.constData());
    const quint16 port = quint16(m.captured(1).toUInt());
    const auto get = [&](const QByteArray &request) {
        return testing_support::exchange(port, request, host);
    };
    // Wait for a tick to reach the server.
    QByteArray json;
    for (int i = 0; i < 100 && !json.contains("\"tick\""); ++i) {
        QThread::msleep(20);
        json = testing_support::body(get("GET /live.json HTTP/1.1\r\nHost: x\r\n\r\n"));
    }
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    QVERIFY2(o.value(QLatin1String("quality")).toInt() > 0, json.constData());
    QCOMPARE(
        o.value(QLatin1String("transponder")).toObject().value(QLatin1String("line")).toString(),
        QStringLiteral("10773,H,22000,56,DVB-S"));
    const QByteArray page = testing_support::body(get("GET /live HTTP/1.1\r\n\r\n"));
    QVERIFY(page.contains("<canvas id=\"trend\""));
    QVERIFY(page.contains("id=\"tp\""));
    const QByteArray wml = testing_support::body(get("GET /anything HTTP/1.1\r\n\r\n"));
    QVERIFY2(wml.contains("<wml>Q:") && wml.contains("|L:"), wml.constData());
    QCOMPARE(p.state(), QProcess::Running);
    ::kill(pid_t(p.processId()), SIGTERM);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 143);
    // Served from the same folder: the WML page is the working folder's level.html.
    QFile level(f.path(QStringLiteral("level.html")));
    QVERIFY(level.open(QIODevice::ReadOnly));
    QVERIFY(level.readAll().startsWith("<?xml"));
    QCOMPARE(get("GET / HTTP/1.1\r\n\r\n"), QByteArray("no connection"));
}

void TestCli::signalReleasesReceiver_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("untilCalls");
    QTest::addColumn<QString>("tuneMs"); // each tune takes this long; empty: no time
    QTest::addColumn<QString>("saved");  // the file a scan saves in the working folder
    const QStringList meter{QStringLiteral("meter"), QStringLiteral("--transponder"),
                            QStringLiteral("10773,H,22000,56,DVB-S"), QStringLiteral("--format"),
                            QStringLiteral("text")};
    QTest::newRow("meter, SIGTERM") << meter << SIGTERM << 143 << 0 << QString() << QString();
    QTest::newRow("meter, Ctrl-C") << meter << SIGINT << 130 << 0 << QString() << QString();
    QTest::newRow("blind, SIGTERM")
        << QStringList{QStringLiteral("blind"),     QStringLiteral("--from"),
                       QStringLiteral("10000"),     QStringLiteral("--to"),
                       QStringLiteral("12750"),     QStringLiteral("--rates"),
                       QStringLiteral("1000-45000")}
        << SIGTERM << 143 << 100 << QString() << QString();
    // Ended after its first line (each tune 0.1 s): the file holds what was
    // measured.
    const QStringList scan{QStringLiteral("scan"), QStringLiteral("--sat"),
                           QStringLiteral("Demo Ku 19E"), QStringLiteral("--save"),
                           QStringLiteral("scan.txt")};
    QTest::newRow("scan --save, SIGTERM")
        << scan << SIGTERM << 143 << 0 << QStringLiteral("100") << QStringLiteral("scan.txt");
    QTest::newRow("scan --save, Ctrl-C")
        << scan << SIGINT << 130 << 0 << QStringLiteral("100") << QStringLiteral("scan.txt");
}

void TestCli::signalReleasesReceiver()
{
    QFETCH(QStringList, args);
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    QFETCH(int, untilCalls);
    QFETCH(QString, tuneMs);
    QFETCH(QString, saved);
    ProgramFixture f(demoLists());
    // The blind search prints nothing until it finds something: wait for its
    // points in the journal instead.
    const Run r = runCli(args + QStringList{QStringLiteral("--demo"), QStringLiteral("--workdir"),
                                            f.path(QString())},
                         f.path(QString()), untilCalls > 0 ? 0 : 1, signal, untilCalls, 1, tuneMs);
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY(r.journal.size() > 3);
    QCOMPARE(r.journal.first(), QStringLiteral("InitDevCtl"));
    QCOMPARE(r.journal.last(), QStringLiteral("ReleaseDevCtl"));
    QCOMPARE(r.journal.count(QStringLiteral("ReleaseDevCtl")), 1);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    if (saved.isEmpty())
        return;
    // Every line shown before the end, then the information block.
    const QStringList shown = r.lines();
    QVERIFY(!shown.isEmpty());
    QFile file(f.path(saved));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(saved));
    const QStringList lines = platform::fromCp1251(file.readAll()).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.mid(0, shown.size()), shown);
    QCOMPARE(lines.value(shown.size() + 1), QStringLiteral("Информация"));
    QCOMPARE(lines.value(shown.size() + 2), QStringLiteral("Спутник - Demo Ku 19E"));
}

void TestCli::secondCtrlCEndsAtOnce_data()
{
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("released");
    QTest::newRow("once: the tune ends, then the receiver is released") << 1 << true;
    QTest::newRow("twice: at once") << 2 << false;
}

void TestCli::secondCtrlCEndsAtOnce()
{
    QFETCH(int, presses);
    QFETCH(bool, released);
    ProgramFixture f(demoLists());
    // Caught inside a tune that takes 1.5 s: InitDevCtl, SetSatPatRate,
    // TuneSatChannel are in the journal.
    const Run r = runCli({QStringLiteral("meter"), QStringLiteral("--demo"),
                          QStringLiteral("--workdir"), f.path(QString()),
                          QStringLiteral("--transponder"), QStringLiteral("10773,H,22000,56,DVB-S"),
                          QStringLiteral("--format"), QStringLiteral("text")},
                         f.path(QString()), 0, SIGINT, 3, presses, QStringLiteral("1500"));
    QCOMPARE(r.status, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 130);
    QCOMPARE(r.journal.value(2).section(QLatin1Char(' '), 0, 0), QStringLiteral("TuneSatChannel"));
    QCOMPARE(r.journal.contains(QStringLiteral("ReleaseDevCtl")), released);
    // Ended by the first press, the lock's query never ran and no line came.
    QVERIFY(r.out.isEmpty());
}

void TestCli::logAppendsLines()
{
    ProgramFixture f(demoLists());
    const QString log = f.path(QStringLiteral("signal.log"));
    {
        QFile old(log);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier\r\n");
    }
    // Ten seconds of log per line: wait for 40 ticks, four log lines. The
    // ticks and the log lines count from the end of a tick's own work, so
    // the waits are divided by 100 only: 8 ms a tick dwarf that work also
    // where it is slow (under an emulator).
    const Run r =
        runCli({QStringLiteral("meter"), QStringLiteral("--demo"), QStringLiteral("--workdir"),
                f.path(QString()), QStringLiteral("--transponder"),
                QStringLiteral("10773,H,22000,56,DVB-S"), QStringLiteral("--format"),
                QStringLiteral("text"), QStringLiteral("--log"), log},
               f.path(QString()), 40, SIGTERM, 0, 1, {}, QStringLiteral("100"));
    QCOMPARE(r.exitCode, 143);
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.endsWith("\r\n"));
    const QList<QByteArray> lines = bytes.chopped(2).split('\n');
    QCOMPARE(lines[0], QByteArray("earlier\r"));
    // The window's header in Windows-1251: "Частота 10773".
    QCOMPARE(lines[1], QByteArray("\xd7\xe0\xf1\xf2\xee\xf2\xe0 10773\r"));
    QVERIFY(lines[2].startsWith("\xd1\xea\xee\xf0\xee\xf1\xf2\xfc 22000"));
    QVERIFY(lines[3].startsWith("\xcf\xee\xeb\xff\xf0\xe8\xe7\xe0\xf6\xe8\xff \xc3"));
    QVERIFY2(lines.size() >= 6, bytes.constData());
    // "<date> <time> Уровень сигнала L Качество сигнала Q"
    const QRegularExpression measured(
        QStringLiteral("^.+ \\d\\d:\\d\\d:\\d\\d Уровень сигнала \\d+ Качество сигнала \\d+$"));
    for (qsizetype i = 4; i < lines.size(); ++i) {
        QByteArray l = lines[i];
        if (l.endsWith('\r'))
            l.chop(1);
        const QString decoded = platform::fromCp1251(l);
        QVERIFY2(measured.match(decoded).hasMatch(), qPrintable(decoded));
    }
    // 40 ticks take at least 32 s of the command's clock: three lines at
    // least. A loaded machine spaces the ticks wider than 0.8 s, never the
    // log's lines closer than 10 s, so more lines are no fault; one per tick
    // would be.
    const qsizetype logged = lines.size() - 4;
    QVERIFY2(logged >= 3 && logged < 40, qPrintable(QString::number(logged)));
}

// What the library says is wrong with the receiver stands where the figures
// would, as in the level window's status line.
void TestCli::meterShowsLibraryTrouble()
{
    ProgramFixture f(demoLists());
    const QString none = QStringLiteral("Спутниковый приёмник не найден.");
    g_extraEnvironment.insert(QStringLiteral("ORVANTA_SIM_STATUS_TEXT"), none);
    const auto forget = qScopeGuard([] { g_extraEnvironment.clear(); });
    const Run r = runCli({QStringLiteral("meter"), QStringLiteral("--library"),
                          testing_support::variantLibraryDir(QStringLiteral("with-StatusText")) +
                              QStringLiteral("/DWUSBAPI.dll"),
                          QStringLiteral("--workdir"), f.path(QString()),
                          QStringLiteral("--transponder"), QStringLiteral("10773,H,22000,56,DVB-S"),
                          QStringLiteral("--format"), QStringLiteral("text")},
                         f.path(QString()), 2);
    QCOMPARE(r.exitCode, 143);
    const QStringList lines = r.lines();
    QVERIFY(lines.size() >= 2);
    for (const QString &line : lines.mid(0, 2))
        QVERIFY2(line.endsWith(QStringLiteral("   ") + none), qPrintable(line));
}

void TestCli::scanSaveMatchesWindow_data()
{
    QTest::addColumn<QString>("satellite");
    QTest::addColumn<bool>("accurate");
    QTest::addColumn<bool>("caughtOnly");
    QTest::addColumn<QString>("comment");
    QTest::newRow("plain") << QStringLiteral("Demo Ku 19E") << false << false << QString();
    QTest::newRow("caught only, comment")
        << QStringLiteral("Demo Ku 19E") << false << true << QStringLiteral("крыша, 90 см");
    QTest::newRow("accurate") << QStringLiteral("Orvanta Demo 13E") << true << false << QString();
}

void TestCli::scanSaveMatchesWindow()
{
    QFETCH(QString, satellite);
    QFETCH(bool, accurate);
    QFETCH(bool, caughtOnly);
    QFETCH(QString, comment);
    ProgramFixture f(demoLists());
    chooseInWindow(satellite, 0, 0, -1, QString());
    Form1->CheckBox1->setChecked(accurate);
    Form1->CheckBox2->setChecked(caughtOnly);
    f.sim.clearJournal();
    Form1->SpeedButton3Click();
    const QStringList calls = f.sim.journal();
    const QStringList windowLines = listItems(Form2->ListBox1);
    Form2->Edit1->setText(comment);
    const QString windowFile = f.path(QStringLiteral("window.txt"));
    f.dialogs.answers << windowFile;
    Form2->SpeedButton1Click();

    const QString cliFile = f.path(QStringLiteral("cli.txt"));
    QStringList args{QStringLiteral("scan"),      QStringLiteral("--demo"),
                     QStringLiteral("--workdir"), f.path(QString()),
                     QStringLiteral("--sat"),     satellite,
                     QStringLiteral("--save"),    cliFile};
    if (accurate)
        args << QStringLiteral("--accurate");
    if (caughtOnly)
        args << QStringLiteral("--caught-only");
    if (!comment.isEmpty())
        args << QStringLiteral("--comment") << comment;
    const Run r = runCli(args, f.path(QString()));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines(), windowLines);
    QVERIFY(!windowLines.isEmpty());
    // One runner: the receiver hears the same calls from both, after the
    // command's own start.
    QCOMPARE(r.journal.value(0), QStringLiteral("InitDevCtl"));
    QCOMPARE(r.journal.mid(1, calls.size()), calls);
    QFile a(windowFile), b(cliFile);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray windowBytes = a.readAll();
    QVERIFY(windowBytes.size() > 100);
    QCOMPARE(b.readAll(), windowBytes);
}

void TestCli::fecLinesMatchWindow()
{
    ProgramFixture f(demoLists());
    chooseInWindow(QStringLiteral("Demo Ku 19E"), 7, 1, -1, QString());
    f.sim.clearJournal();
    Form1->SpeedButton7Click();
    const QStringList window = listItems(Form6->ListBox1);
    QCOMPARE(window.size(), 4 + 19 + 2); // header, tries, summary of one setting
    const QStringList calls = f.sim.journal();
    const Run r = runCli({QStringLiteral("fec"), QStringLiteral("--demo"),
                          QStringLiteral("--workdir"), f.path(QString()), QStringLiteral("--sat"),
                          QStringLiteral("Demo Ku 19E"), QStringLiteral("--line"),
                          QStringLiteral("7"), QStringLiteral("--diseqc"), QStringLiteral("A")},
                         f.path(QString()));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines(), window);
    QVERIFY2(window.join('\n').contains(QStringLiteral("Есть сигнал")),
             qPrintable(window.join('\n')));
    QCOMPARE(r.journal.mid(1, calls.size()), calls);
}

void TestCli::blindLinesMatchWindow_data()
{
    QTest::addColumn<QString>("rates");
    QTest::addColumn<QString>("polarization");
    QTest::newRow("one rate, H") << QStringLiteral("22000") << QStringLiteral("H");
    QTest::newRow("list, both") << QStringLiteral("21000,22000,27500,") << QStringLiteral("both");
    QTest::newRow("range, H") << QStringLiteral("21900-22100") << QStringLiteral("H");
}

void TestCli::blindLinesMatchWindow()
{
    QFETCH(QString, rates);
    QFETCH(QString, polarization);
    ProgramFixture f(demoLists());
    TForm3 *w = Form3.get();
    w->Edit1->setText(QStringLiteral("10720"));
    w->Edit2->setText(QStringLiteral("10800"));
    w->ComboBox1->setCurrentIndex(0); // 1 MHz
    w->ComboBox2->setCurrentIndex(w->ComboBox2->findText(QStringLiteral("100")));
    if (rates.contains(QLatin1Char(','))) {
        w->RadioButton2->setChecked(true);
        w->Edit6->setText(rates);
    } else if (rates.contains(QLatin1Char('-'))) {
        w->RadioButton3->setChecked(true);
        w->Edit3->setText(rates.section(QLatin1Char('-'), 0, 0));
        w->Edit4->setText(rates.section(QLatin1Char('-'), 1));
    } else {
        w->RadioButton1->setChecked(true);
        w->Edit5->setText(rates);
    }
    (polarization == QLatin1String("V")   ? w->LMDTextRadioButton1
     : polarization == QLatin1String("H") ? w->LMDTextRadioButton2
                                          : w->LMDTextRadioButton3)
        ->setChecked(true);
    f.sim.clearJournal();
    w->SpeedButton1Click();
    const QStringList calls = f.sim.journal();
    // The command prints every point and then the carriers the receiver says
    // it found, grouped as the window's list shows them at the end; the
    // window keeps the points for its save.
    QStringList window = w->pointLines();
    QVERIFY2(!window.isEmpty(), "the demo sky has carriers in the range");
    QStringList carriers;
    for (int i = 0; i < w->ListBox1->count(); ++i)
        carriers << w->ListBox1->item(i)->text();
    QVERIFY2(carriers != window, "the demo receiver says where it found each carrier");
    window << QStringLiteral("Найденные несущие:") << carriers;

    const Run r = runCli({QStringLiteral("blind"), QStringLiteral("--demo"),
                          QStringLiteral("--workdir"), f.path(QString()), QStringLiteral("--from"),
                          QStringLiteral("10720"), QStringLiteral("--to"), QStringLiteral("10800"),
                          QStringLiteral("--step"), QStringLiteral("1"), QStringLiteral("--rates"),
                          rates, QStringLiteral("--rate-step"), QStringLiteral("100"),
                          QStringLiteral("--pol"), polarization},
                         f.path(QString()));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.lines(), window);
    // One runner: the receiver hears the same calls from both.
    QCOMPARE(r.journal.mid(0, calls.size()), calls);
}

void TestCli::noEscapesWhenPiped_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("untilLines");
    const QStringList tp{QStringLiteral("--transponder"), QStringLiteral("10773,H,22000,56,DVB-S")};
    QTest::newRow("lists") << QStringList{QStringLiteral("lists")} << 0;
    QTest::newRow("meter") << (QStringList{QStringLiteral("meter"), QStringLiteral("--demo")} + tp)
                           << 3;
    QTest::newRow("meter with bell")
        << (QStringList{QStringLiteral("meter"), QStringLiteral("--demo"),
                        QStringLiteral("--bell")} +
            tp)
        << 3;
    QTest::newRow("scan") << QStringList{QStringLiteral("scan"), QStringLiteral("--demo"),
                                         QStringLiteral("--sat"), QStringLiteral("Demo Ku 19E")}
                          << 0;
    QTest::newRow("fec") << (QStringList{QStringLiteral("fec"), QStringLiteral("--demo")} + tp)
                         << 0;
    QTest::newRow("blind") << QStringList{QStringLiteral("blind"),   QStringLiteral("--demo"),
                                          QStringLiteral("--from"),  QStringLiteral("10770"),
                                          QStringLiteral("--to"),    QStringLiteral("10776"),
                                          QStringLiteral("--rates"), QStringLiteral("22000")}
                           << 0;
}

void TestCli::noEscapesWhenPiped()
{
    QFETCH(QStringList, args);
    QFETCH(int, untilLines);
    ProgramFixture f(demoLists());
    const Run r = runCli(args + QStringList{QStringLiteral("--workdir"), f.path(QString())},
                         f.path(QString()), untilLines);
    QVERIFY2(r.exitCode == 0 || r.exitCode == 143, r.err.constData());
    QVERIFY(r.out.count('\n') >= 1);
    QVERIFY2(!r.out.contains('\x1b'), r.out.left(200).constData());
    QVERIFY(!r.out.contains('\a'));
    QVERIFY(!r.out.contains('\r'));
}

void TestCli::listsShowMainWindowFields_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    for (const char *n : {"DemoCircular36E.ini", "DemoKu19E.ini"})
        QTest::newRow(n) << QString::fromLatin1(n) << demoList(QString::fromLatin1(n));
    // Real lists, where the checkout has them beside it: ";" comments, S2 with
    // QPSK, odd fields.
    const QDir real(QDir::cleanPath(QStringLiteral(ORVANTA_SOURCE_DIR "/../shared/real-lists")));
    for (const QString &name : real.entryList({QStringLiteral("*.ini")}, QDir::Files)) {
        QFile f(real.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            QTest::newRow(qPrintable(name)) << name << f.readAll();
    }
}

void TestCli::listsShowMainWindowFields()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    FixtureOptions options;
    options.lists[file] = bytes;
    ProgramFixture f(options);
    const Run r = runCli({QStringLiteral("lists"), QStringLiteral("--workdir"), f.path(QString())},
                         f.path(QString()));
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'));
    Form1->ComboBox3->setCurrentIndex(0);
    Form1->ComboBox3Change();
    QCOMPARE(lines.first(), QStringLiteral("%1\t%2\t%3")
                                .arg(Form1->ComboBox3->currentText(), file)
                                .arg(Form1->ComboBox4->count()));
    QCOMPARE(lines.size() - 2, Form1->ComboBox4->count()); // the last line ends with LF
    const QString dash = QStringLiteral("-");
    for (int i = 0; i < Form1->ComboBox4->count(); ++i) {
        // Fields the line leaves alone show as "-": the window keeps them.
        Form1->ComboBox1->setCurrentIndex(-1);
        Form1->ComboBox5->setCurrentIndex(-1);
        Form1->ComboBox6->setCurrentIndex(-1);
        Form1->ComboBox4->setCurrentIndex(i);
        Form1->ComboBox4Change();
        const auto shown = [&](QComboBox *box) {
            return box->currentIndex() < 0 ? dash : box->currentText().trimmed();
        };
        const QStringList fields{QString::number(i + 1), Form1->ComboBox4->currentText(),
                                 Form1->Edit1->text(),   shown(Form1->ComboBox1),
                                 Form1->Edit2->text(),   shown(Form1->ComboBox6),
                                 shown(Form1->ComboBox5)};
        QCOMPARE(lines[i + 1], QStringLiteral("  ") + fields.join(QLatin1Char('\t')));
    }
}

// One list that cannot be read costs its own satellite only: a warning that
// names it, the other satellites listed, exit 0; --sat still finds the others
// and, typed in another case, still means them.
void TestCli::listsSkipUnreadableFile()
{
    ProgramFixture f(demoLists());
    QVERIFY(QFile::link(f.path(QStringLiteral("Transponders/nowhere")),
                        f.path(QStringLiteral("Transponders/Broken.ini"))));
    const Run r = runCli({QStringLiteral("lists"), QStringLiteral("--workdir"), f.path(QString())},
                         f.path(QString()));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(QString::fromUtf8(r.err),
             QStringLiteral("orvanta-cli: warning: Broken.ini: No such file or directory "
                            "(skipped)\n"));
    QStringList satellites;
    for (const QString &line : r.lines())
        if (!line.startsWith(QLatin1String("  ")))
            satellites << line.section(QLatin1Char('\t'), 0, 0);
    QCOMPARE(satellites.size(), Form1->ComboBox3->count());
    QVERIFY(satellites.contains(QStringLiteral("Demo Ku 19E")));

    const Run one = runCli({QStringLiteral("lists"), QStringLiteral("--workdir"), f.path(QString()),
                            QStringLiteral("--sat"), QStringLiteral("demo ku 19e")},
                           f.path(QString()));
    QCOMPARE(one.exitCode, 0);
    QVERIFY2(one.lines().value(0).startsWith(QStringLiteral("Demo Ku 19E\t")),
             qPrintable(one.lines().value(0)));
}

// Started in a folder that holds Transponders/, the command works there;
// elsewhere in the launcher's folder.
void TestCli::workingFolderFromCurrentFolder()
{
    ProgramFixture f(demoLists());
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    const auto lists = [&](const QString &cwd) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(cwd);
        testing_support::startBuilt(p, kCli, {QStringLiteral("lists")});
        p.waitForFinished(30000);
        return std::pair(p.exitCode(),
                         QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    const auto [here, hereText] = lists(f.path(QString()));
    QCOMPARE(here, 0);
    QVERIFY2(hereText.contains(QStringLiteral("Demo Ku 19E\t")), qPrintable(hereText));
    const auto [elsewhere, elsewhereText] = lists(home.path());
    QCOMPARE(elsewhere, 1);
    QVERIFY2(elsewhereText.contains(home.path() + QStringLiteral("/orvanta not found")),
             qPrintable(elsewhereText));
}

void TestCli::terminalDisplay()
{
    if (QStandardPaths::findExecutable(QStringLiteral("tmux")).isEmpty())
        QSKIP("tmux is not installed");
    ProgramFixture f(demoLists());
    Tmux tmux;
    const QString status = f.path(QStringLiteral("status"));
    // A slow tick (400 ms) so that a screen is seldom caught half drawn.
    const QString command =
        QStringLiteral("env -u COLORTERM ORVANTA_CLI_TIME_DIVISOR=2 %1 meter --demo --workdir '%2' "
                       "--sat 'Demo Ku 19E' --line 1; echo $? > '%3'")
            .arg(testing_support::builtShellCommand(kCli), f.path(QString()), status);
    tmux.run({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
              QStringLiteral("m"), QStringLiteral("-x"), QStringLiteral("100"),
              QStringLiteral("-y"), QStringLiteral("30"), command});

    // What a person reads at each size: the big digits agree with the titles,
    // in the meter's colours; on a tiny terminal the titles carry the figures.
    // The line's figures (quality about 24, level about 64) fall in different
    // bands, so the two numbers' colours differ.
    const auto check = [&](int columns, int rows, bool bigDigits) -> QString {
        for (int attempt = 0; attempt < 50; ++attempt) {
            QThread::msleep(100);
            const QStringList plain = tmux.screen();
            const QStringList coloured = tmux.screen(true);
            const qsizetype titleRow = plain.indexOf(QRegularExpression(
                QStringLiteral(".*СИГНАЛ \\(L\\) -?\\d+.*КАЧЕСТВО \\(Q\\) -?\\d+.*")));
            if (titleRow < 0)
                continue;
            if (plain.size() < rows || plain[0].size() > columns)
                continue;
            const QRegularExpressionMatch m =
                QRegularExpression(
                    QStringLiteral("СИГНАЛ \\(L\\) (-?\\d+).*КАЧЕСТВО \\(Q\\) (-?\\d+)"))
                    .match(plain[titleRow]);
            const int level = m.captured(1).toInt(), quality = m.captured(2).toInt();
            if (!plain[0].contains(QLatin1String(" LOCK ")) ||
                !plain[0].contains(QLatin1String("Demo Ku 19E #1 10729,V,22000")))
                return QStringLiteral("header: ") + plain[0];
            qsizetype top = titleRow;
            while (top > 0 && plain[top - 1].contains(QChar(0x2588)))
                --top;
            const int height = int(titleRow - top);
            if (!bigDigits) {
                if (height != 0)
                    return QStringLiteral("digits on a tiny terminal");
                return {};
            }
            if (height == 0 || height % 5 != 0)
                continue; // caught between two draws
            const int half = columns / 2;
            QStringList left, right;
            for (qsizetype r = top; r < titleRow; ++r) {
                QString row = plain[r];
                row.replace(QChar(0x2588), QLatin1Char('#'));
                left << row.left(half);
                right << row.mid(half);
            }
            if (readBigNumber(left, height / 5) != level ||
                readBigNumber(right, height / 5) != quality)
                continue;
            // Every filled cell of a number in its band's colour.
            const QString levelColour = paletteOf(monitor::levelColour(level));
            const QString qualityColour = paletteOf(monitor::qualityColour(quality));
            if (levelColour.isEmpty() || qualityColour.isEmpty())
                return QStringLiteral("no palette entry for the figures");
            bool coloursRight = true;
            for (qsizetype r = top; r < titleRow; ++r) {
                const auto cells = colouredCells(coloured[r]);
                for (qsizetype c = 0; c < cells.size(); ++c)
                    if (cells[c].first == QChar(0x2588))
                        coloursRight &= cells[c].second == (c < half ? levelColour : qualityColour);
            }
            if (!coloursRight)
                continue;
            return {};
        }
        return QStringLiteral("no consistent screen at %1x%2").arg(columns).arg(rows);
    };
    QString problem = check(100, 30, true);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    tmux.run({QStringLiteral("resize-window"), QStringLiteral("-t"), QStringLiteral("m"),
              QStringLiteral("-x"), QStringLiteral("60"), QStringLiteral("-y"),
              QStringLiteral("20")});
    problem = check(60, 20, true);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    tmux.run({QStringLiteral("resize-window"), QStringLiteral("-t"), QStringLiteral("m"),
              QStringLiteral("-x"), QStringLiteral("44"), QStringLiteral("-y"),
              QStringLiteral("8")});
    problem = check(44, 8, false);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // Ctrl-C: the terminal comes back as it was, the status is 130.
    tmux.run({QStringLiteral("send-keys"), QStringLiteral("-t"), QStringLiteral("m"),
              QStringLiteral("C-c")});
    QFile s(status);
    for (int i = 0; i < 100 && !(s.exists() && s.size() > 0); ++i)
        QThread::msleep(50);
    QVERIFY(s.open(QIODevice::ReadOnly));
    QCOMPARE(s.readAll().trimmed(), QByteArray("130"));
}

ORVANTA_TEST(TestCli)
#include "test_cli.moc"
