#pragma once
// The DVB-S2 FEC search as one runner for every front end: the converter's
// LOF and the DiSEqC port, then each of the FEC/modulation settings tried on
// the tuning in turn, and the summary of those that gave a signal.
#include "receiver/tuning.h"
#include "scan/fecsearch.h"

namespace runners {

class FecFrontEnd
{
public:
    virtual ~FecFrontEnd() = default;
    // A line of the search's list: each try's as soon as it is read, then
    // the summary's.
    virtual void line(const QString &text) = 0;
    // Before each try (its wait repaints a window) and once at the end.
    virtual void progress(int /*tried*/, int /*total*/) {}
};

// `tuning` holds the frequency, symbol rate and polarization; it keeps the
// last setting's code. Returns every try.
QList<scan::FecTry> runFecSearch(receiver::LibraryHandle library,
                                 const receiver::TuningFields &fields, receiver::Tuning &tuning,
                                 FecFrontEnd &front);

} // namespace runners
