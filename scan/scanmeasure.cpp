#include "scan/scanmeasure.h"

#include "platform/wait.h"
#include "scan/scanrules.h"

namespace scan {

receiver::Reading measureScanPoint(receiver::LibraryHandle library, std::uint8_t fecCode,
                                   int symbolRateKs, int *frequencyMHz, int polarization,
                                   int lofMHz, const std::function<bool()> &higherAccuracy)
{
    receiver::ReadPlan plan;
    plan.settleMs = 3000;
    receiver::Reading first;
    const receiver::QuerySignalFn query = receiver::tuneAndRead(
        library, fecCode, symbolRateKs, frequencyMHz, polarization, lofMHz, plan, first);
    if (!higherAccuracy())
        return first;
    receiver::Reading second, third;
    platform::waitMs(2000);
    receiver::QuerySignalWith(query, second);
    platform::waitMs(2000);
    platform::processMessages();
    receiver::QuerySignalWith(query, third);
    receiver::Reading mean;
    mean.quality = truncatingAverage(first.quality, second.quality, third.quality);
    mean.level = truncatingAverage(first.level, second.level, third.level);
    return mean;
}

} // namespace scan
