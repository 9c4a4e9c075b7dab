#pragma once
// The blind search's carriers as the receiver found them: a receiver that
// says where it really locked (frequency and symbol rate) answers many points
// around one carrier with the same carrier, so those points are listed once.
#include <QList>
#include <QString>

namespace scan {

struct FoundCarrier
{
    int frequencyKHz = 0; // where the receiver found it, the LOF applied
    int symbolRateBd = 0;
    int polarization = 0;
    int bestQuality = 0; // of the points that found it
    int points = 0;
};

// Adds a point with a signal that found the carrier at (frequencyKHz,
// symbolRateBd) on `polarization`. A carrier already listed on the same
// polarization within a quarter of its symbol rate in kHz (1 MHz at most) and
// 1 % of its symbol rate is the same one: its count and best quality grow.
// Returns the carrier's index in `carriers`.
qsizetype addFoundPoint(QList<FoundCarrier> &carriers, int frequencyKHz, int symbolRateBd,
                        int polarization, int quality);

// "11747--27500--V качество сигнала : 56 (точек: 12)": the point form with the
// carrier's own frequency in MHz and symbol rate in kS/s (rounded), its best
// quality and how many points found it.
QString foundCarrierLine(const FoundCarrier &carrier);

// The same in the form of a saved point line, without the count.
QString foundCarrierSavedLine(const FoundCarrier &carrier);

} // namespace scan
