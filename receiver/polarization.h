#pragma once
// The one polarization rule: the letters the lists write (V, H, and R, L for
// a circular converter) and the supply-voltage choice each means.
#include <QString>
#include <optional>

namespace receiver {

struct Polarization
{
    int index = 0; // 0 vertical or right hand (13 V), 1 horizontal or left hand (18 V)
    bool circular = false;
    bool operator==(const Polarization &) const = default;
};

// "V", "H", "R" or "L"; nothing for any other text (case counts).
std::optional<Polarization> polarizationFromLetter(const QString &letter);
// The letter of `index` (anything but 1 counts as 0).
QString polarizationLetter(int index, bool circular = false);

} // namespace receiver
