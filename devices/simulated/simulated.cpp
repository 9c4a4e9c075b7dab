// The simulated receiver: the six receiver operations over the sky of sky.h
// (one dish; DW_SetDiSEqCSwitchPort 1..4 turns it to another satellite),
// plus the test controls of control.h. Built once as build/DWUSBAPI.dll, once
// per receiver operation with that operation left out (SIM_WITHOUT_<Name>),
// for the tests of a library that lacks an export, and once with the optional
// status text (SIM_WITH_StatusText) that the tests set.
#include "devices/include/orvanta_receiver_ext.h"
#include "devices/simulated/control.h"
#include "devices/simulated/sky.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The journal keeps the newest lines only: a blind search makes millions of
// calls, and tests look at a handful.
constexpr std::size_t kJournalLines = 100000;

struct State
{
    std::mutex mutex;
    std::deque<std::string> journal;
    std::string journalText; // what Sim_Journal last handed out
    bool journaling = true;
    std::deque<std::pair<int, int>> script;
    std::map<int, int> reportedFrequencies; // asked -> written back by a tune
    // How far the found frequency and symbol rate are off the carrier's own.
    int foundOffsetKHz = 0;
    int foundOffsetBd = 0;

    sim::Sky sky;
    bool initialised = false;
    bool released = false; // by DW_ReleaseDevCtl, until taken again
    int fecCode = 0;
    int port = 1; // the switch's position: A at power-on, kept until changed
    // Last tune.
    bool tuned = false;
    int tunedFrequencyMHz = 0;
    sim::TuneResult tune;
    std::uint64_t queries = 0; // drives the jitter, so runs repeat exactly
    // The figures' own count, so that asking for them leaves the readings of
    // DW_QuerySignal as they were.
    std::uint64_t figureQueries = 0;
    std::uint64_t uncorrected = 0; // since the last tune
    std::string statusText;
    std::string statusTextOut; // what DW_GetStatusText last handed out
};

State &state()
{
    static State s;
    // A program run as a process of its own hears its trouble text from
    // ORVANTA_SIM_STATUS_TEXT (tests only; the variant with the export).
    [[maybe_unused]] static const bool fromEnvironment = [] {
        if (const char *text = std::getenv("ORVANTA_SIM_STATUS_TEXT"))
            s.statusText = text;
        return true;
    }();
    return s;
}

// Tests that run a program as a process of its own read the journal from the
// file ORVANTA_SIM_JOURNAL names: every line is appended and flushed as it
// is noted, so the file is whole even when the process is killed.
void noteInFile(const std::string &line)
{
    static std::FILE *file = [] {
        const char *path = std::getenv("ORVANTA_SIM_JOURNAL");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    if (!file)
        return;
    std::fputs(line.c_str(), file);
    std::fputc('\n', file);
    std::fflush(file);
}

void note(State &s, std::string line)
{
    if (!s.journaling)
        return;
    noteInFile(line);
    if (s.journal.size() >= kJournalLines)
        s.journal.pop_front();
    s.journal.push_back(std::move(line));
}

// The folder of the sky's lists: ORVANTA_SIM_SKY when set (the launcher's
// demo points it at the sample lists, so the person's own lists are not all
// on one dish), else Transponders/ of the current directory.
[[maybe_unused]] std::string skyDir()
{
    if (const char *sky = std::getenv("ORVANTA_SIM_SKY"); sky && *sky)
        return sky;
    std::string dir;
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer))
        dir = buffer;
    return dir + "/Transponders";
}

// -2..2, a fixed function of the query count and the tuned frequency.
int jitter(std::uint64_t counter, int salt)
{
    std::uint64_t x = counter * 0x9e3779b97f4a7c15ull + static_cast<std::uint32_t>(salt);
    x = (x ^ (x >> 31)) * 0xbf58476d1ce4e5b9ull;
    x ^= x >> 29;
    return static_cast<int>(x % 5) - 2;
}

// A receiver released by one window and then used by another without a new
// DW_InitDevCtl is taken again, as DW_InitDevCtl would, at the first operation
// that needs it. The switch keeps its position and the FEC code stays as last
// set: both are the hardware's state, not the handle's.
[[maybe_unused]] void takeAgain(State &s)
{
    if (!s.released)
        return;
    s.sky.load(skyDir());
    s.initialised = true;
    s.released = false;
    s.tuned = false;
}

