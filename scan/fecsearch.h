#pragma once
// The DVB-S2 FEC search's rules: its header lines and one try per setting.
#include "receiver/tuning.h"
#include "scan/progress.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace scan {

// The four lines the search's list starts with.
QStringList fecSearchHeader(const QString &frequencyText, const QString &symbolRateText,
                            const QString &polarizationText);

// One try: the tuning's FEC code set to the setting's, tune (the library may
// write the frequency back into `tuning`), let messages run, the query looked
// up, wait 10 s for the receiver to settle, query. Returns the reading.
receiver::Reading tryFecSetting(receiver::LibraryHandle library,
                                const receiver::FecSetting &setting, receiver::Tuning &tuning);

// One setting tried and what it read.
struct FecTry
{
    const receiver::FecSetting *setting;
    receiver::Reading reading;
};

// The search proper, once the LOF and the DiSEqC port are set: every setting
// tried in list order on `tuning`, each try's line handed to `addLine` as soon
// as it is read. `progress` hears how many were tried before each try and
// once more at the end. `tuning` keeps the last setting's code.
QList<FecTry> searchFecSettings(receiver::LibraryHandle library, receiver::Tuning &tuning,
                                const std::function<void(const QString &line)> &addLine,
                                const std::function<void(int tried)> &progress = {});

// The lines after the tries: the settings whose quality was above 0, best
// quality first (ties in list order), or that none gave a signal.
QStringList fecSummaryLines(const QList<FecTry> &tries);

// "FEC: <name> | Cигнал: <level> | Качество: <quality>", marked when the
// quality is above 0.
QString fecResultLine(const receiver::FecSetting &setting, const receiver::Reading &reading);

} // namespace scan
