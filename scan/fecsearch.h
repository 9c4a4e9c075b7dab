#pragma once
// The DVB-S2 FEC search's rules: its header lines and one try per setting.
#include "receiver/tuning.h"

#include <QString>
#include <QStringList>

namespace scan {

// The four lines the search's list starts with.
QStringList fecSearchHeader(const QString &frequencyText, const QString &symbolRateText,
                            const QString &polarizationText);

// One try: the setting's code, tune, let messages run, the query looked up,
// wait 10 s for the receiver to settle, query. Returns the reading.
receiver::Reading tryFecSetting(receiver::LibraryHandle library,
                                const receiver::FecSetting &setting, int symbolRateKs,
                                int *frequencyMHz, int polarization, int lofMHz);

// "FEC: <name> | Cигнал: <level> | Качество: <quality>", marked when the
// quality is above 0.
QString fecResultLine(const receiver::FecSetting &setting, const receiver::Reading &reading);

} // namespace scan