[[maybe_unused]] void modelReading(State &s, int &quality, int &level)
{
    quality = 0;
    level = 0;
    if (!s.initialised)
        return; // a receiver never opened measures nothing
    const std::uint64_t n = ++s.queries;
    const int j1 = jitter(n, s.tunedFrequencyMHz);
    const int j2 = jitter(n + 0x5bd1e995u, s.tunedFrequencyMHz);
    const int floor = 8 + (j2 + 2) / 2; // 8..10
    if (!s.tuned || !s.tune.locked) {
        level = floor + (s.tuned ? s.tune.nearLevel : 0);
        return;
    }
    // Strength 25..99 maps onto quality about 5..92 and level about 54..95.
    const int strength = s.tune.strength;
    quality = 5 + (strength - sim::kLockStrength) * 87 / (99 - sim::kLockStrength) + j1;
    if (quality < 1)
        quality = 1;
    level = 40 + strength * 55 / 100 + j2;
    if (level < quality + 3)
        level = quality + 3;
}

} // namespace

#ifndef SIM_WITHOUT_InitDevCtl
EXPORT int DW_InitDevCtl(void)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    note(s, "InitDevCtl");
    // The lists are read again at every start, as a receiver would see the
    // sky anew after being opened.
    s.sky.load(skyDir());
    s.initialised = true;
    s.released = false;
    s.tuned = false;
    s.fecCode = 0;
    s.port = 1;
    return 1;
}
#endif

#ifndef SIM_WITHOUT_ReleaseDevCtl
EXPORT void DW_ReleaseDevCtl(void)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    note(s, "ReleaseDevCtl");
    s.initialised = false;
    s.released = true;
    s.tuned = false;
}
#endif

#ifndef SIM_WITHOUT_SetDiSEqCSwitchPort
EXPORT int DW_SetDiSEqCSwitchPort(int port)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    note(s, "SetDiSEqCSwitchPort " + std::to_string(port));
    takeAgain(s);
    if (port >= 1 && port <= sim::kPorts)
        s.port = port;
    return 1;
}
#endif

#ifndef SIM_WITHOUT_SetSatPatRate
EXPORT int DW_SetSatPatRate(unsigned char code)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    note(s, "SetSatPatRate " + std::to_string(code));
    takeAgain(s);
    s.fecCode = code;
    return 1;
}
#endif

#ifndef SIM_WITHOUT_TuneSatChannel
// A settle time for each tune, as a real receiver takes one: ORVANTA_SIM_TUNE_MS
// (none by default). Tests of a program run as a process use it to catch it
// inside a receiver call.
static int tuneSettleMs()
{
    static const int ms = [] {
        const char *text = std::getenv("ORVANTA_SIM_TUNE_MS");
        return text ? std::atoi(text) : 0;
    }();
    return ms;
}

static int tuneNow(int symbolRateKs, int *frequencyMHz, int polarization, int lofMHz);

EXPORT int DW_TuneSatChannel(int symbolRateKs, int *frequencyMHz, int polarization, int lofMHz)
{
    const int result = tuneNow(symbolRateKs, frequencyMHz, polarization, lofMHz);
    // The whole time even when a signal comes meanwhile, as a receiver's own
    // wait does.
    if (const int ms = tuneSettleMs(); ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return result;
}

static int tuneNow(int symbolRateKs, int *frequencyMHz, int polarization, int lofMHz)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    const int frequency = frequencyMHz ? *frequencyMHz : 0;
    if (s.journaling) {
        note(s, "TuneSatChannel " + std::to_string(symbolRateKs) + " " + std::to_string(frequency) +
                    " " + std::to_string(polarization) + " " + std::to_string(lofMHz));
    }
    takeAgain(s);
    s.uncorrected = 0; // a new tune starts the count again
    // The LNB is not modelled: the frequency is taken as the carrier's own.
    s.tuned = frequencyMHz != nullptr;
    s.tunedFrequencyMHz = frequency;
    s.tune = s.tuned ? s.sky.tune(symbolRateKs, frequency, polarization, s.fecCode, s.port)
                     : sim::TuneResult{};
    if (const auto it = s.reportedFrequencies.find(frequency);
        frequencyMHz && it != s.reportedFrequencies.end())
        *frequencyMHz = it->second;
    return 1;
}
#endif

#ifndef SIM_WITHOUT_QuerySignal
EXPORT int DW_QuerySignal(int *quality, int *level, int *unused)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    note(s, "QuerySignal");
    takeAgain(s);
    int q = 0, l = 0;
    if (!s.script.empty()) {
        q = s.script.front().first;
        l = s.script.front().second;
        s.script.pop_front();
    } else {
        modelReading(s, q, l);
    }
    if (quality)
        *quality = q;
    if (level)
        *level = l;
    if (unused)
        *unused = 0;
    return 1;
}
#endif

