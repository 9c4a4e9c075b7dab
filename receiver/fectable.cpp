#include "receiver/fectable.h"

namespace receiver {
namespace {

constexpr std::array<FecSetting, 19> kSettings = {{
    {0, 12, "DVB-S 1/2 ", "DVB-S QPSK 1/2", "12", FecSystem::DvbS},
    {1, 23, "DVB-S 2/3", "DVB-S QPSK 2/3", "23", FecSystem::DvbS},
    {2, 34, "DVB-S 3/4", "DVB-S QPSK 3/4", "34", FecSystem::DvbS},
    {3, 56, "DVB-S 5/6", "DVB-S QPSK 5/6", "56", FecSystem::DvbS},
    {4, 78, "DVB-S 7/8", "DVB-S QPSK 7/8", "78", FecSystem::DvbS},
    {5, 101, "DVB-S2 QPSK 1/2", "DVB-S2 QPSK 1/2", "12", FecSystem::DvbS2Qpsk},
    {6, 102, "DVB-S2 QPSK 3/5", "DVB-S2 QPSK 3/5", "35", FecSystem::DvbS2Qpsk},
    {7, 103, "DVB-S2 QPSK 2/3", "DVB-S2 QPSK 2/3", "23", FecSystem::DvbS2Qpsk},
    {8, 104, "DVB-S2 QPSK 3/4", "DVB-S2 QPSK 3/4", "34", FecSystem::DvbS2Qpsk},
    {9, 105, "DVB-S2 QPSK 4/5", "DVB-S2 QPSK 4/5", "45", FecSystem::DvbS2Qpsk},
    {10, 106, "DVB-S2 QPSK 5/6", "DVB-S2 QPSK 5/6", "56", FecSystem::DvbS2Qpsk},
    {11, 107, "DVB-S2 QPSK 8/9", "DVB-S2 QPSK 8/9", "89", FecSystem::DvbS2Qpsk},
    {12, 108, "DVB-S2 QPSK 9/10", "DVB-S2 QPSK 9/10", "91", FecSystem::DvbS2Qpsk},
    {13, 109, "DVB-S2 8PSK 3/5", "DVB-S2 8PSK 3/5", "35", FecSystem::DvbS28psk},
    {14, 110, "DVB-S2 8PSK 2/3", "DVB-S2 8PSK 2/3", "23", FecSystem::DvbS28psk},
    {15, 111, "DVB-S2 8PSK 3/4", "DVB-S2 8PSK 3/4", "34", FecSystem::DvbS28psk},
    {16, 112, "DVB-S2 8PSK 5/6", "DVB-S2 8PSK 5/6", "56", FecSystem::DvbS28psk},
    {17, 113, "DVB-S2 8PSK 8/9", "DVB-S2 8PSK 8/9", "89", FecSystem::DvbS28psk},
    {18, 114, "DVB-S2 8PSK 9/10", "DVB-S2 8PSK 9/10", "91", FecSystem::DvbS28psk},
}};

} // namespace

std::span<const FecSetting> fecSettings()
{
    return kSettings;
}

std::uint8_t fecCodeForIndex(int index)
{
    if (index < 0 || index >= int(kSettings.size()))
        return 0;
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
    if (code == 0)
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
