#pragma once
// The FEC/modulation settings, one table for every place that needs them: the
// main window's FEC list, the codes sent to the receiver, the FEC search's
// names and the digits of a transponder line.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace receiver {

enum class FecSystem {
    DvbS, // DVB-S QPSK
    DvbS2Qpsk,
    DvbS28psk,
};

struct FecSetting
{
    int index;              // entry of the main window's FEC list
    std::uint8_t code;      // sent to DW_SetSatPatRate
    const char *listText;   // the list's entry
    const char *searchText; // the FEC search's name for it
    const char *digits;     // the code rate as a transponder line writes it
    FecSystem system;
};

// The FEC list's entry when the program starts ("DVB-S 3/4").
inline constexpr int kStartFecIndex = 2;

// The 19 settings in list order.
std::span<const FecSetting> fecSettings();

// Code sent for FEC list entry `index` (0..18); any other index gives 0.
std::uint8_t fecCodeForIndex(int index);
// The FEC list's entries, in list order.
const QStringList &fecEntries();
// The entry whose code is `code`; -1 for a code of no entry (0 among them).
int fecIndexForCode(std::uint8_t code);
// The first entry of `system` whose code rate a line writes as `digits`.
std::optional<int> fecIndexForDigits(const QString &digits, FecSystem system);

} // namespace receiver
