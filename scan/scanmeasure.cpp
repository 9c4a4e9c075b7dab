#include "scan/scanmeasure.h"

#include "platform/convert.h"
#include "platform/wait.h"
#include "scan/scanrules.h"
#include "transponders/line.h"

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

ScanLineResult measureScanLine(receiver::LibraryHandle library, const QString &line, int fecEntry,
                               const QString &lnbType, const QString &customLof,
                               const ScanLineHooks &hooks)
{
    const transponders::TransponderLine fields = transponders::splitTransponderLine(line);
    ScanLineResult out;
    out.frequencyMHz = platform::StrToInt(fields.frequency);
    const int polarization = transponders::scanPolarizationIndex(fields.polarization);
    if (const auto entry = transponders::fecEntryFor(fields.fec, fields.system, fields.comment)) {
        fecEntry = *entry;
        if (hooks.fecEntryChosen)
            hooks.fecEntryChosen(fecEntry);
    }
    const int symbolRateKs = platform::StrToInt(fields.symbolRate);
    const std::uint8_t fecCode = receiver::fecCodeForIndex(fecEntry);
    if (hooks.fecCodeSent)
        hooks.fecCodeSent(fecCode);
    const int lofMHz = receiver::lofFor(out.frequencyMHz, lnbType, customLof);
    out.reading = measureScanPoint(library, fecCode, symbolRateKs, &out.frequencyMHz, polarization,
                                   lofMHz, hooks.higherAccuracy);
    return out;
}

bool listedInReport(int quality, bool caughtOnly)
{
    return !caughtOnly || quality != 0;
}

} // namespace scan
