#include "runners/fecrunner.h"

namespace runners {

QList<scan::FecTry> runFecSearch(receiver::LibraryHandle library,
                                 const receiver::TuningFields &fields, receiver::Tuning &tuning,
                                 FecFrontEnd &front)
{
    receiver::tuneLofAndDiseqc(library, fields, tuning);
    const int total = int(receiver::fecSettings().size());
    const QList<scan::FecTry> tries = scan::searchFecSettings(
        library, tuning, [&front](const QString &line) { front.line(line); },
        [&front, total](int tried) { front.progress(tried, total); });
    for (const QString &line : scan::fecSummaryLines(tries))
        front.line(line);
    return tries;
}

} // namespace runners
