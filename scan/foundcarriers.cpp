#include "scan/foundcarriers.h"

#include "scan/blindrules.h"

#include <algorithm>
#include <cstdlib>

namespace scan {
namespace {

// Nearest whole unit of 1000, halves away from zero.
int thousandths(int value)
{
    return value >= 0 ? (value + 500) / 1000 : -((-value + 500) / 1000);
}

bool sameCarrier(const FoundCarrier &c, int frequencyKHz, int symbolRateBd, int polarization)
{
    if (c.polarization != polarization)
        return false;
    // A receiver's estimate wanders a little from point to point; two real
    // carriers are at least about their symbol rate apart.
    const long long toleranceKHz = std::min<long long>(1000, std::llabs(c.symbolRateBd) / 4000);
    const long long rateDifference =
        std::llabs(static_cast<long long>(symbolRateBd) - c.symbolRateBd);
    return std::llabs(static_cast<long long>(frequencyKHz) - c.frequencyKHz) <= toleranceKHz &&
           rateDifference * 100 <= std::llabs(static_cast<long long>(c.symbolRateBd));
}

} // namespace

qsizetype addFoundPoint(QList<FoundCarrier> &carriers, int frequencyKHz, int symbolRateBd,
                        int polarization, int quality)
{
    for (qsizetype i = 0; i < carriers.size(); ++i) {
        FoundCarrier &c = carriers[i];
        if (sameCarrier(c, frequencyKHz, symbolRateBd, polarization)) {
            ++c.points;
            c.bestQuality = std::max(c.bestQuality, quality);
            return i;
        }
    }
    carriers.append({frequencyKHz, symbolRateBd, polarization, quality, 1});
    return carriers.size() - 1;
}

QString foundCarrierSavedLine(const FoundCarrier &carrier)
{
    receiver::Tuning point;
    point.frequencyMHz = thousandths(carrier.frequencyKHz);
    point.symbolRateKs = thousandths(carrier.symbolRateBd);
    point.polarization = carrier.polarization;
    return blindFoundLine(point, carrier.bestQuality);
}

QString foundCarrierLine(const FoundCarrier &carrier)
{
    return foundCarrierSavedLine(carrier) + QStringLiteral(" (точек: %1)").arg(carrier.points);
}

} // namespace scan
