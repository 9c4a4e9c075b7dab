#include "devices/linuxdvb/mapping.h"

#include <linux/dvb/frontend.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace linuxdvb {
namespace {
struct CodeEntry
{
    unsigned code;
    TuneSetting setting;
};

constexpr CodeEntry kCodes[] = {
    {12, {SYS_DVBS, QPSK, FEC_1_2}},     {23, {SYS_DVBS, QPSK, FEC_2_3}},
    {34, {SYS_DVBS, QPSK, FEC_3_4}},     {56, {SYS_DVBS, QPSK, FEC_5_6}},
    {78, {SYS_DVBS, QPSK, FEC_7_8}},     {101, {SYS_DVBS2, QPSK, FEC_1_2}},
    {102, {SYS_DVBS2, QPSK, FEC_3_5}},   {103, {SYS_DVBS2, QPSK, FEC_2_3}},
    {104, {SYS_DVBS2, QPSK, FEC_3_4}},   {105, {SYS_DVBS2, QPSK, FEC_4_5}},
    {106, {SYS_DVBS2, QPSK, FEC_5_6}},   {107, {SYS_DVBS2, QPSK, FEC_8_9}},
    {108, {SYS_DVBS2, QPSK, FEC_9_10}},  {109, {SYS_DVBS2, PSK_8, FEC_3_5}},
    {110, {SYS_DVBS2, PSK_8, FEC_2_3}},  {111, {SYS_DVBS2, PSK_8, FEC_3_4}},
    {112, {SYS_DVBS2, PSK_8, FEC_5_6}},  {113, {SYS_DVBS2, PSK_8, FEC_8_9}},
    {114, {SYS_DVBS2, PSK_8, FEC_9_10}},
};

} // namespace

std::optional<TuneSetting> settingForCode(unsigned code)
{
    auto it = std::find_if(std::begin(kCodes), std::end(kCodes),
                           [code](const CodeEntry &e) { return e.code == code; });
    if (it == std::end(kCodes))
        return std::nullopt;
    return it->setting;
}

bool isKnownCode(unsigned code)
{
    return code == 0 || settingForCode(code).has_value();
}

TuneSetting autoSettingFor(std::uint32_t deliverySystem)
{
    // QPSK is the kernel's own default for DVB-S2 too; demodulators that find
    // the modulation and rate themselves ignore both.
    return {deliverySystem, QPSK, FEC_AUTO};
}

const std::vector<TuneSetting> &explicitS2Settings()
{
    static const std::vector<TuneSetting> settings = [] {
        std::vector<TuneSetting> list;
        for (unsigned code :
             {110u, 111u, 104u, 103u, 112u, 106u, 109u, 105u, 101u, 102u, 113u, 107u, 114u, 108u})
            list.push_back(*settingForCode(code));
        return list;
    }();
    return settings;
}

bool sameSetting(const TuneSetting &a, const TuneSetting &b)
{
    return a.deliverySystem == b.deliverySystem && a.modulation == b.modulation &&
           a.innerFec == b.innerFec;
}

std::uint8_t committedSwitchData(int port, bool horizontal, bool highBand)
{
    const int position = std::clamp(port, 1, 4) - 1;
    return static_cast<std::uint8_t>(0xF0 | (position << 2) | (horizontal ? 2 : 0) |
                                     (highBand ? 1 : 0));
}

int relativePercent(std::uint64_t value)
{
    return static_cast<int>(std::min<std::uint64_t>(value, 0xFFFF) * 100 / 0xFFFF);
}

std::optional<int> cnrPercent(const Statistic &cnr)
{
    switch (cnr.scale) {
    case Statistic::Scale::Decibel:
        // 0.001 dB steps; 20 dB = 20000 -> 100.
        return static_cast<int>(std::clamp<std::int64_t>(cnr.value / 200, 0, 100));
    case Statistic::Scale::Relative:
        return relativePercent(static_cast<std::uint64_t>(std::max<std::int64_t>(cnr.value, 0)));
    case Statistic::Scale::NotAvailable:
        break;
    }
    return std::nullopt;
}

std::optional<int> strengthPercent(const Statistic &strength)
{
    switch (strength.scale) {
    case Statistic::Scale::Decibel:
        // 0.001 dBm steps; whole dB rounded down, so a weaker signal never
        // reads higher.
        return static_cast<int>(std::clamp<std::int64_t>(100'000 + strength.value, 0, 100'000) /
                                1000);
    case Statistic::Scale::Relative:
        return relativePercent(
            static_cast<std::uint64_t>(std::max<std::int64_t>(strength.value, 0)));
    case Statistic::Scale::NotAvailable:
        break;
    }
    return std::nullopt;
}

const char *systemName(std::uint32_t system)
{
    return system == SYS_DVBS2 ? "DVB-S2" : system == SYS_DVBS ? "DVB-S" : "other";
}

std::string modulationName(std::uint32_t modulation)
{
    switch (modulation) {
    case QPSK:
        return "QPSK";
    case PSK_8:
        return "8PSK";
    case APSK_16:
        return "16APSK";
    case APSK_32:
        return "32APSK";
    }
    return "modulation " + std::to_string(modulation);
}

std::string fecName(std::uint32_t fec)
{
    static const std::pair<std::uint32_t, const char *> names[] = {
        {FEC_NONE, "none"}, {FEC_1_2, "1/2"},   {FEC_2_3, "2/3"}, {FEC_3_4, "3/4"},
        {FEC_4_5, "4/5"},   {FEC_5_6, "5/6"},   {FEC_6_7, "6/7"}, {FEC_7_8, "7/8"},
        {FEC_8_9, "8/9"},   {FEC_AUTO, "auto"}, {FEC_3_5, "3/5"}, {FEC_9_10, "9/10"},
        {FEC_2_5, "2/5"}};
    for (const auto &[value, name] : names) {
        if (value == fec)
            return name;
    }
    return "FEC " + std::to_string(fec);
}

std::string settingName(const TuneSetting &s)
{
    return std::string(systemName(s.deliverySystem)) + " " + modulationName(s.modulation) + " " +
           fecName(s.innerFec);
}

} // namespace linuxdvb
