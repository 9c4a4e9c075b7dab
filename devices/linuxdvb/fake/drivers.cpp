// The driver personalities of the fake kernel, one row each, written from the
// kernel's drivers (drivers/media/dvb-frontends/). A new personality is a new
// row and, where its driver does something of its own, a small function.
#include "devices/linuxdvb/fake/driver.h"

#include <algorithm>

namespace linuxdvb::fake {
namespace {

constexpr unsigned kNoSignalBit = FE_HAS_CARRIER | FE_HAS_VITERBI | FE_HAS_SYNC | FE_HAS_LOCK;

std::uint16_t clamp16(std::int64_t v)
{
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535));
}

// Demodulator + FEC timeouts of stv090x_get_lock_tmg (normal and blind
// search), which the ST searches wait at most.
int stTimeoutMs(int ks, bool blind)
{
    if (blind)
        return ks <= 1500 ? 1900 : ks <= 5000 ? 1300 : 800;
    return ks <= 1000    ? 6200
           : ks <= 2000  ? 3600
           : ks <= 5000  ? 1550
           : ks <= 10000 ? 950
           : ks <= 20000 ? 530
                         : 400;
}

// --- acquisition ranges -----------------------------------------------------

// cx24116_set_frontend: "if we are able to tune then generally it occurs
// within 100ms"; the most its driver gives the chip is one pass of its loop
// (kCx24116LoopMs below), whatever the rate.
constexpr int kCx24116CommandMs = 60;
constexpr int kCx24116LoopMs = 1350;

Range cx24116Acquisition(std::uint32_t, int)
{
    return {60, kCx24116LoopMs};
}

// ds3000_set_frontend polls 30 x 10 ms for the lock after the tuner.
Range ds3000Acquisition(std::uint32_t, int ks)
{
    return {40, 300 + 1'000'000 / ks};
}

// m88ds3103_set_frontend waits for nothing; the zigzag (min_delay_ms = 3000)
// runs it again 3 s after it started, tuner included, so the driver gives the
// chip 2.8 s at any rate, and nothing in it says less.
Range m88ds3103Acquisition(std::uint32_t, int ks)
{
    return {150 + 1'500'000 / ks, 2790};
}

Range stBlindAcquisition(std::uint32_t, int ks)
{
    const int timeout = stTimeoutMs(ks, true);
    return {timeout / 4, timeout};
}

Range stAcquisition(std::uint32_t, int ks)
{
    const int timeout = stTimeoutMs(ks, false);
    return {timeout / 4, timeout};
}

// The zigzag reads the status once a position's min_delay_ms is over and
// moves on without a lock (dvb_frontend_swzigzag), so the driver gives the
// chip one delay: 100 ms on the boards of dw2102.c.
Range stv0299Acquisition(std::uint32_t, int)
{
    return {40, 100};
}

// stv0299_get_tune_settings: above 10 MS/s steps of a 16000th of the rate up
// to a 2000th; below, a 32000th up to 5 MHz.
int stv0299StepKHz(int ks)
{
    return ks < 10000 ? ks / 32 : ks / 16;
}

int stv0299MaxDriftKHz(int ks)
{
    return ks < 10000 ? 5000 : ks / 2;
}

int stv0299MinDelayMs(int)
{
    return 100;
}

// 34 positions at 27 500 kS/s in about 3.9 s: min_delay_ms of 100 and some
// 15 ms of I2C in set_frontend (tuner and symbol rate).
const Zigzag kStv0299Zigzag = {
    .minDelayMs = stv0299MinDelayMs,
    .setMs = 15,
    .acquireFromMs = 15,
    .captureKHz = 0,
    .autoInversion = true, // its caps have no FE_CAN_INVERSION_AUTO
    .stepKHz = stv0299StepKHz,
    .maxDriftKHz = stv0299MaxDriftKHz,
};

// --- what set_frontend / search does with a tune ----------------------------

