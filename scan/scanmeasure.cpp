#include "scan/scanmeasure.h"

#include "platform/convert.h"
#include "platform/wait.h"
#include "scan/scanrules.h"
#include "transponders/line.h"

namespace scan {

receiver::Tuning scanLineTuning(const QString &line, int &fecIndex,
                                const std::function<receiver::Lnb()> &lnb)
{
    const transponders::TransponderLine fields = transponders::splitTransponderLine(line);
    receiver::Tuning tuning;
    tuning.frequencyMHz = platform::StrToInt(fields.frequency);
    tuning.polarization = transponders::scanPolarizationIndex(fields.polarization);
    // A line without FEC is measured with code 0, not the last line's FEC.
    fecIndex = transponders::fecIndexAfterLine(fields, fecIndex);
    tuning.symbolRateKs = platform::StrToInt(fields.symbolRate);
    tuning.fecCode = receiver::fecCodeForIndex(fecIndex);
    const receiver::Lnb converter = lnb();
    tuning.lofMHz = receiver::lofFor(tuning.frequencyMHz, converter);
    return tuning;
}

receiver::Reading measureScanPoint(receiver::LibraryHandle library, receiver::Tuning &tuning,
                                   const std::function<bool()> &higherAccuracy)
{
    receiver::ReadPlan plan;
    plan.settleMs = 3000;
    receiver::Reading first;
    const receiver::QuerySignalFn query = receiver::tuneAndRead(library, tuning, plan, first);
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

bool listedInReport(int quality, bool caughtOnly)
{
    return !caughtOnly || quality != 0;
}

} // namespace scan
