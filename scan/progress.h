#pragma once
// How far a long search is and the time it has left, in the one form every
// front end shows.
#include <QString>

namespace scan {

// "1 ч 5 мин", "2 мин 30 с", "45 с".
QString timeLeftText(qint64 seconds);

// Each FEC try waits this long for the receiver; its time left follows from it.
inline constexpr int kFecSettleMs = 10000;
// "Проба 5 из 19, осталось около 2 мин 30 с" before try 5; "Готово: 19 из 19"
// once all are tried.
QString fecProgressText(int tried, int total);

// Points a blind search measures with its fields as they stand at its start:
// polarizations × frequencies × symbol rates per frequency; 0 when unknown
// (a range that never ends, a field not a number).
qint64 blindPointTotal(int polarizations, int firstMHz, int lastMHz, int stepMHz,
                       int ratesPerFrequency);
// "1234 из 90000 · ~2 мин 5 с": points done of the total and the time left at
// the pace so far; without a total only the count.
QString blindProgressText(qint64 done, qint64 total, qint64 elapsedMs);

} // namespace scan