// cx24116_set_frontend: its commands, then 50 status polls 10 ms apart for
// the lock; with PILOT_AUTO on DVB-S2 a second pass with the pilot toggled.
// On the DW2104 (dw2104_i2c_transfer) every register read is two control
// transfers and an mdelay(10), so a poll takes some 11 ms and its msleep(10)
// 16 ms at HZ=250: 1350 ms a pass; the commands (CMD_BANDWIDTH, the status
// reset, CMD_TUNEREQUEST's 19 arguments, each command's busy read) 60 ms.
TuneOutcome cx24116Tune(const Frontend &fe, int acquisitionMs)
{
    constexpr int kCommandMs = kCx24116CommandMs, kLoopMs = kCx24116LoopMs;
    const Hardware &hw = fe.hw;
    const bool autoPilot = hw.system == SYS_DVBS2 && fe.pilot == PILOT_AUTO;
    const int passes = autoPilot ? 2 : 1;
    auto passStart = [&](int pass) { return kCommandMs + pass * (kLoopMs + kCommandMs); };
    const int end = passStart(passes - 1) + kLoopMs;
    TuneOutcome out;
    out.holdMs = end;
    if (!hw.lockable)
        return out;
    int pass = 0;
    if (hw.system == SYS_DVBS2) {
        const std::uint32_t first =
            autoPilot ? std::uint32_t(fe.modulation == QPSK ? PILOT_OFF : PILOT_ON) : fe.pilot;
        pass = first == hw.carrier->pilot ? 0 : 1;
        if (pass >= passes)
            return out; // an explicit pilot that is wrong
    }
    const int lock = passStart(pass) + acquisitionMs;
    if (lock <= passStart(pass) + kLoopMs) {
        out.lockAfterMs = lock;
        out.holdMs = lock;
    } else if (pass == passes - 1) {
        out.lockAfterMs = lock; // after the driver stopped waiting
    }
    return out;
}

const char *cx24116Refusal(const Frontend &fe)
{
    if (fe.system == SYS_DVBS && (fe.modulation != QPSK || fe.rolloff != ROLLOFF_35))
        return "DVB-S needs QPSK and roll-off 0.35";
    if (fe.system == SYS_DVBS2 && (fe.fec == FEC_AUTO || fe.fec == FEC_NONE))
        return "no FEC auto for DVB-S2";
    if (fe.system == SYS_DVBS2 && fe.rolloff == ROLLOFF_AUTO)
        return "no roll-off auto";
    return nullptr;
}

// ts2020_set_params (6 x 20 ms gates and 80 ms), then ds3000's 300 ms poll.
TuneOutcome ds3000Tune(const Frontend &fe, int acquisitionMs)
{
    constexpr int kTunerMs = 200, kPollMs = 300;
    TuneOutcome out;
    out.holdMs = kTunerMs + kPollMs;
    if (fe.hw.lockable) {
        out.lockAfterMs = kTunerMs + acquisitionMs;
        out.holdMs = std::min(*out.lockAfterMs, out.holdMs);
    }
    return out;
}

// The tuner is programmed inside set_frontend; nothing waits for the lock.
TuneOutcome m88ds3103Tune(const Frontend &fe, int acquisitionMs)
{
    constexpr int kTunerMs = 200, kZigzagMs = 3000;
    TuneOutcome out;
    out.holdMs = kTunerMs;
    if (fe.hw.lockable && kTunerMs + acquisitionMs < kZigzagMs)
        out.lockAfterMs = kTunerMs + acquisitionMs;
    return out;
}

// The ST searches hold the frontend until they lock or time out; a failed
// search is repeated 500 ms after it ended (DVBFE_ALGO_CUSTOM).
TuneOutcome stSearch(const Frontend &fe, int acquisitionMs, bool blind)
{
    TuneOutcome out;
    out.searchMs = 20 + stTimeoutMs(std::max<int>(fe.hw.symbolRate / 1000, 1), blind);
    if (fe.hw.lockable) {
        out.lockAfterMs = 20 + acquisitionMs;
        out.holdMs = *out.lockAfterMs;
    } else {
        out.holdMs = out.searchMs;
        out.searchRepeats = true;
    }
    return out;
}

