#pragma once
// Inside the fake kernel: one frontend's state, and the description of the
// driver behind it. A personality is one row of drivers.cpp; the kernel core
// (fake_kernel.cpp) knows no driver by name.
#include "devices/linuxdvb/fake/fake_kernel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace linuxdvb::fake {

constexpr unsigned kAllBits =
    FE_HAS_SIGNAL | FE_HAS_CARRIER | FE_HAS_VITERBI | FE_HAS_SYNC | FE_HAS_LOCK;

// A failed ST search is repeated this long after it ended (DVBFE_ALGO_CUSTOM).
constexpr int kSearchAgainMs = 500;

// What the hardware of a frontend is doing with its current tune.
struct Hardware
{
    bool tuned = false;
    std::int64_t tuneAt = 0;
    std::uint32_t system = SYS_DVBS;
    std::uint32_t frequency = 0;    // kHz, as asked
    std::uint32_t symbolRate = 0;   // as asked
    std::optional<Carrier> carrier; // the one in reach of the tune
    bool lockable = false;          // the asked setting can lock that carrier
    std::optional<std::int64_t> lockAt;
    bool everLocked = false;
    int acquisitionMs = 0;      // drawn for this tune
    std::int64_t lockHadAt = 0; // when the lock now lost was reported
    std::int64_t lostAt = 0;
    int foundDriftKHz = 0;      // the zigzag's drift at the position that locked
    bool searchRepeats = false; // a failed search the frontend thread repeats
    int searchMs = 0;
    std::int64_t findingSearchAt = 0; // the repeated search that finds a returned carrier
};

struct Frontend;

// The core's software zigzag (dvb_frontend_swzigzag) with the driver's
// get_tune_settings: each position gets set_frontend and min_delay_ms; one
// fast pass over every drift and inversion, then a slow one whose delay grows
// to min_delay_ms + 1 s as the core's quality figure decays.
struct Zigzag
{
    int (*minDelayMs)(int symbolRateKs);
    int setMs;          // what set_frontend costs at each position
    int acquireFromMs;  // where in set_frontend the demodulator starts (after the tuner)
    int captureKHz;     // how far off the chip finds a carrier; 0: half a drift step
    bool autoInversion; // no FE_CAN_INVERSION_AUTO: each drift with both inversions
    int (*stepKHz)(int symbolRateKs);
    int (*maxDriftKHz)(int symbolRateKs);
};

// What a driver's set_frontend (or search) does with a tune, worked out when
// the hardware takes it.
struct TuneOutcome
{
    std::optional<int> lockAfterMs; // nothing: never locks this tune
    int holdMs = 0;                 // the frontend thread holds the frontend this long
    bool searchRepeats = false;     // a failed search is repeated every searchMs + 500
    int searchMs = 0;
};

// What a statistics read sees.
struct Reading
{
    bool locked = false;
    bool inReach = false; // a carrier is in reach of the tune
    int cnrMilliDb = 0;
    int levelMilliDbm = 0;
    bool s2 = false;
    std::int64_t tunerGain = 0;
    bool esnoSnr = false;
};

