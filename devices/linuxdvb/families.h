#pragma once
// What the library knows about the kernel drivers behind common satellite
// receivers, one row per family: what a driver refuses, how its status bits
// behave before lock, how long it needs to lock, and how its statistics become
// C/N in dB and a level. Every figure names the kernel file it comes from
// (families.cpp; the README has the same table). A frontend whose name matches
// no row gets the generic row, which assumes nothing beyond the DVB API.
#include <cstdint>
#include <optional>
#include <string>

namespace linuxdvb {

// The shortest period of retunes while a tune has no lock.
constexpr int kRelockMinMs = 1000;

enum class Family {
    Generic,
    Cx24116,
    Ds3000,
    M88ds3103,
    M88rs6000,
    M88rs2000,
    Stv0900,
    Stv090x,
    Stb0899,
    Stv0299
};

// How the status bits behave while no lock is there.
enum class StatusStyle {
    Unknown,      // nothing is assumed: the full wait always
    Early,        // signal/carrier come before the lock: none of them means no carrier
    AllOrNothing, // every bit comes with the lock and none before it
};

// What the driver's legacy FE_READ_SNR value means.
enum class SnrScale {
    Relative, // 0..65535 of nothing in particular
    Cx24116,  // 0..100 % of 16 dB, or 0.1 dB when loaded with esno_snr=1
    Ds3000,   // whole dB times 5240 (DVB-S, wraps above 12 dB) or 3275 (DVB-S2)
    TenthDb,  // 0.1 dB
    Stv090x,  // 0..65535 of 50 dB
    Stv0900,  // (0.1 dB + 30) * 384, saturated at 65535 (14 dB)
};

// What the level comes from.
enum class LevelScale {
    Relative,   // legacy strength, 0..65535 of an AGC reading
    DbmV5,      // DVBv5 strength in 0.001 dBm, else the legacy value as relative
    TunerGain,  // DVBv5 strength that is the ts2020/ts2022 tuner gain, not dBm
    Stv090xDbm, // legacy strength = (dBm + 100) * 65535 / 100
    Stv0900Dbm, // legacy strength = (dBm + 100) * 936, saturated above -30 dBm
    Stb0899Dbm, // legacy strength = 0.1 dBm above -75 (DVB-S) or -95 dBm (DVB-S2), only locked
};

// Upper end of the time a demodulator needs to acquire a carrier once the
// hardware has the tune.
enum class Acquisition {
    Api,      // nothing known: 300 ms plus six million symbols' time
    StSearch, // the ST drivers' demodulator + FEC timeouts (stv090x_get_lock_tmg)
    StBlind,  // the same for their blind search
    Linear,   // baseMs + perMsMs / (symbol rate in MS/s)
};

struct FamilyInfo
{
    Family family = Family::Generic;
    const char *name = "generic";      // in logs
    const char *kernelFile = "";       // where the figures below come from
    const char *frontendNames[3] = {}; // FE_GET_INFO names (prefixes) of the family
    bool fecAutoOnS2 = true;           // the driver accepts FEC_AUTO for DVB-S2
    StatusStyle status = StatusStyle::Unknown;
    int setupMs = 0;   // the driver's own work inside a tune before acquisition (DVB-S)
    int setupS2Ms = 0; // the same for DVB-S2
    Acquisition acquisition = Acquisition::Api;
    int acquisitionBaseMs = 0;  // Linear
    int acquisitionPerMsMs = 0; // Linear: ms at 1 MS/s on top of the base
    int quietMs = 0;            // Early: no carrier this long after the tune -> nothing there
    int carrierMs = 0;          // extra wait while a carrier is reported without lock
    int retuneMs = 0;           // the driver restarts its acquisition this often (0: never)
    bool findsSystem = false;   // a DVB-S2 tune also finds DVB-S carriers (automatic search)
    // While tuned without a lock, the library tunes again at most this often
    // (and sooner when the level climbs): no shorter than the driver's own
    // acquisition or zigzag cycle, which a retune restarts. 0: the lock wait,
    // at least kRelockMinMs.
    int unlockedRetuneMs = 0;
    // While the level sits at its lowest since the lock went (or since a tune
    // that never locked), retunes come no more often than this: each holds
    // the frontend for the driver's loop, during which no level is read, and
    // the level (read afresh at every statistics read) shows a carrier's
    // return as a climb, which retunes at once. 0: no such stretch.
    int quietRetuneMs = 0;
    // The level is read where the core's zigzag has the tuner at the moment,
    // so it climbs and falls as the search steps towards a carrier off its
    // frequency and back: after a retune for a climb, only the periodic
    // retunes follow until a lock (another climb would start the search
    // again at drift 0 every time it neared the carrier).
    bool levelFollowsZigzag = false;
    // CARRIER may stay off for a carrier tried with the wrong system or
    // modulation: only a statistic showing nothing at the IF says nothing is
    // there.
    bool carrierNeedsSnr = false;
    // The driver tries a DVB-S2 tune with automatic pilots in two passes,
    // the pilot toggled in between, each pass its own lock loop.
    bool pilotPasses = false;
    // get_frontend reads where it found the carrier.
    bool readsFrequency = false;
    bool readsSymbolRate = false;
    bool symbolRateOnlyS2 = false; // on DVB-S the read-back rate is the request's
    SnrScale snr = SnrScale::Relative;
    LevelScale level = LevelScale::DbmV5;
    bool snrNeedsLock = false; // the SNR reading means something only with a lock
    // The driver has no strength of its own and its tuner none in DVBv5: the
    // level is unknown rather than 0.
    bool noLevel = false;
};

const FamilyInfo &familyFor(const std::string &frontendName);
const FamilyInfo &familyInfo(Family family);

// Longest useful wait for a lock when nothing more is known about the point.
int lockBoundMs(const FamilyInfo &family, std::uint32_t deliverySystem, int symbolRateKs);
// The same while signal or carrier is reported without lock.
int carrierBoundMs(const FamilyInfo &family, std::uint32_t deliverySystem, int symbolRateKs);
// How long the library leaves a tune without a lock before it tunes again.
int unlockedRetuneMs(const FamilyInfo &family, std::uint32_t deliverySystem, int symbolRateKs);
// Longest time the family's demodulator needs to acquire a carrier of this
// symbol rate once the hardware has the tune.
int acquisitionMs(const FamilyInfo &family, int symbolRateKs);

// Carrier to noise in 0.001 dB from a legacy FE_READ_SNR value; nothing for a
// scale without dB meaning.
std::optional<int> legacySnrMilliDb(SnrScale scale, std::uint16_t value,
                                    std::uint32_t deliverySystem);
// Signal level in 0.001 dBm from a legacy FE_READ_SIGNAL_STRENGTH value;
// nothing for scales without dBm meaning (or a reading that says "unknown").
std::optional<int> legacyLevelMilliDbm(LevelScale scale, std::uint16_t value,
                                       std::uint32_t deliverySystem);
// The ts2020/ts2022 driver's own mapping of its tuner gain (0.001 dB) to 0..99.
int tunerGainPercent(std::int64_t gainMilliDb);

} // namespace linuxdvb
