#include "cli/options.h"

#include "monitor/pointing.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "receiver/fectable.h"
#include "receiver/polarization.h"
#include "scan/blindrules.h"
#include "transponders/line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QMap>
#include <QRegularExpression>
#include <functional>

namespace cli {
namespace {

enum Applies : unsigned {
    kLists = 1u << 0,
    kMeter = 1u << 1,
    kScan = 1u << 2,
    kFec = 1u << 3,
    kBlind = 1u << 4,
    kReceiver = kMeter | kScan | kFec | kBlind,
    kAll = kLists | kReceiver,
    kTransponder = kMeter | kFec,
};

const QMap<QString, Command> &commands()
{
    static const QMap<QString, Command> c{
        {QStringLiteral("lists"), Command::Lists}, {QStringLiteral("meter"), Command::Meter},
        {QStringLiteral("scan"), Command::Scan},   {QStringLiteral("fec"), Command::Fec},
        {QStringLiteral("blind"), Command::Blind},
    };
    return c;
}

unsigned bitOf(Command c)
{
    switch (c) {
    case Command::Lists:
        return kLists;
    case Command::Meter:
        return kMeter;
    case Command::Scan:
        return kScan;
    case Command::Fec:
        return kFec;
    case Command::Blind:
        return kBlind;
    default:
        return 0;
    }
}

[[noreturn]] void fail(const QString &message)
{
    throw UsageError{message};
}

int wholeNumber(const QString &option, const QString &value)
{
    int n = 0;
    if (!platform::tryStrToInt(value, n))
        fail(QStringLiteral("%1: '%2' is not a whole number").arg(option, value));
    return n;
}

void parseServe(Options &o, const QString &value)
{
    QString port = value;
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        o.serveAddress = value.left(colon);
        if (o.serveAddress.startsWith(QLatin1Char('[')) &&
            o.serveAddress.endsWith(QLatin1Char(']')))
            o.serveAddress = o.serveAddress.mid(1, o.serveAddress.size() - 2);
        port = value.mid(colon + 1);
    }
    bool ok = false;
    const uint n = port.toUInt(&ok);
    if (!ok || n > 65535)
        fail(QStringLiteral("--serve: '%1' is not a port (0 to 65535)").arg(value));
    o.serve = true;
    o.servePort = quint16(n);
}

// --fec: the digits and system as a line writes them ("34,DVB-S", "23,S2",
// "23,S2;QPSK"), or an entry of the main window's FEC list.
int fecEntryFromOption(const QString &value)
{
    const int listed = int(receiver::fecEntries().indexOf(value));
    if (listed >= 0)
        return listed;
    for (int i = 0; i < receiver::fecEntries().size(); ++i)
        if (receiver::fecEntries()[i].trimmed().compare(value.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    if (const auto entry = transponders::fecEntryForFields(value))
        return *entry;
    fail(QStringLiteral("--fec: '%1' names no FEC setting (e.g. 34,DVB-S or "
                        "23,S2 or \"DVB-S2 8PSK 2/3\")")
             .arg(value));
}

// --rates: one rate, a list "a,b,c" as the window's field takes it, or a
// range "a-b".
void parseRates(Options &o, const QString &value)
{
    BlindRates r;
    const qsizetype dash = value.indexOf(QLatin1Char('-'), 1);
    try {
        if (value.contains(QLatin1Char(','))) {
            r.mode = BlindRates::Mode::List;
            r.list = value;
            QString rest = value;
            while (scan::takeListSymbolRate(rest)) {
            }
        } else if (dash > 0) {
            r.mode = BlindRates::Mode::Range;
            r.first = platform::StrToInt(value.left(dash));
            r.last = platform::StrToInt(value.mid(dash + 1));
        } else {
            r.mode = BlindRates::Mode::Single;
            r.first = r.last = platform::StrToInt(value);
        }
    } catch (const platform::ConvertError &e) {
        fail(QStringLiteral("--rates: %1").arg(e.message()));
    }
    o.rates = r;
}

struct OptionRule
{
    unsigned applies;
    bool takesValue;
    std::function<void(Options &, const QString &)> apply;
};

QMap<QString, OptionRule> optionRules()
{
    auto text = [](QString Options::*field) {
        return [field](Options &o, const QString &v) { o.*field = v; };
    };
    auto flag = [](bool Options::*field) {
        return [field](Options &o, const QString &) { o.*field = true; };
    };
    QMap<QString, OptionRule> s;
    s[QStringLiteral("--workdir")] = {kAll, true, text(&Options::workdir)};
    s[QStringLiteral("--library")] = {kReceiver, true, text(&Options::library)};
    s[QStringLiteral("--demo")] = {kAll, false, flag(&Options::demo)};
    s[QStringLiteral("--sat")] = {kLists | kTransponder | kScan, true, text(&Options::satellite)};
    s[QStringLiteral("--line")] = {kTransponder, true, [](Options &o, const QString &v) {
                                       const int n = wholeNumber(QStringLiteral("--line"), v);
                                       if (n < 1)
                                           fail(QStringLiteral("--line: lines count from 1"));
                                       o.lineNumber = n;
                                   }};
    s[QStringLiteral("--transponder")] = {kTransponder, true, text(&Options::transponder)};
    s[QStringLiteral("--freq")] = {kTransponder, true, [](Options &o, const QString &v) {
                                       o.frequency = wholeNumber(QStringLiteral("--freq"), v);
                                   }};
    s[QStringLiteral("--sr")] = {kTransponder, true, [](Options &o, const QString &v) {
                                     o.symbolRate = wholeNumber(QStringLiteral("--sr"), v);
                                     if (*o.symbolRate < 1)
                                         fail(QStringLiteral("--sr: '%1' is no symbol rate (kS/s, "
                                                             "above 0)")
                                                  .arg(v));
                                 }};
    s[QStringLiteral("--pol")] = {kTransponder | kBlind, true,
                                  [](Options &o, const QString &v) { o.polarization = v; }};
    s[QStringLiteral("--fec")] = {kTransponder | kBlind, true, [](Options &o, const QString &v) {
                                      o.fecEntry = fecEntryFromOption(v);
                                  }};
    s[QStringLiteral("--lnb")] = {kTransponder | kScan, true, [](Options &o, const QString &v) {
                                      int lof = 0;
                                      const QString t = v.trimmed();
                                      if (t == QLatin1String("universal"))
                                          o.lnb = receiver::Lnb{receiver::LnbKind::Universal, {}};
                                      else if (t == QLatin1String("circular"))
                                          o.lnb = receiver::Lnb{receiver::LnbKind::Circular, {}};
                                      else if (platform::tryStrToInt(v, lof))
                                          o.lnb = receiver::Lnb{receiver::LnbKind::Custom, lof};
                                      else
                                          fail(QStringLiteral("--lnb: '%1' is not universal, "
                                                              "circular or a LOF in MHz")
                                                   .arg(v));
                                  }};
    s[QStringLiteral("--diseqc")] = {kReceiver & ~kBlind, true, [](Options &o, const QString &v) {
                                         const QString u = v.toUpper();
                                         if (u.size() != 1 || u[0] < QLatin1Char('A') ||
                                             u[0] > QLatin1Char('D'))
                                             fail(QStringLiteral("--diseqc: '%1' is not a port A "
                                                                 "to D")
                                                      .arg(v));
                                         o.diseqcPort = u[0].unicode() - 'A' + 1;
                                     }};
    s[QStringLiteral("--format")] = {kMeter, true, [](Options &o, const QString &v) {
                                         if (v == QLatin1String("text"))
                                             o.format = Format::Text;
                                         else if (v == QLatin1String("json"))
                                             o.format = Format::Json;
                                         else if (v == QLatin1String("csv"))
                                             o.format = Format::Csv;
                                         else
                                             fail(QStringLiteral("--format: '%1' is not text, "
                                                                 "json or csv")
                                                      .arg(v));
                                     }};
    s[QStringLiteral("--serve")] = {kMeter, true, parseServe};
    s[QStringLiteral("--log")] = {kMeter, true, text(&Options::logFile)};
    s[QStringLiteral("--bell")] = {kMeter, false, flag(&Options::bell)};
    s[QStringLiteral("--tone")] = {kMeter, false, flag(&Options::tone)};
    s[QStringLiteral("--interval")] = {kMeter, true, [](Options &o, const QString &v) {
                                           const int ms =
                                               wholeNumber(QStringLiteral("--interval"), v);
                                           if (ms < kShortestIntervalMs)
                                               fail(QStringLiteral("--interval: %1 ms is below "
                                                                   "the shortest, %2 ms")
                                                        .arg(ms)
                                                        .arg(kShortestIntervalMs));
                                           o.intervalMs = ms;
                                       }};
    s[QStringLiteral("--site")] = {kLists | kMeter, true, [](Options &o, const QString &v) {
                                       if (!monitor::parseSite(v))
                                           fail(QStringLiteral("--site: '%1' is not LAT,LON in "
                                                               "degrees (e.g. 55.75,37.62; south "
                                                               "and west negative)")
                                                    .arg(v));
                                       o.site = v;
                                   }};
    s[QStringLiteral("--every")] = {kMeter, true, [](Options &o, const QString &v) {
                                        const int n = wholeNumber(QStringLiteral("--every"), v);
                                        if (n < 1)
                                            fail(QStringLiteral("--every: '%1' is not a number "
                                                                "of seconds above 0")
                                                     .arg(v));
                                        o.everySeconds = n;
                                    }};
    s[QStringLiteral("--accurate")] = {kScan, false, flag(&Options::accurate)};
    s[QStringLiteral("--caught-only")] = {kScan, false, flag(&Options::caughtOnly)};
    s[QStringLiteral("--save")] = {kScan, true, text(&Options::saveFile)};
    s[QStringLiteral("--comment")] = {kScan, true, text(&Options::comment)};
    s[QStringLiteral("--from")] = {kBlind, true, [](Options &o, const QString &v) {
                                       o.from = wholeNumber(QStringLiteral("--from"), v);
                                   }};
    s[QStringLiteral("--to")] = {kBlind, true, [](Options &o, const QString &v) {
                                     o.to = wholeNumber(QStringLiteral("--to"), v);
                                 }};
    // The window offers its steps from a list; so does the command.
    auto step = [](const QString &option, int Options::*field) {
        return [option, field](Options &o, const QString &v) {
            if (!scan::blindStepItems().contains(v.trimmed()))
                fail(QStringLiteral("%1: '%2' is not one of the steps %3")
                         .arg(option, v, scan::blindStepItems().join(QLatin1Char(','))));
            o.*field = v.trimmed().toInt();
        };
    };
    s[QStringLiteral("--step")] = {kBlind, true, step(QStringLiteral("--step"), &Options::step)};
    s[QStringLiteral("--rate-step")] = {kBlind, true,
                                        step(QStringLiteral("--rate-step"), &Options::rateStep)};
    s[QStringLiteral("--rates")] = {kBlind, true, parseRates};
    return s;
}

QString commandName(Command c)
{
    return commands().key(c);
}

void checkCombination(Options &o)
{
    const bool byLine = !o.satellite.isEmpty() || o.lineNumber;
    const bool byText = !o.transponder.isEmpty();
    const bool byFields = o.frequency || o.symbolRate;
    if (o.command == Command::Meter || o.command == Command::Fec) {
        if (int(byLine) + int(byText) + int(byFields) != 1)
            fail(QStringLiteral("give the transponder one way: --sat NAME --line N, "
                                "--transponder TEXT, or --freq --pol --sr"));
        if (byLine && (o.satellite.isEmpty() || !o.lineNumber))
            fail(o.satellite.isEmpty() ? QStringLiteral("--line needs --sat NAME")
                                       : QStringLiteral("--sat needs --line N"));
        if (byFields && (!o.frequency || !o.symbolRate || o.polarization.isEmpty()))
            fail(QStringLiteral("--freq, --pol and --sr go together"));
        if (!byFields && !o.polarization.isEmpty())
            fail(QStringLiteral("--pol goes with --freq and --sr"));
        if (byFields) {
            if (!receiver::polarizationFromLetter(o.polarization))
                fail(QStringLiteral("--pol: '%1' is not V, H, R or L").arg(o.polarization));
        }
    }
    if (o.command == Command::Scan && o.satellite.isEmpty())
        fail(QStringLiteral("scan needs --sat NAME"));
    if (o.command == Command::Blind) {
        using P = runners::BlindPolarizations;
        if (o.polarization == QLatin1String("V"))
            o.blindPolarization = P::Vertical;
        else if (o.polarization == QLatin1String("H"))
            o.blindPolarization = P::Horizontal;
        else if (o.polarization.isEmpty() || o.polarization == QLatin1String("both"))
            o.blindPolarization = P::Both;
        else
            fail(QStringLiteral("--pol: '%1' is not V, H or both").arg(o.polarization));
        o.polarization.clear();
        if (o.from > o.to)
            fail(QStringLiteral("--from %1 is above --to %2: nothing to search")
                     .arg(o.from)
                     .arg(o.to));
    }
    if (o.demo && !o.library.isEmpty())
        fail(QStringLiteral("--demo and --library exclude each other"));
}

} // namespace

Options parseOptions(const QStringList &arguments)
{
    Options o;
    const QMap<QString, OptionRule> all = optionRules();
    // Qt's parser takes the words apart (values after a blank or "=", the
    // end of the arguments, --help and --version); which option applies to
    // which command, and what its value must be, stays ours.
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        parser.addOption(QCommandLineOption(it.key().mid(2), QString(),
                                            it->takesValue ? QStringLiteral("value") : QString()));
    if (!parser.parse(QStringList{QStringLiteral("orvanta-cli")} + arguments)) {
        if (!parser.unknownOptionNames().isEmpty())
            fail(QStringLiteral("unknown option %1")
                     .arg((parser.unknownOptionNames().first().size() > 1 ? QStringLiteral("--")
                                                                          : QStringLiteral("-")) +
                          parser.unknownOptionNames().first()));
        static const QRegularExpression missing(QStringLiteral("^Missing value after '(.+)'"));
        if (const QRegularExpressionMatch m = missing.match(parser.errorText()); m.hasMatch())
            fail(QStringLiteral("%1 needs a value").arg(m.captured(1)));
        fail(parser.errorText());
    }
    if (parser.isSet(help)) {
        o.command = Command::Help;
        return o;
    }
    if (parser.isSet(version)) {
        o.command = Command::Version;
        return o;
    }
    // "--sat --line 1": the value was forgotten, not named "--line".
    for (const QString &bare : parser.optionNames())
        if (all.value(QStringLiteral("--") + bare).takesValue)
            for (const QString &value : parser.values(bare))
                if (all.contains(value.section(QLatin1Char('='), 0, 0)))
                    fail(QStringLiteral("--%1 needs a value").arg(bare));
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        fail(QStringLiteral("no command given (lists, meter, scan, fec, blind)"));
    if (!commands().contains(words.first()))
        fail(QStringLiteral("unknown command '%1' (lists, meter, scan, fec, blind)")
                 .arg(words.first()));
    if (words.size() > 1)
        fail(QStringLiteral("unexpected argument '%1'").arg(words[1]));
    o.command = commands().value(words.first());

    // In the order given, each occurrence with its own value: a later one wins.
    QMap<QString, qsizetype> seen;
    for (const QString &bare : parser.optionNames()) {
        const QString name = QStringLiteral("--") + bare;
        const OptionRule &rule = all[name];
        QString value;
        if (rule.takesValue) {
            value = parser.values(bare).value(seen[name]++);
        }
        if (!(rule.applies & bitOf(o.command)))
            fail(QStringLiteral("%1 does not apply to %2").arg(name, commandName(o.command)));
        rule.apply(o, value);
    }
    checkCombination(o);
    return o;
}

QString usageText()
{
    return QStringLiteral(
        "Usage: orvanta-cli COMMAND [OPTIONS]\n"
        "Commands:\n"
        "  lists   the satellites and their transponders as the main window shows them\n"
        "  meter   lock one transponder and show its level and quality every 800 ms\n"
        "  scan    measure every transponder of a satellite (--sat NAME)\n"
        "  fec     try the 19 FEC/modulation settings on one transponder\n"
        "  blind   blind search over a frequency range\n"
        "Common options:\n"
        "  --workdir DIR      working folder with Transponders/ (default: the current\n"
        "                     folder when it holds Transponders/, else the launcher's,\n"
        "                     ${XDG_DATA_HOME:-~/.local/share}/orvanta)\n"
        "  --library FILE     receiver library to load instead of DWUSBAPI.dll\n"
        "  --demo             use the simulated receiver; without --workdir, the\n"
        "                     satellites are the sample lists its dish hears\n"
        "The transponder (meter, fec), one of:\n"
        "  --sat NAME --line N               line N (from 1) of a satellite's list\n"
        "  --transponder \"11766,H,27500,34,DVB-S\"\n"
        "  --freq MHZ --pol V|H|R|L --sr KS [--fec 34,DVB-S|23,S2|\"DVB-S2 8PSK 2/3\"]\n"
        "  --lnb universal|circular|MHZ     converter (default: as the line says)\n"
        "  --diseqc A|B|C|D                 DiSEqC port\n"
        "meter:  --format text|json|csv  --serve [ADDR:]PORT  --log FILE  --bell  --tone\n"
        "        --every S   lines only when the lock changes, else one every S seconds\n"
        "        --interval MS (a reading every MS, at least 100; default 800)\n"
        "lists, meter: --site LAT,LON  where the dish is (degrees, south and west negative),\n"
        "        kept for later runs: the dish's azimuth, elevation and LNB skew are shown\n"
        "scan:   --sat NAME [--accurate] [--caught-only] [--save FILE] [--comment TEXT] [--lnb]\n"
        "blind:  --from MHZ --to MHZ --step N --rates R|R1,R2,..|FROM-TO --rate-step N\n"
        "        --pol V|H|both [--fec ...]\n"
        "Exit status: 0 done, 1 receiver or file failure, 2 usage, 130/143 interrupted.\n");
}

} // namespace cli
