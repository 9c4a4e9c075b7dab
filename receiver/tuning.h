#pragma once
// Tuning rules and the tuning sequence shared by the lock, the signal log, the
// scan, the blind search and the FEC search.
#include "receiver/device.h"
#include "receiver/fectable.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace receiver {

// LNB type texts of the converter list, in list order.
inline const QString kLnbLinear = QStringLiteral("Линейный");
inline const QString kLnbCircular = QStringLiteral("Круговой");
inline const QString kLnbOther = QStringLiteral("Другой");

// The local oscillator for `frequencyMHz`: 10600 above 11700, else 9750; 5150
// below 10000; 10750 for a circular LNB; the typed value for "Другой" when
// `customLofText` is not empty (raises ConvertError when it is not a number).
int lofFor(int frequencyMHz, const QString &lnbTypeText, const QString &customLofText);

// The blind search's own rule: 10600 above 11700 MHz, else 9750.
int blindSearchLof(int frequencyMHz);

// The main window's fields that the tuning sequence reads.
struct TuningFields
{
    QString lnbType;    // shown text of the converter list
    QString customLof;  // text of the LOF field of a "Другой" converter
    int diseqcPort = 0; // 0 none, 1..4 Port A..D
    int fecIndex = -1;  // chosen FEC list entry
};

// Converts the main window's fields into `tuning`: the symbol rate first,
// then the frequency and the polarization; the LOF back to 9750. Raises
// ConvertError with the offending text, leaving what was converted before it
// written.
void readTuningParameters(Tuning &tuning, const QString &frequencyText,
                          const QString &symbolRateText, int polarizationIndex);

// How one tune-and-read differs between the activities that tune.
struct ReadPlan
{
    // The blind search passes millions of points a second: its message point
    // lets messages run at most once a millisecond.
    bool throttledMessages = false;
    // Wait after the message point for the receiver to settle (scan 3 s, FEC
    // search 10 s).
    int settleMs = 0;
    // The FEC search looks the query up before its wait, the others after.
    bool lookUpQueryBeforeWait = false;
};

// The one tuning step every activity shares: the tuning's FEC code, tune (the
// library may write the frequency back into `tuning`), let messages run, wait
// as planned, query into `reading`. Each export is looked up again. Returns
// the query it used (null when the library has none), for further readings.
QuerySignalFn tuneAndRead(LibraryHandle library, Tuning &tuning, const ReadPlan &plan,
                          Reading &reading);

// The lock's sequence on `tuning`, as read from the fields: the LOF rule, the
// DiSEqC port three times, the FEC code of the chosen entry, then tuneAndRead
// without a wait.
void TuningSequence(LibraryHandle library, const TuningFields &fields, Tuning &tuning,
                    Reading &reading);

// The sequence's first two steps alone, the LOF rule and the DiSEqC port (the
// FEC search tries its own codes after them).
void tuneLofAndDiseqc(LibraryHandle library, const TuningFields &fields, Tuning &tuning);

} // namespace receiver
