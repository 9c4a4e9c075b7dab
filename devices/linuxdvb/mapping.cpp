#include "devices/linuxdvb/mapping.h"

#include "devices/include/orvanta_fec_codes.h"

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

namespace fec = orvanta::fec;

constexpr CodeEntry kCodes[] = {
    {fec::S_1_2, {SYS_DVBS, QPSK, FEC_1_2}},
    {fec::S_2_3, {SYS_DVBS, QPSK, FEC_2_3}},
    {fec::S_3_4, {SYS_DVBS, QPSK, FEC_3_4}},
    {fec::S_5_6, {SYS_DVBS, QPSK, FEC_5_6}},
    {fec::S_7_8, {SYS_DVBS, QPSK, FEC_7_8}},
    {fec::S2_Qpsk_1_2, {SYS_DVBS2, QPSK, FEC_1_2}},
    {fec::S2_Qpsk_3_5, {SYS_DVBS2, QPSK, FEC_3_5}},
    {fec::S2_Qpsk_2_3, {SYS_DVBS2, QPSK, FEC_2_3}},
    {fec::S2_Qpsk_3_4, {SYS_DVBS2, QPSK, FEC_3_4}},
    {fec::S2_Qpsk_4_5, {SYS_DVBS2, QPSK, FEC_4_5}},
    {fec::S2_Qpsk_5_6, {SYS_DVBS2, QPSK, FEC_5_6}},
    {fec::S2_Qpsk_8_9, {SYS_DVBS2, QPSK, FEC_8_9}},
    {fec::S2_Qpsk_9_10, {SYS_DVBS2, QPSK, FEC_9_10}},
    {fec::S2_8psk_3_5, {SYS_DVBS2, PSK_8, FEC_3_5}},
    {fec::S2_8psk_2_3, {SYS_DVBS2, PSK_8, FEC_2_3}},
    {fec::S2_8psk_3_4, {SYS_DVBS2, PSK_8, FEC_3_4}},
    {fec::S2_8psk_5_6, {SYS_DVBS2, PSK_8, FEC_5_6}},
    {fec::S2_8psk_8_9, {SYS_DVBS2, PSK_8, FEC_8_9}},
    {fec::S2_8psk_9_10, {SYS_DVBS2, PSK_8, FEC_9_10}},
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
    return code == fec::Auto || settingForCode(code).has_value();
}

unsigned codeForSetting(const TuneSetting &setting)
{
    for (const CodeEntry &e : kCodes) {
        if (sameSetting(e.setting, setting))
            return e.code;
    }
    return fec::Auto;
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
        // What real satellites carry most, by the rows of public transponder
        // lists: 8PSK 2/3, 3/4, 5/6, 3/5 and QPSK 3/4, 2/3; the rest after.
        for (unsigned code :
             {fec::S2_8psk_2_3, fec::S2_8psk_3_4, fec::S2_8psk_5_6, fec::S2_8psk_3_5,
              fec::S2_Qpsk_3_4, fec::S2_Qpsk_2_3, fec::S2_Qpsk_5_6, fec::S2_Qpsk_4_5,
              fec::S2_Qpsk_1_2, fec::S2_Qpsk_3_5, fec::S2_8psk_8_9, fec::S2_Qpsk_8_9,
              fec::S2_8psk_9_10, fec::S2_Qpsk_9_10})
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

int qualityFromMilliDb(std::int64_t cnrMilliDb)
{
    return static_cast<int>(std::clamp<std::int64_t>(cnrMilliDb / 200, 0, 100));
}

int levelFromMilliDbm(std::int64_t levelMilliDbm)
{
    // Whole dB rounded down, so a weaker signal never reads higher.
    return static_cast<int>(std::clamp<std::int64_t>(100'000 + levelMilliDbm, 0, 100'000) / 1000);
}

int relativePercent(std::uint64_t value)
{
    return static_cast<int>(std::min<std::uint64_t>(value, 0xFFFF) * 100 / 0xFFFF);
}

std::optional<int> cnrPercent(const Statistic &cnr)
{
    switch (cnr.scale) {
    case Statistic::Scale::Decibel:
        return qualityFromMilliDb(cnr.value);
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
        return levelFromMilliDbm(strength.value);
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
