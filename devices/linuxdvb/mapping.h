#pragma once
// The pure rules of the receiver library: what a FEC/modulation code means to
// the kernel, how long a tune may take to lock, the DiSEqC switch byte, and
// how the frontend's statistics become the two percentages the program shows.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace linuxdvb {

struct TuneSetting
{
    std::uint32_t deliverySystem; // SYS_DVBS or SYS_DVBS2
    std::uint32_t modulation;     // QPSK or PSK_8
    std::uint32_t innerFec;       // FEC_1_2 ... FEC_9_10, or FEC_AUTO
};

// The setting of an explicit code (12..78, 101..114); nothing for 0 (FEC
// auto) and for codes outside the table.
std::optional<TuneSetting> settingForCode(unsigned code);
bool isKnownCode(unsigned code);
// The code of an explicit setting; 0 for a setting no code names.
unsigned codeForSetting(const TuneSetting &setting);
// What FEC auto tries on one delivery system.
TuneSetting autoSettingFor(std::uint32_t deliverySystem);
// Every explicit DVB-S2 setting, the most common first: what FEC auto steps
// through on a demodulator that refuses FEC_AUTO for DVB-S2.
const std::vector<TuneSetting> &explicitS2Settings();
bool sameSetting(const TuneSetting &a, const TuneSetting &b);

// For logs: "DVB-S2", "8PSK", "2/3", "DVB-S2 8PSK 2/3".
const char *systemName(std::uint32_t system);
std::string modulationName(std::uint32_t modulation);
std::string fecName(std::uint32_t fec);
std::string settingName(const TuneSetting &setting);

// Data byte of the committed-switch command E0 10 38 xx: port (1..4) in
// bits 2-3, horizontal in bit 1, high band in bit 0.
std::uint8_t committedSwitchData(int port, bool horizontal, bool highBand);

// One value of a DVBv5 statistic, as the kernel reports it.
struct Statistic
{
    enum class Scale { NotAvailable, Decibel, Relative };
    Scale scale = Scale::NotAvailable;
    std::int64_t value = 0; // 0.001 dB (dBm for strength) or 0..65535
};

// The two numbers the program shows, from figures in real units. Quality: 5
// per dB of C/N, 20 dB and more read 100, 0 dB and less 0. Level: 100 + dBm,
// clamped to 0..100, so -100 dBm reads 0 and -35 dBm reads 65.
int qualityFromMilliDb(std::int64_t cnrMilliDb);
int levelFromMilliDbm(std::int64_t levelMilliDbm);
// 0..65535 -> 0..100, truncated.
int relativePercent(std::uint64_t value);
// A DVBv5 statistic as quality or level: the rules above for dB, the
// relative scale as a percentage.
std::optional<int> cnrPercent(const Statistic &cnr);
std::optional<int> strengthPercent(const Statistic &strength);

} // namespace linuxdvb
