#include "devices/linuxdvb/families.h"

#include <linux/dvb/frontend.h>

#include <algorithm>
#include <iterator>

namespace linuxdvb {
namespace {

// Figures read in the kernel sources named in kernelFile:
// - cx24116: cx24116_set_frontend sends its commands, then polls its own lock
//   for 50 x 10 ms inside the frontend thread (status reads wait for it),
//   twice for DVB-S2 with PILOT_AUTO (the pilot is toggled); "if we are able
//   to tune then generally it occurs within 100ms"; FEC_AUTO and ROLLOFF_AUTO
//   refused for DVB-S2.
// - ds3000: ts2020_set_params gates 6 x 20 ms and waits 80 ms, then
//   ds3000_set_frontend polls 30 x 10 ms; status all-or-nothing (0xd1 & 7,
//   0x0d & 0x8f); SNR in whole dB x 5240 (DVB-S) or x 3275 (DVB-S2).
// - m88ds3103: set_frontend programs the tuner and waits for nothing; the
//   software zigzag (m88ds3103_get_tune_settings: min_delay_ms = 3000, no
//   drift) runs it again every 3 s while unlocked, so the driver gives a
//   carrier 3 s less the tuner's 200 ms, and nothing else bounds the
//   acquisition; FE_CAN_RECOVER and no drift make the core leave a lost lock
//   to the hardware (dvb_frontend_swzigzag); status all-or-nothing; DVBv5
//   CNR only with VITERBI; get_frontend reads modulation, FEC, pilot,
//   roll-off and symbol rate. The M88RS6000 has its own tuner (m88rs6000t)
//   that gives no DVBv5 strength and the frontend no read_signal_strength:
//   its level is unknown.
// - m88rs2000: the ts2020 gain; with dont_poll (bridges) the DVBv5 value is
//   refreshed only by FE_READ_SIGNAL_STRENGTH, so that is what is read.
//   m88rs2000_get_tune_settings: min_delay_ms 2000 (3000 up to 3 MS/s), a
//   drift step of a 16000th of the rate, so the core's zigzag holds each
//   position 2 s after set_frontend's tuner (200 ms) and its 25 x 20 ms lock
//   loop; no FE_CAN_RECOVER and no FE_CAN_INVERSION_AUTO, so a lost lock is
//   searched by the zigzag over every drift and both inversions; a retune
//   goes back to drift 0 with the inversion that locked.
// - stv0900: blind search (stv0900_search), lock -> CARRIER|VITERBI|SYNC|LOCK,
//   nothing before; get_frontend fills frequency and symbol rate; strength
//   (dBm + 100) * 936, SNR (0.1 dB + 30) * 384.
// - stv090x: cold search holding the frontend (stv090x_get_lock_tmg
//   timeouts), CAR_LOCK reported as SIGNAL|CARRIER before the lock, failed
//   searches repeated every 500 ms (DVBFE_ALGO_CUSTOM); strength
//   (dBm + 100) * 65535 / 100, C/N * 65535 / 50 dB, only with a lock.
// - stb0899: status and figures only after its search locked; C/N in 0.1 dB,
//   strength in 0.1 dBm above -75 (DVB-S) or -95 dBm (DVB-S2), its DVB-S2
//   table able to give figures no receiver sees; get_frontend fills
//   frequency and symbol rate, the latter on DVB-S only the request's.
// - stv0299: DVB-S only, SIGNAL from the AGC (0xff - reg 0x18 > 10, which LNB
//   noise can raise), CARRIER, VITERBI, SYNC one by one; software zigzag
//   over drift (stv0299_get_tune_settings: steps of a 16000th of the rate up
//   to a 2000th) and inversion (no FE_CAN_INVERSION_AUTO), no FE_CAN_RECOVER:
//   after a loss, noticed up to min_delay + 1 s late, one fast pass over
//   every position and then a slow one of up to min_delay + 1 s a position
//   (dvb_frontend_swzigzag_update_delay), which a retune resets to drift 0
//   and the fast pass; get_frontend adds the derotator offset to the asked
//   frequency, not to the drifted one the zigzag set (swzigzag_autotune
//   restores the cache), so its frequency misses the drift and is not used;
//   FEC and symbol rate read back; relative figures only. The fast pass
//   holds each position min_delay_ms (100 on dw2102.c's boards) after
//   set_frontend's I2C (some 15 ms): 34 positions, 3.9 s at 27.5 MS/s, 130
//   (15 s) at 5 MS/s, where a carrier the LNB's drift put 3 MHz off is found
//   9 s into the pass; a retune restarts the pass at drift 0, so retunes of
//   a tune without a lock wait for it to end (up to 15 s: a carrier that
//   comes back shows as a climbing level, which retunes at once). The AGC
//   is read behind the tuner's filter where the zigzag has it (dvb-pll's
//   Opera entry sets a low-pass of the rate's width), so the level also
//   climbs as the search nears a carrier off its frequency: one climb
//   retunes, then the periodic ones until a lock.
// - cx24116: the firmware's CARRIER for a carrier tried with the wrong
//   system or modulation is not known from the driver, so a try without it
//   is taken as "nothing there" only when the SNR reads 0 as well, and then
//   only for its own system. On the DW2104 (dw2104_i2c_transfer: two control
//   transfers and an mdelay(10) a register read) the commands of a tune take
//   some 60 ms and each pass of the 50-poll loop 1350 ms at HZ=250, during
//   which the frontend is held: a retune without a carrier blocks the
//   statistics that would show one come, so while the AGC level sits at its
//   lowest retunes come every 5 s, and at once when it climbs.
// After a successful search the ST drivers' thread sleeps 60 s
// (dvb_frontend_thread, DVBFE_ALGO_CUSTOM), and cx24116 and ds3000 tune only
// when asked (DVBFE_ALGO_HW): none of them looks for a lost carrier again.
constexpr FamilyInfo kM88ds3103 = {
    .family = Family::M88ds3103,
    .name = "m88ds3103",
    .kernelFile = "m88ds3103.c, ts2020.c",
    .frontendNames = {"Montage Technology M88DS3103"},
    .status = StatusStyle::AllOrNothing,
    .setupMs = 200,
    .setupS2Ms = 200,
    .acquisition = Acquisition::Linear,
    .acquisitionBaseMs = 2800,
    .acquisitionPerMsMs = 0,
    .retuneMs = 3000,
    .unlockedRetuneMs = 3000,
    .readsSymbolRate = true,
    .snr = SnrScale::TenthDb,
    .level = LevelScale::TunerGain,
    .snrNeedsLock = true,
};

// The M88RS6000 is an m88ds3103 with a tuner of its own (m88rs6000t), which
// gives no DVBv5 strength: the ts2022 gain mapping does not apply.
constexpr FamilyInfo withOwnTuner(FamilyInfo f)
{
    f.family = Family::M88rs6000;
    f.name = "m88rs6000";
    f.kernelFile = "m88ds3103.c, m88rs6000t.c";
    f.frontendNames[0] = "Montage Technology M88RS6000";
    f.level = LevelScale::Relative;
    f.noLevel = true;
    return f;
}

const FamilyInfo kFamilies[] = {
    {
        .family = Family::Generic,
        .name = "generic",
        .kernelFile = "dvb_frontend.c",
    },
    {
        .family = Family::Cx24116,
        .name = "cx24116",
        .kernelFile = "cx24116.c",
        .frontendNames = {"Conexant CX24116"},
        .fecAutoOnS2 = false,
        .status = StatusStyle::Early,
        .setupMs = 60,
        .setupS2Ms = 60 + 1350 + 60, // the second pilot pass starts here
        .acquisition = Acquisition::Linear,
        .acquisitionBaseMs = 300,
        .acquisitionPerMsMs = 5000,
        .quietMs = 150,
        .quietRetuneMs = 5000,
        .carrierNeedsSnr = true,
        .pilotPasses = true,
        .snr = SnrScale::Cx24116,
        .level = LevelScale::Relative,
    },
    {
        .family = Family::Ds3000,
        .name = "ds3000",
        .kernelFile = "ds3000.c, ts2020.c",
        .frontendNames = {"Montage Technology DS3000"},
        .status = StatusStyle::AllOrNothing,
        .setupMs = 200,
        .setupS2Ms = 200,
        .acquisition = Acquisition::Linear,
        .acquisitionBaseMs = 300,
        .acquisitionPerMsMs = 1000,
        .snr = SnrScale::Ds3000,
        .level = LevelScale::TunerGain,
    },
    kM88ds3103,
    withOwnTuner(kM88ds3103),
    {
        .family = Family::M88rs2000,
        .name = "m88rs2000",
        .kernelFile = "m88rs2000.c, ts2020.c",
        .frontendNames = {"M88RS2000"},
        .status = StatusStyle::AllOrNothing,
        .setupMs = 200,
        .setupS2Ms = 200,
        // Drift 0 with both inversions: set_frontend's tuner and loop, then
        // min_delay_ms, twice.
        .unlockedRetuneMs = 2 * (200 + 500 + 2000),
        .level = LevelScale::Relative,
    },
    {
        .family = Family::Stv0900,
        .name = "stv0900",
        .kernelFile = "stv0900_core.c, stv0900_sw.c",
        .frontendNames = {"STV0900 frontend"},
        .status = StatusStyle::AllOrNothing,
        .setupMs = 20,
        .setupS2Ms = 20,
        .acquisition = Acquisition::StBlind,
        .findsSystem = true,
        .readsFrequency = true,
        .readsSymbolRate = true,
        .snr = SnrScale::Stv0900,
        .level = LevelScale::Stv0900Dbm,
        .snrNeedsLock = true,
    },
    {
        .family = Family::Stv090x,
        .name = "stv090x",
        .kernelFile = "stv090x.c",
        .frontendNames = {"STV090x Multistandard"},
        .status = StatusStyle::Early,
        .setupMs = 20,
        .setupS2Ms = 20,
        .acquisition = Acquisition::StSearch,
        .quietMs = 100,
        .carrierMs = 1000,
        .findsSystem = true,
        .snr = SnrScale::Stv090x,
        .level = LevelScale::Stv090xDbm,
        .snrNeedsLock = true,
    },
    {
        .family = Family::Stb0899,
        .name = "stb0899",
        .kernelFile = "stb0899_drv.c",
        .frontendNames = {"STB0899 Multistandard"},
        .status = StatusStyle::AllOrNothing,
        .setupMs = 20,
        .setupS2Ms = 20,
        .acquisition = Acquisition::StSearch,
        .readsFrequency = true,
        .readsSymbolRate = true,
        .symbolRateOnlyS2 = true,
        .snr = SnrScale::TenthDb,
        .level = LevelScale::Stb0899Dbm,
        .snrNeedsLock = true,
    },
    {
        .family = Family::Stv0299,
        .name = "stv0299",
        .kernelFile = "stv0299.c",
        .frontendNames = {"ST STV0299 DVB-S"},
        .status = StatusStyle::Early,
        .setupMs = 10,
        .setupS2Ms = 10,
        .acquisition = Acquisition::StSearch,
        .quietMs = 150,
        .carrierMs = 2000,
        .levelFollowsZigzag = true,
        .readsSymbolRate = true,
        .snr = SnrScale::Relative,
        .level = LevelScale::Relative,
    },
};

constexpr int kLockMaxMs = 5000;
constexpr int kCarrierMaxMs = 8000;

bool startsWith(const std::string &text, const char *prefix)
{
    return prefix && text.rfind(prefix, 0) == 0;
}

} // namespace

const FamilyInfo &familyFor(const std::string &frontendName)
{
    for (const FamilyInfo &f : kFamilies) {
        for (const char *prefix : f.frontendNames) {
            if (startsWith(frontendName, prefix))
                return f;
        }
    }
    return kFamilies[0];
}

const FamilyInfo &familyInfo(Family family)
{
    for (const FamilyInfo &f : kFamilies) {
        if (f.family == family)
            return f;
    }
    return kFamilies[0];
}

namespace {
// stv090x_get_lock_tmg: DemodTimeout + FecTimeout by symbol rate.
int stTimeoutMs(int symbolRateKs, bool blind)
{
    if (blind) {
        if (symbolRateKs <= 1500)
            return 1500 + 400;
        if (symbolRateKs <= 5000)
            return 1000 + 300;
        return 700 + 100;
    }
    if (symbolRateKs <= 1000)
        return 4500 + 1700;
    if (symbolRateKs <= 2000)
        return 2500 + 1100;
    if (symbolRateKs <= 5000)
        return 1000 + 550;
    if (symbolRateKs <= 10000)
        return 700 + 250;
    if (symbolRateKs <= 20000)
        return 400 + 130;
    return 300 + 100;
}
} // namespace

int acquisitionMs(const FamilyInfo &family, int symbolRateKs)
{
    const int ks = std::max(symbolRateKs, 1);
    // m88rs2000_set_frontend looks for the lock 25 x 20 ms, and the core's
    // zigzag leaves the position min_delay_ms more before it moves on.
    if (family.family == Family::M88rs2000)
        return 500 + (ks > 3000 ? 2000 : 3000);
    switch (family.acquisition) {
    case Acquisition::StSearch:
        return stTimeoutMs(ks, false);
    case Acquisition::StBlind:
        return stTimeoutMs(ks, true);
    case Acquisition::Linear:
        return family.acquisitionBaseMs +
               static_cast<int>(static_cast<std::int64_t>(family.acquisitionPerMsMs) * 1000 / ks);
    case Acquisition::Api:
        break;
    }
    // Roughly six million symbols' worth of acquisition on top of 300 ms.
    return 300 + static_cast<int>(std::min<std::int64_t>(6'000'000 / ks, kLockMaxMs));
}

int lockBoundMs(const FamilyInfo &family, std::uint32_t deliverySystem, int symbolRateKs)
{
    if (symbolRateKs <= 0)
        return kLockMaxMs;
    const int setup = deliverySystem == SYS_DVBS2 ? family.setupS2Ms : family.setupMs;
    int bound = setup + acquisitionMs(family, symbolRateKs);
    // Later than the driver's own restart the acquisition begins again.
    if (family.retuneMs > 0)
        bound = std::min(bound, family.retuneMs);
    return std::min(bound, kLockMaxMs);
}

namespace {
// stv0299_get_tune_settings: steps of a 16000th of the rate out to a 2000th
// above 10 MS/s, of a 32000th out to 5 MHz below; drift 0 with both
// inversions, then each step both ways with both.
int stv0299FastPassMs(int symbolRateKs)
{
    const int ks = std::max(symbolRateKs, 1);
    const int step = std::max(1, ks < 10000 ? ks / 32 : ks / 16);
    const int maxDrift = ks < 10000 ? 5000 : ks / 2;
    const int positions = 2 + 4 * (maxDrift / step);
    return positions * (100 + 15);
}
} // namespace

int unlockedRetuneMs(const FamilyInfo &family, std::uint32_t deliverySystem, int symbolRateKs)
{
    if (family.family == Family::Stv0299)
        return std::clamp(stv0299FastPassMs(symbolRateKs), 3000, 15000);
    // m88rs2000_get_tune_settings holds a zigzag position 3 s up to 3 MS/s.
    if (family.family == Family::M88rs2000 && symbolRateKs <= 3000)
        return 2 * (200 + 500 + 3000);
    if (family.unlockedRetuneMs > 0)
        return family.unlockedRetuneMs;
    return std::max(kRelockMinMs, lockBoundMs(family, deliverySystem, symbolRateKs));
}

int carrierBoundMs(const FamilyInfo &family, std::uint32_t deliverySystem, int symbolRateKs)
{
    return std::min(kCarrierMaxMs,
                    lockBoundMs(family, deliverySystem, symbolRateKs) + family.carrierMs);
}

std::optional<int> legacySnrMilliDb(SnrScale scale, std::uint16_t value,
                                    std::uint32_t deliverySystem)
{
    switch (scale) {
    case SnrScale::Relative:
        return std::nullopt;
    case SnrScale::Cx24116:
        // With esno_snr=1 the value is Es/N0 in 0.1 dB (0..300); by default
        // it is a percentage where 0xa0 (16.0 dB) reads 65535, in steps of
        // 409.6 per 0.1 dB, so no default reading lies between 1 and 408.
        if (value <= 350)
            return value * 100;
        return static_cast<int>(value * 1000 / 4096);
    case SnrScale::Ds3000:
        if (deliverySystem == SYS_DVBS2) {
            // ds3000_read_snr: the noise register read 0; its own figure
            // there is 19 dB (snr_value = 0x0013), the top of its table.
            if (value == 0xFFFF)
                return 19000;
            if (value > 19 * 3275) // negative dB stored in 16 bits
                return 0;
            return value / 3275 * 1000;
        }
        // 13 dB x 5240 does not fit 16 bits and reads 68120 - 65536.
        if (value == 13 * 5240 - 65536)
            return 13000;
        return value / 5240 * 1000;
    case SnrScale::TenthDb:
        if (value > 0x7FFF) // negative
            return 0;
        return value * 100;
    case SnrScale::Stv090x:
        return static_cast<int>(static_cast<std::int64_t>(value) * 50'000 / 65535);
    case SnrScale::Stv0900:
        return std::max(0, static_cast<int>(value) * 100 / 384 - 3000);
    }
    return std::nullopt;
}

std::optional<int> legacyLevelMilliDbm(LevelScale scale, std::uint16_t value,
                                       std::uint32_t deliverySystem)
{
    switch (scale) {
    case LevelScale::Stv090xDbm:
        return static_cast<int>(static_cast<std::int64_t>(value) * 100'000 / 65535) - 100'000;
    case LevelScale::Stv0900Dbm:
        return static_cast<int>(value) * 1000 / 936 - 100'000;
    case LevelScale::Stb0899Dbm:
        if (value == 0) // the driver's "no lock, no figure"
            return std::nullopt;
        return (static_cast<int>(value) - (deliverySystem == SYS_DVBS2 ? 950 : 750)) * 100;
    case LevelScale::Relative:
    case LevelScale::DbmV5:
    case LevelScale::TunerGain:
        break;
    }
    return std::nullopt;
}

int tunerGainPercent(std::int64_t gain)
{
    // ts2020_read_signal_strength.
    if (gain < -85000)
        return 0;
    if (gain < -65000)
        return static_cast<int>((85000 + gain) * 3 / 1000);
    if (gain < -45000)
        return static_cast<int>(60 + (65000 + gain) * 3 / 2000);
    return static_cast<int>(std::min<std::int64_t>(99, 90 + (45000 + gain) / 5000));
}

} // namespace linuxdvb
