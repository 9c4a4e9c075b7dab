#include "receiver/polarization.h"

namespace receiver {

std::optional<Polarization> polarizationFromLetter(const QString &letter)
{
    if (letter == QLatin1String("V"))
        return Polarization{0, false};
    if (letter == QLatin1String("H"))
        return Polarization{1, false};
    if (letter == QLatin1String("R"))
        return Polarization{0, true};
    if (letter == QLatin1String("L"))
        return Polarization{1, true};
    return std::nullopt;
}

QString polarizationLetter(int index, bool circular)
{
    if (circular)
        return index == 1 ? QStringLiteral("L") : QStringLiteral("R");
    return index == 1 ? QStringLiteral("H") : QStringLiteral("V");
}

} // namespace receiver
