#include "receiver/fectable.h"

#include "devices/include/orvanta_fec_codes.h"

namespace receiver {
namespace {

namespace fec = orvanta::fec;

constexpr std::array<FecSetting, 19> kSettings = {{
    {0, fec::S_1_2, "DVB-S 1/2 ", "DVB-S QPSK 1/2", "12", FecSystem::DvbS},
    {1, fec::S_2_3, "DVB-S 2/3", "DVB-S QPSK 2/3", "23", FecSystem::DvbS},
    {2, fec::S_3_4, "DVB-S 3/4", "DVB-S QPSK 3/4", "34", FecSystem::DvbS},
    {3, fec::S_5_6, "DVB-S 5/6", "DVB-S QPSK 5/6", "56", FecSystem::DvbS},
    {4, fec::S_7_8, "DVB-S 7/8", "DVB-S QPSK 7/8", "78", FecSystem::DvbS},
    {5, fec::S2_Qpsk_1_2, "DVB-S2 QPSK 1/2", "DVB-S2 QPSK 1/2", "12", FecSystem::DvbS2Qpsk},
    {6, fec::S2_Qpsk_3_5, "DVB-S2 QPSK 3/5", "DVB-S2 QPSK 3/5", "35", FecSystem::DvbS2Qpsk},
    {7, fec::S2_Qpsk_2_3, "DVB-S2 QPSK 2/3", "DVB-S2 QPSK 2/3", "23", FecSystem::DvbS2Qpsk},
    {8, fec::S2_Qpsk_3_4, "DVB-S2 QPSK 3/4", "DVB-S2 QPSK 3/4", "34", FecSystem::DvbS2Qpsk},
    {9, fec::S2_Qpsk_4_5, "DVB-S2 QPSK 4/5", "DVB-S2 QPSK 4/5", "45", FecSystem::DvbS2Qpsk},
    {10, fec::S2_Qpsk_5_6, "DVB-S2 QPSK 5/6", "DVB-S2 QPSK 5/6", "56", FecSystem::DvbS2Qpsk},
    {11, fec::S2_Qpsk_8_9, "DVB-S2 QPSK 8/9", "DVB-S2 QPSK 8/9", "89", FecSystem::DvbS2Qpsk},
    {12, fec::S2_Qpsk_9_10, "DVB-S2 QPSK 9/10", "DVB-S2 QPSK 9/10", "91", FecSystem::DvbS2Qpsk},
    {13, fec::S2_8psk_3_5, "DVB-S2 8PSK 3/5", "DVB-S2 8PSK 3/5", "35", FecSystem::DvbS28psk},
    {14, fec::S2_8psk_2_3, "DVB-S2 8PSK 2/3", "DVB-S2 8PSK 2/3", "23", FecSystem::DvbS28psk},
    {15, fec::S2_8psk_3_4, "DVB-S2 8PSK 3/4", "DVB-S2 8PSK 3/4", "34", FecSystem::DvbS28psk},
    {16, fec::S2_8psk_5_6, "DVB-S2 8PSK 5/6", "DVB-S2 8PSK 5/6", "56", FecSystem::DvbS28psk},
    {17, fec::S2_8psk_8_9, "DVB-S2 8PSK 8/9", "DVB-S2 8PSK 8/9", "89", FecSystem::DvbS28psk},
    {18, fec::S2_8psk_9_10, "DVB-S2 8PSK 9/10", "DVB-S2 8PSK 9/10", "91", FecSystem::DvbS28psk},
}};

} // namespace

std::span<const FecSetting> fecSettings()
{
    return kSettings;
}

std::uint8_t fecCodeForIndex(int index)
{
    if (index < 0 || index >= int(kSettings.size()))
        return fec::Auto;
    return kSettings[static_cast<size_t>(index)].code;
}

const QStringList &fecEntries()
{
    static const QStringList entries = [] {
        QStringList l;
        for (const FecSetting &s : kSettings)
            l << QString::fromUtf8(s.listText);
        return l;
    }();
    return entries;
}

int fecIndexForCode(std::uint8_t code)
{
    if (code == fec::Auto)
        return -1;
    for (const FecSetting &s : kSettings)
        if (s.code == code)
            return s.index;
    return -1;
}

std::optional<int> fecIndexForDigits(const QString &digits, FecSystem system)
{
    for (const FecSetting &s : kSettings)
        if (s.system == system && digits == QLatin1String(s.digits))
            return s.index;
    return std::nullopt;
}

} // namespace receiver