TuneOutcome stBlindTune(const Frontend &fe, int acquisitionMs)
{
    return stSearch(fe, acquisitionMs, true);
}

TuneOutcome stNormalTune(const Frontend &fe, int acquisitionMs)
{
    return stSearch(fe, acquisitionMs, false);
}

// m88rs2000_get_tune_settings: 2 s a position (3 s up to 3 MS/s), steps of
// a 16000th of the rate up to a 2000th.
int m88rs2000MinDelayMs(int ks)
{
    return ks > 3000 ? 2000 : 3000;
}

int m88rs2000StepKHz(int ks)
{
    return ks / 16;
}

int m88rs2000MaxDriftKHz(int ks)
{
    return ks / 2;
}

// m88rs2000_set_frontend: the ts2020 tuner (its gates and 80 ms, 200 ms),
// then up to 25 x 20 ms for the lock; its caps have no
// FE_CAN_INVERSION_AUTO.
const Zigzag kM88rs2000Zigzag = {
    .minDelayMs = m88rs2000MinDelayMs,
    .setMs = 200 + 500,
    .acquireFromMs = 200,
    .captureKHz = 5000, // its frequency_tolerance
    .autoInversion = true,
    .stepKHz = m88rs2000StepKHz,
    .maxDriftKHz = m88rs2000MaxDriftKHz,
};

// The chip has a position's whole time: the driver's loop, then the core's
// min_delay_ms before it reads the status again.
Range m88rs2000Acquisition(std::uint32_t, int ks)
{
    return {40, 500 + m88rs2000MinDelayMs(ks)};
}

// set_frontend holds the frontend for the tuner and its lock loop, which
// ends early with a lock; when the lock comes is the zigzag's.
TuneOutcome m88rs2000Tune(const Frontend &fe, int acquisitionMs)
{
    TuneOutcome out;
    out.holdMs = 200 + (fe.hw.lockable ? std::min(acquisitionMs, 500) : 500);
    return out;
}

// m88rs2000_read_snr: a register of no known scale, meaningful with a lock.
std::optional<std::uint16_t> m88rs2000Snr(const Reading &r)
{
    return r.locked ? clamp16(static_cast<std::int64_t>(r.cnrMilliDb) * 4) : 0;
}

// Software zigzag: set_frontend is quick; when the lock follows is the
// zigzag's (hardware.cpp).
TuneOutcome stv0299Tune(const Frontend &, int)
{
    TuneOutcome out;
    out.holdMs = 10;
    return out;
}

// --- statistics ---------------------------------------------------------------

// cx24116_read_snr_pct: 0xa0 (16.0 dB) and up read 0xffff.
std::uint16_t cx24116Percent(int cnrMilliDb)
{
    static const std::uint32_t tab[] = {0x00000, 0x0199A, 0x03333, 0x04ccD, 0x06667, 0x08000,
                                        0x0999A, 0x0b333, 0x0cccD, 0x0e667, 0x10000, 0x1199A,
                                        0x13333, 0x14ccD, 0x16667, 0x18000};
    const int reading = std::clamp(cnrMilliDb / 100, 0, 255);
    if (reading >= 0xa0)
        return 0xFFFF;
    return static_cast<std::uint16_t>(tab[(reading & 0xf0) >> 4] + (tab[reading & 0x0f] >> 4));
}

std::optional<std::uint16_t> cx24116Snr(const Reading &r)
{
    if (!r.inReach)
        return 0;
    // cx24116_read_snr_esno: Es/N0 in 0.1 dB from two quality registers.
    if (r.esnoSnr)
        return static_cast<std::uint16_t>(std::clamp(r.cnrMilliDb / 100, 0, 300));
    return cx24116Percent(r.cnrMilliDb);
}