struct Driver
{
    Personality personality;
    const char *name;         // for test rows
    const char *frontendName; // FE_GET_INFO
    bool dvbS2 = true;
    bool dss = false;
    std::uint32_t symbolRateMin = 1'000'000;
    int initMs = 50;     // the frontend thread's init at the first read-write open
    int warmInitMs = 50; // at later opens (firmware already running)
    // Acquisition: the range the driver's code allows, and what a tune does.
    Range (*acquisition)(std::uint32_t system, int symbolRateKs);
    TuneOutcome (*tune)(const Frontend &fe, int acquisitionMs);
    // Refusal inside the frontend thread (the ioctl succeeds), or null.
    const char *(*refusal)(const Frontend &fe) = nullptr;
    // Which carriers a tune locks.
    bool ignoresModcod = true;    // finds modulation and rate itself
    bool findsSystem = false;     // any asked system finds both (stv090x)
    bool findsSystemOnS2 = false; // a DVB-S2 tune also finds DVB-S (stv0900)
    bool anySymbolRate = false;   // its search finds any rate around the point
    // Status.
    unsigned lockedStatus = kAllBits;   // bits with a lock (DVB-S)
    unsigned lockedStatusS2 = kAllBits; // bits with a lock (DVB-S2)
    bool carrierBeforeLock = false;     // SIGNAL|CARRIER while a carrier is in reach
    bool signalFromAgc = false;         // LNB noise can raise SIGNAL (PlugOptions::signalOnNoise)
    // The software zigzag re-runs set_frontend this often while unlocked
    // (a lost lock is left to the hardware: FE_CAN_RECOVER without drift).
    int zigzagMs = 0;
    // The core's zigzag over drift and inversion, also after a lost lock.
    const Zigzag *zigzag = nullptr;
    // The core calls set_frontend only when asked (DVBFE_ALGO_HW): whether
    // the chip goes on acquiring after the driver's loop is the plug's
    // PlugOptions::acquiresAfterLoop.
    bool hwAlgo = false;
    // get_frontend adds the derotator offset to the asked frequency, not to
    // the zigzag's drifted one.
    bool frequencyMissesDrift = false;
    // The legacy strength reads the tuner's gain afresh, not its 2 s sample.
    bool gainReadFresh = false;
    // get_frontend reads the hardware back.
    bool readsModcod = false; // modulation, FEC, pilot, roll-off
    bool readsFec = false;
    bool readsFrequency = false;
    bool readsSymbolRate = false;
    bool symbolRateEchoedOnS = false; // DVB-S: the request's rate comes back
    // Statistics: legacy reads (null where the driver has no such call,
    // nothing where it fails), DVBv5 C/N in dB, DVBv5 strength as the
    // ts2020/ts2022 tuner gain.
    std::optional<std::uint16_t> (*legacySnr)(const Reading &r);
    std::optional<std::uint16_t> (*legacyStrength)(const Reading &r);
    std::optional<std::int64_t> (*v5CnrMilliDb)(const Reading &r) = nullptr; // null: not filled
    bool v5StrengthIsGain = false;
    int snrReadMs = 2;
    int strengthReadMs = 2;
    // SEC costs and quirks.
    int toneMs = 1;
    int voltageMs = 1;
    int diseqcFixedMs = 0;
    int diseqcPerByteMs = 14;
    bool burstCachedOnly = false;
};

const Driver &driverFor(Personality p);

// ts2020_read_tuner_gain as a function of the level.
std::int64_t tunerGain(Personality p, int levelMilliDbm);

struct Frontend
{
    const Driver *driver;
    PlugOptions options;
    std::string path;
    bool present = true;
    int writers = 0;
    bool everOpened = false;
    std::int64_t busyUntil = 0; // the frontend thread holds the frontend

    // The property cache (dtv_frontend_properties).
    std::uint32_t system = SYS_DVBS;
    std::uint32_t frequency = 0, symbolRate = 0, fec = FEC_AUTO, modulation = QPSK;
    std::uint32_t pilot = PILOT_AUTO, rolloff = ROLLOFF_35;

    Hardware hw;
    // A tune queues one event with status 0; later ones follow the status.
    int pendingEvents = 0;
    unsigned eventStatus = 0; // the status of the last event taken
    std::int64_t gainSampleAt = 0;
    std::int64_t gain = -90'000;

    std::vector<std::uint32_t> systems() const;
    bool locked(std::int64_t now) const { return hw.tuned && hw.lockAt && now >= *hw.lockAt; }
    int levelAt() const;
    void sampleGain(std::int64_t now);
    unsigned status(std::int64_t now) const;
    // Whether the tuned carrier shows before a lock (CARRIER, a C/N reading).
    bool shows() const;
    Reading reading(std::int64_t now) const;
};

} // namespace linuxdvb::fake
