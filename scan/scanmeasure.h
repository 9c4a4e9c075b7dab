#pragma once
// The scan's measuring step for one transponder line.
#include "receiver/tuning.h"

#include <QString>
#include <functional>

namespace scan {

// What the scan tunes for one transponder line: its frequency and symbol
// rate, the scan's polarization rule, the FEC code of entry `fecIndex` and
// the LOF rule for the converter `lnb` gives. A line with FEC and system
// fields moves `fecIndex` to its own entry; any other keeps the entry of the
// line before, which is how the choice carries over. Raises ConvertError at
// the first field that is no number: the frequency, then the symbol rate
// (after `fecIndex` moved); `lnb` is asked after both, so a typed LOF that
// is no number raises last.
receiver::Tuning scanLineTuning(const QString &line, int &fecIndex,
                                const std::function<receiver::Lnb()> &lnb);

// FEC code, tune (the library may write the frequency back into `tuning`),
// let messages run, wait 3 s, query; when `higherAccuracy` says so at that
// moment (the user may tick it while the point is measured), two more
// readings 2 s apart, averaged by truncation.
receiver::Reading measureScanPoint(receiver::LibraryHandle library, receiver::Tuning &tuning,
                                   const std::function<bool()> &higherAccuracy);

// Whether the report lists a line: every line, or only the caught ones.
bool listedInReport(int quality, bool caughtOnly);

} // namespace scan
