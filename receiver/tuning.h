#pragma once
// Tuning rules and the tuning sequence shared by the lock, the signal log, the
// scan, the blind search and the FEC search.
#include "receiver/device.h"
#include "receiver/fectable.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace receiver {

// LNB type texts of the converter list, in the order of LnbKind.
inline const QString kLnbLinear = QStringLiteral("Линейный");
inline const QString kLnbCircular = QStringLiteral("Круговой");
inline const QString kLnbOther = QStringLiteral("Другой");

// The converter as the tuning rules take it.
enum class LnbKind {
    Universal, // 9750/10600 MHz, switched at 11700; 5150 below 10000 (C band)
    Circular,  // 10750 MHz
    Custom,    // its own LOF; the universal rule while it has none
    // The blind search's: 9750/10600 at every frequency, C band included.
    UniversalKu,
};
struct Lnb
{
    LnbKind kind = LnbKind::Universal;
    std::optional<int> customLofMHz; // LnbKind::Custom only
};
// The kind of the converter list's entry `index` (0, 1, 2); any other is
// the universal one.
LnbKind lnbKindForIndex(int index);

// Polarization list texts, by polarization index (0 vertical, 1 horizontal).
inline const QStringList kPolarizationTexts = {QStringLiteral("Вертикальная"),
                                               QStringLiteral("Горизонтальная")};

// The one LOF rule: the local oscillator of `lnb` for `frequencyMHz`.
int lofFor(int frequencyMHz, const Lnb &lnb);

// A custom converter's typed LOF: nothing for an empty text, else the number
// (raises ConvertError when it is none).
std::optional<int> customLofFromText(const QString &text);

// What the tuning sequence takes besides the tuning itself.
struct TuningFields
{
    Lnb lnb;
    int diseqcPort = 0; // 0 none, 1..4 Port A..D
    // The FEC/modulation code to send; with no FEC chosen, automatic.
    std::uint8_t fecCode = 0;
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
