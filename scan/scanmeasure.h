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

} // namespace scan
