#include "devices/linuxdvb/families.h"

#include <linux/dvb/frontend.h>

#include <algorithm>
#include <iterator>

namespace linuxdvb {
namespace {

// clang-format off
// Figures read in the kernel sources named in kernelFile:
// - cx24116: cx24116_set_frontend polls its own lock for 50 x 10 ms inside the
//   frontend thread (status reads wait for it), twice for DVB-S2 with
//   PILOT_AUTO (the pilot is toggled); "if we are able to tune then generally
//   it occurs within 100ms"; FEC_AUTO and ROLLOFF_AUTO refused for DVB-S2.
// - ds3000: ts2020_set_params waits 4 x 20 ms and 80 ms, then
//   ds3000_set_frontend polls 30 x 10 ms; status all-or-nothing (0xd1 & 7,
//   0x0d & 0x8f); SNR in whole dB x 5240 (DVB-S) or x 3275 (DVB-S2).
// - m88ds3103: no internal wait, software zigzag with min_delay_ms = 3000
//   (m88ds3103_get_tune_settings), so a missed acquisition restarts every 3 s;
//   status all-or-nothing; DVBv5 CNR only with VITERBI; strength from ts2022.
// - stv0900: blind search (stv0900_search), lock -> CARRIER|VITERBI|SYNC|LOCK,
//   nothing before; strength (dBm + 100) * 936, SNR (0.1 dB + 30) * 384.
// - stv090x: cold search holding the frontend (stv090x_get_lock_tmg
//   timeouts), CAR_LOCK reported as SIGNAL|CARRIER before the lock, failed
//   searches repeated every 500 ms (DVBFE_ALGO_CUSTOM); strength
//   (dBm + 100) * 65535 / 100, C/N * 65535 / 50 dB, only with a lock.
// - stb0899: status and figures only after its search locked; C/N in 0.1 dB,
//   strength in 0.1 dBm above -75 (DVB-S) or -95 dBm (DVB-S2).
// - stv0299: DVB-S only, SIGNAL from the AGC, CARRIER, VITERBI, SYNC one by
//   one, software zigzag over drift and inversion; relative figures only.
const FamilyInfo kFamilies[] = {
    //              name         kernel file                                      FE_GET_INFO names                                                     S2 auto status                     setup S2set quiet carrier retune blind finds snr                 level                   snr needs lock
    {Family::Generic,   "generic",   "dvb_frontend.c",                             {},                                                                   true,  StatusStyle::Unknown,      0,    0,    0,    0,      0,     false, false, SnrScale::Relative, LevelScale::DbmV5,      false},
    {Family::Cx24116,   "cx24116",   "cx24116.c",                                  {"Conexant CX24116"},                                                 false, StatusStyle::Early,        500,  1000, 150,  1000,   0,     false, false, SnrScale::Cx24116,  LevelScale::Relative,   false},
    {Family::Ds3000,    "ds3000",    "ds3000.c, ts2020.c",                         {"Montage Technology DS3000"},                                        true,  StatusStyle::AllOrNothing, 460,  460,  0,    0,      0,     false, false, SnrScale::Ds3000,   LevelScale::TunerGain,  false},
    {Family::M88ds3103, "m88ds3103", "m88ds3103.c, ts2020.c",                      {"Montage Technology M88DS3103", "Montage Technology M88RS6000"},     true,  StatusStyle::AllOrNothing, 160,  160,  0,    0,      3000,  false, false, SnrScale::TenthDb,  LevelScale::TunerGain,  true},
    {Family::Stv0900,   "stv0900",   "stv0900_core.c, stv0900_sw.c",               {"STV0900 frontend"},                                                 true,  StatusStyle::AllOrNothing, 0,    0,    0,    0,      0,     true,  true , SnrScale::Stv0900,  LevelScale::Stv0900Dbm, true},
    {Family::Stv090x,   "stv090x",   "stv090x.c",                                  {"STV090x Multistandard"},                                            true,  StatusStyle::Early,        0,    0,    100,  1000,   0,     false, true , SnrScale::Stv090x,  LevelScale::Stv090xDbm, true},
    {Family::Stb0899,   "stb0899",   "stb0899_drv.c",                              {"STB0899 Multistandard"},                                            true,  StatusStyle::AllOrNothing, 0,    0,    0,    0,      0,     false, false, SnrScale::TenthDb,  LevelScale::Stb0899Dbm, true},
    {Family::Stv0299,   "stv0299",   "stv0299.c",                                  {"ST STV0299 DVB-S"},                                                 true,  StatusStyle::Early,        0,    0,    150,  2000,   0,     false, false, SnrScale::Relative, LevelScale::Relative,   false},
};
// clang-format on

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

int acquisitionMs(int symbolRateKs, bool blind)
{
    // stv090x_get_lock_tmg: DemodTimeout + FecTimeout by symbol rate.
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

int lockBoundMs(const FamilyInfo &family, std::uint32_t deliverySystem, int symbolRateKs)
{
    if (family.family == Family::Generic) {
        // Roughly six million symbols' worth of acquisition on top of 300 ms.
        if (symbolRateKs <= 0)
            return kLockMaxMs;
        return std::min(kLockMaxMs, 300 + 6'000'000 / symbolRateKs);
    }
    const int setup = deliverySystem == SYS_DVBS2 ? family.setupS2Ms : family.setupMs;
    int bound = setup + acquisitionMs(std::max(symbolRateKs, 1), family.blindSearch);
    if (family.retuneMs > 0)
        bound = std::min(bound, family.retuneMs);
    return std::min(bound, kLockMaxMs);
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
            if (value == 0xFFFF) // no noise measured at all: above the table
                return 20000;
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

int qualityFromMilliDb(std::int64_t cnrMilliDb)
{
    return static_cast<int>(std::clamp<std::int64_t>(cnrMilliDb / 200, 0, 100));
}

int levelFromMilliDbm(std::int64_t levelMilliDbm)
{
    // Whole dB rounded down, so a weaker signal never reads higher.
    return static_cast<int>(std::clamp<std::int64_t>(100'000 + levelMilliDbm, 0, 100'000) / 1000);
}

} // namespace linuxdvb