#ifndef SIM_WITHOUT_QuerySignalEx
// The figures a demodulator would give for the tuned carrier: all lock flags,
// C/N, level in dBm and BER growing with its strength, uncorrected blocks only
// on the weakest. Without a lock only the level near a carrier is known.
// Not journaled: the meter asks at every tick and the journal is the six
// operations' story.
EXPORT int DW_QuerySignalEx(struct OrvantaSignalEx *out)
{
    if (!out || out->size < ORVANTA_SIGNAL_EX_V1_SIZE)
        return 0;
    const bool version2 = out->size >= ORVANTA_SIGNAL_EX_V2_SIZE;
    State &s = state();
    std::lock_guard lock(s.mutex);
    takeAgain(s);
    OrvantaSignalEx f;
    std::memset(&f, 0, sizeof f);
    f.size = out->size;
    f.version = version2 ? 2 : 1;
    f.valid = ORVANTA_VALID_LOCK_FLAGS;
    if (s.initialised && s.tuned) {
        const std::uint64_t n = ++s.figureQueries;
        const int j = jitter(n, s.tunedFrequencyMHz + 7);
        if (s.tune.locked) {
            const int above = s.tune.strength - sim::kLockStrength; // 0..74
            f.lockFlags = ORVANTA_LOCK_SIGNAL | ORVANTA_LOCK_CARRIER | ORVANTA_LOCK_VITERBI |
                          ORVANTA_LOCK_SYNC | ORVANTA_LOCK_LOCK;
            f.valid |= ORVANTA_VALID_CN | ORVANTA_VALID_LEVEL_DBM | ORVANTA_VALID_BER |
                       ORVANTA_VALID_UNCORRECTED;
            f.cnDeciDb = 20 + above * 120 / 74 + j; // about 2 to 14 dB
            f.levelDeciDbm = -700 + s.tune.strength * 3 + j;
            f.ber = std::pow(10.0, -(2.0 + above / 10.0));
            if (above < 10)
                s.uncorrected += std::uint64_t(10 - above);
            f.uncorrectedBlocks = s.uncorrected;
            if (version2) {
                f.valid |= ORVANTA_VALID_FOUND_FREQUENCY | ORVANTA_VALID_FOUND_SYMBOL_RATE;
                f.foundFrequencyKHz = s.tune.foundFrequencyMHz * 1000 + s.foundOffsetKHz;
                f.foundSymbolRateBd = s.tune.foundSymbolRateKs * 1000 + s.foundOffsetBd;
            }
        } else if (s.tune.nearLevel > 0) {
            f.lockFlags = ORVANTA_LOCK_SIGNAL;
            f.valid |= ORVANTA_VALID_LEVEL_DBM;
            f.levelDeciDbm = -850 + s.tune.nearLevel * 3 + j;
        }
    }
    std::memcpy(out, &f, version2 ? ORVANTA_SIGNAL_EX_V2_SIZE : ORVANTA_SIGNAL_EX_V1_SIZE);
    return 1;
}
#endif

#ifdef SIM_WITH_StatusText
EXPORT const char *DW_GetStatusText(void)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    note(s, "GetStatusText");
    s.statusTextOut = s.statusText;
    return s.statusTextOut.c_str();
}
#endif

EXPORT void Sim_SetStatusText(const char *text)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.statusText = text ? text : "";
}

EXPORT const char *Sim_Journal(void)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.journalText.clear();
    for (const std::string &line : s.journal) {
        s.journalText += line;
        s.journalText += '\n';
    }
    return s.journalText.c_str();
}

EXPORT void Sim_ClearJournal(void)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.journal.clear();
}

EXPORT void Sim_SetJournaling(int enabled)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.journaling = enabled != 0;
}

EXPORT void Sim_PushReading(int quality, int level)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.script.emplace_back(quality, level);
}

EXPORT void Sim_SetTunedFrequency(int askedMHz, int reportedMHz)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.reportedFrequencies[askedMHz] = reportedMHz;
}

EXPORT void Sim_SetFoundOffset(int frequencyKHz, int symbolRateBd)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.foundOffsetKHz = frequencyKHz;
    s.foundOffsetBd = symbolRateBd;
}

EXPORT int Sim_CarrierCount(void)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(s.sky.size());
}

EXPORT void Sim_Reset(void)
{
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.journal.clear();
    s.journalText.clear();
    s.journaling = true;
    s.script.clear();
    s.reportedFrequencies.clear();
    s.foundOffsetKHz = 0;
    s.foundOffsetBd = 0;
    s.sky.clear();
    s.initialised = false;
    s.released = false;
    s.tuned = false;
    s.fecCode = 0;
    s.port = 1;
    s.queries = 0;
    s.figureQueries = 0;
    s.uncorrected = 0;
    s.statusText.clear();
}
