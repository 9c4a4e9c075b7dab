#pragma once
// The scan's measuring step for one transponder line.
#include "receiver/tuning.h"

#include <functional>

namespace scan {

// FEC code, tune, let messages run, wait 3 s, query; when `higherAccuracy`
// says so at that moment (the user may tick it while the point is measured),
// two more readings 2 s apart, averaged by truncation.
receiver::Reading measureScanPoint(receiver::LibraryHandle library, std::uint8_t fecCode,
                                   int symbolRateKs, int *frequencyMHz, int polarization,
                                   int lofMHz, const std::function<bool()> &higherAccuracy);

// One line of the scan: frequency, polarization letter, the FEC entry the
// line names (handed to `fecEntryChosen` before the symbol rate is read, as
// the main window's list shows it; else `fecEntry` stays), the code of that
// entry (handed to `fecCodeSent` before the tune), the LOF by `lnbType` and
// `customLof`, then measureScanPoint. Raises ConvertError for a number that
// does not convert.
struct ScanLineHooks
{
    std::function<void(int entry)> fecEntryChosen;
    std::function<void(std::uint8_t code)> fecCodeSent;
    std::function<bool()> higherAccuracy;
};
struct ScanLineResult
{
    int frequencyMHz = 0; // as the library left it
    receiver::Reading reading;
};
ScanLineResult measureScanLine(receiver::LibraryHandle library, const QString &line, int fecEntry,
                               const QString &lnbType, const QString &customLof,
                               const ScanLineHooks &hooks);

// Whether the report lists a line: every line, or only the caught ones.
bool listedInReport(int quality, bool caughtOnly);

} // namespace scan