// The AGC reading, inverted.
std::optional<std::uint16_t> cx24116Strength(const Reading &r)
{
    return clamp16((static_cast<std::int64_t>(r.levelMilliDbm) + 100'000) * 65535 / 80'000);
}

// Whole dB times 5240 (DVB-S, up to 13 dB, which wraps in 16 bits) or times
// 3275 (DVB-S2, up to 19 dB; 0xffff when the noise register reads 0).
std::optional<std::uint16_t> ds3000Snr(const Reading &r)
{
    if (!r.locked)
        return 0;
    const int db = r.cnrMilliDb / 1000;
    if (r.s2)
        return r.cnrMilliDb >= 25'000 ? 0xFFFF
                                      : static_cast<std::uint16_t>(std::min(db, 19) * 3275);
    return static_cast<std::uint16_t>(std::min(db, 13) * 5240);
}

// ts2020_read_signal_strength: the driver's 0..99 of the tuner gain.
std::optional<std::uint16_t> ts2020Strength(const Reading &r)
{
    const std::int64_t gain = r.tunerGain;
    unsigned strength;
    if (gain < -85000)
        strength = 0;
    else if (gain < -65000)
        strength = static_cast<unsigned>((85000 + gain) * 3 / 1000);
    else if (gain < -45000)
        strength = static_cast<unsigned>(60 + (65000 + gain) * 3 / 2000);
    else
        strength = static_cast<unsigned>(90 + (45000 + gain) / 5000);
    return static_cast<std::uint16_t>(strength * 65535 / 100);
}

// m88ds3103_read_snr: the DVBv5 C/N / 100; one register limits DVB-S to 15 dB.
std::optional<std::uint16_t> m88ds3103Snr(const Reading &r)
{
    if (!r.locked)
        return 0;
    return static_cast<std::uint16_t>((r.s2 ? r.cnrMilliDb : std::min(r.cnrMilliDb, 15'000)) / 100);
}

// m88ds3103_read_status fills it, with VITERBI only.
std::optional<std::int64_t> m88ds3103Cnr(const Reading &r)
{
    if (!r.locked)
        return std::nullopt;
    return r.s2 ? r.cnrMilliDb : std::min(r.cnrMilliDb, 15'000);
}

// Only with a lock; otherwise the value is left as it was.
std::optional<std::uint16_t> stv090xSnr(const Reading &r)
{
    if (!r.locked)
        return 0x4D2F;
    return clamp16(static_cast<std::int64_t>(r.cnrMilliDb / 100) * 0xFFFF / 500);
}

std::optional<std::uint16_t> stv090xStrength(const Reading &r)
{
    return clamp16((std::clamp(r.levelMilliDbm, -100'000, 0) / 1000 + 100) * 0xFFFF / 100);
}

std::optional<std::uint16_t> stv0900Snr(const Reading &r)
{
    if (!r.locked)
        return 0;
    return clamp16((static_cast<std::int64_t>(r.cnrMilliDb / 100) + 30) * 384);
}

std::optional<std::uint16_t> stv0900Strength(const Reading &r)
{
    return clamp16((static_cast<std::int64_t>(r.levelMilliDbm / 1000) + 100) * 936);
}

std::optional<std::uint16_t> stb0899Snr(const Reading &r)
{
    if (!r.locked)
        return 0;
    return static_cast<std::uint16_t>(std::min(r.cnrMilliDb / 100, r.s2 ? 301 : 200));
}

std::optional<std::uint16_t> stb0899Strength(const Reading &r)
{
    if (!r.locked)
        return 0;
    return clamp16(r.levelMilliDbm / 100 + (r.s2 ? 950 : 750));
}

std::optional<std::uint16_t> stv0299Snr(const Reading &r)
{
    return r.inReach ? clamp16(static_cast<std::int64_t>(r.cnrMilliDb) * 4) : 0;
}

std::optional<std::uint16_t> stv0299Strength(const Reading &r)
{
    return clamp16((static_cast<std::int64_t>(r.levelMilliDbm) + 100'000) * 65535 / 70'000);
}

const Driver kDrivers[] = {
    {
        .personality = Personality::Cx24116,
        .name = "cx24116",
        .frontendName = "Conexant CX24116/CX24118",
        .initMs = 300,
        .warmInitMs = 300,
        .acquisition = cx24116Acquisition,
        .tune = cx24116Tune,
        .refusal = cx24116Refusal,
        .ignoresModcod = false,
        .carrierBeforeLock = true,
        .signalFromAgc = true,
        .hwAlgo = true,
        .legacySnr = cx24116Snr,
        .legacyStrength = cx24116Strength,
        .strengthReadMs = 12, // a firmware command (CMD_GETAGC), polled every 10 ms
        .toneMs = 30,
        .voltageMs = 115, // cx24116_set_voltage waits 100 + 15 ms
        .diseqcFixedMs = 160,
        .diseqcPerByteMs = 16,
        .burstCachedOnly = true, // toneburst=1: derived from the next message
    },
    {
        .personality = Personality::Ds3000,
        .name = "ds3000+ts2020",
        .frontendName = "Montage Technology DS3000",
        .initMs = 800, // ds3000_initfe loads the firmware every time
        .warmInitMs = 800,
        .acquisition = ds3000Acquisition,
        .tune = ds3000Tune,
        .hwAlgo = true,
        .legacySnr = ds3000Snr,
        .legacyStrength = ts2020Strength,
        .v5StrengthIsGain = true,
    },
    {
        .personality = Personality::M88ds3103,
        .name = "m88ds3103+ts2022",
        .frontendName = "Montage Technology M88DS3103",
        .initMs = 1500, // firmware at the first open
        .acquisition = m88ds3103Acquisition,
        .tune = m88ds3103Tune,
        // While unlocked the zigzag runs set_frontend again every 3 s; a lock
        // once had and lost is left to the hardware (FE_CAN_RECOVER), which
        // is taken not to find it again.
        .zigzagMs = 3000,
        .readsModcod = true,
        .readsFec = true,
        .readsSymbolRate = true,
        .legacySnr = m88ds3103Snr,
        // m88ds3103 has no read_signal_strength of its own; its bridges give
        // it the tuner's (dvbsky_s960_attach: ts2020_read_signal_strength,
        // the gain sampled every 2 s as a percentage).
        .legacyStrength = ts2020Strength,
        .v5CnrMilliDb = m88ds3103Cnr,
        .v5StrengthIsGain = true,
    },
    {
        // m88ds3103 with its own tuner (m88rs6000t): the frontend has no
        // read_signal_strength and no DVBv5 strength is filled.
        .personality = Personality::M88rs6000,
        .name = "m88rs6000",
        .frontendName = "Montage Technology M88RS6000",
        .initMs = 1500,
        .acquisition = m88ds3103Acquisition,
        .tune = m88ds3103Tune,
        .zigzagMs = 3000,
        .readsModcod = true,
        .readsFec = true,
        .readsSymbolRate = true,
        .legacySnr = m88ds3103Snr,
        .legacyStrength = nullptr,
        .v5CnrMilliDb = m88ds3103Cnr,
    },
    {
        // With the ts2020 tuner; behind bridges with dont_poll the DVBv5 gain
        // is not refreshed, the legacy strength reads the tuner afresh.
        .personality = Personality::M88rs2000,
        .name = "m88rs2000+ts2020",
        .frontendName = "M88RS2000 DVB-S",
        .dvbS2 = false,
        .acquisition = m88rs2000Acquisition,
        .tune = m88rs2000Tune,
        .lockedStatus = kNoSignalBit,
        .zigzag = &kM88rs2000Zigzag,
        .gainReadFresh = true,
        .readsFec = true,
        .legacySnr = m88rs2000Snr,
        .legacyStrength = ts2020Strength,
    },
    {
        .personality = Personality::Stv0900,
        .name = "stv0900",
        .frontendName = "STV0900 frontend",
        .dss = true,
        .acquisition = stBlindAcquisition,
        .tune = stBlindTune,
        .findsSystemOnS2 = true,
        .anySymbolRate = true,
        .lockedStatus = kNoSignalBit,
        .lockedStatusS2 = kNoSignalBit,
        .readsFrequency = true,
        .readsSymbolRate = true,
        .legacySnr = stv0900Snr,
        .legacyStrength = stv0900Strength,
        .snrReadMs = 25, // msleep(5) and 16 averaged reads, 1 ms apart
    },
    {
        .personality = Personality::Stv090x,
        .name = "stv090x",
        .frontendName = "STV090x Multistandard",
        .dss = true,
        .acquisition = stAcquisition,
        .tune = stNormalTune,
        .findsSystem = true,
        .findsSystemOnS2 = true,
        .carrierBeforeLock = true, // CAR_LOCK as SIGNAL|CARRIER
        .legacySnr = stv090xSnr,
        .legacyStrength = stv090xStrength,
        .snrReadMs = 25,
    },
    {
        .personality = Personality::Stb0899,
        .name = "stb0899",
        .frontendName = "STB0899 Multistandard",
        .dss = true,
        .symbolRateMin = 5'000'000,
        .acquisition = stAcquisition,
        .tune = stNormalTune,
        .lockedStatusS2 = kNoSignalBit,
        .readsFrequency = true,
        .readsSymbolRate = true,
        .symbolRateEchoedOnS = true, // stb0899_get_frontend: internal->srate
        .legacySnr = stb0899Snr,
        .legacyStrength = stb0899Strength,
    },
    {
        .personality = Personality::Stv0299,
        .name = "stv0299",
        .frontendName = "ST STV0299 DVB-S",
        .dvbS2 = false,
        .acquisition = stv0299Acquisition,
        .tune = stv0299Tune,
        .ignoresModcod = false,
        .carrierBeforeLock = true,
        .signalFromAgc = true,
        // No FE_CAN_RECOVER and a max_drift: the zigzag searches again
        // after a loss, by itself.
        .zigzag = &kStv0299Zigzag,
        .frequencyMissesDrift = true,
        .readsFec = true,
        .readsFrequency = true,
        .readsSymbolRate = true,
        .legacySnr = stv0299Snr,
        .legacyStrength = stv0299Strength,
    },
};

} // namespace

const Driver &driverFor(Personality p)
{
    for (const Driver &d : kDrivers) {
        if (d.personality == p)
            return d;
    }
    return kDrivers[0];
}

const std::vector<Personality> &allPersonalities()
{
    static const std::vector<Personality> all = [] {
        std::vector<Personality> list;
        for (const Driver &d : kDrivers)
            list.push_back(d.personality);
        return list;
    }();
    return all;
}

const char *personalityName(Personality p)
{
    return driverFor(p).name;
}

bool hasDvbS2(Personality p)
{
    return driverFor(p).dvbS2;
}

const char *frontendName(Personality p)
{
    return driverFor(p).frontendName;
}

Range acquisitionRange(Personality p, std::uint32_t system, std::uint32_t symbolRate)
{
    return driverFor(p).acquisition(system, std::max<int>(static_cast<int>(symbolRate / 1000), 1));
}

std::int64_t tunerGain(Personality p, int levelMilliDbm)
{
    // A weaker signal is amplified more and reads more negative.
    const std::int64_t gain = levelMilliDbm + 20'000;
    const bool ts2020 = p == Personality::Ds3000 || p == Personality::M88rs2000;
    return ts2020 ? std::clamp<std::int64_t>(gain, -116'850, -19'600)
                  : std::clamp<std::int64_t>(gain, -158'950, -47'320);
}

} // namespace linuxdvb::fake
