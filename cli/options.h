#pragma once
// The command line of orvanta-cli: subcommand and options, checked before
// anything touches the receiver.
#include "receiver/tuning.h"
#include "runners/blindrunner.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace cli {

enum class Command { Help, Version, Lists, Meter, Scan, Fec, Blind };
// How the meter shows its ticks: the full-screen display on a terminal, or
// one plain line per tick.
enum class Format { Screen, Text, Json, Csv };

// A mistake in the command line: one line naming the option, exit status 2.
struct UsageError
{
    QString message;
};

// The blind search's symbol rates: one, a list as the window's "Несколько"
// field takes it ("a,b,c", its entries checked), or a range "a-b".
struct BlindRates
{
    enum class Mode { Single, List, Range } mode = Mode::Range;
    int first = 1000, last = 45000; // kS/s; Single: first
    QString list;
};

struct Options
{
    Command command = Command::Help;
    QString workdir; // empty: the launcher's working folder
    QString library; // a receiver library file instead of the search
    bool demo = false;

    // The transponder: a list line, a line of text, or fields.
    QString satellite;
    std::optional<int> lineNumber; // from 1
    QString transponder;
    std::optional<int> frequency, symbolRate; // MHz, kS/s
    QString polarization;                     // --pol as given: V, H, R, L (blind: V, H, both)
    // The FEC list entry chosen; none: as the line says (blind: code 0).
    std::optional<int> fecEntry;
    // The converter; none: as the line says (scan: the first).
    std::optional<receiver::Lnb> lnb;
    int diseqcPort = 0; // 0 none, 1..4 A..D

    // meter
    std::optional<Format> format;
    bool serve = false;
    QString serveAddress; // empty: every local address
    quint16 servePort = 0;
    QString logFile;
    bool bell = false;
    bool tone = false;  // a tone whose pitch follows the quality
    int intervalMs = 0; // 0: the program's 800 ms

    // lists, meter: where the dish is ("LAT,LON"), kept for later runs
    QString site;
    // Lines (text, json, csv) only when the lock is gained or lost and
    // otherwise once every this many seconds: for a journal, not a person.
    std::optional<int> everySeconds;

    // scan
    bool accurate = false;
    bool caughtOnly = false;
    QString saveFile;
    QString comment;

    // blind
    int from = 10800, to = 12700; // MHz
    int step = 1;
    BlindRates rates;
    int rateStep = 1; // for a range
    runners::BlindPolarizations blindPolarization = runners::BlindPolarizations::Both;
};

// The shortest --interval: below it a receiver's own answer takes longer
// than the tick.
inline constexpr int kShortestIntervalMs = 100;

// Raises UsageError.
Options parseOptions(const QStringList &arguments);
QString usageText();

} // namespace cli
