#include "scan/progress.h"

namespace scan {

QString timeLeftText(qint64 seconds)
{
    if (seconds >= 3600)
        return QStringLiteral("%1 ч %2 мин").arg(seconds / 3600).arg(seconds % 3600 / 60);
    if (seconds >= 60)
        return QStringLiteral("%1 мин %2 с").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1 с").arg(seconds);
}

QString fecProgressText(int tried, int total)
{
    if (tried >= total)
        return QStringLiteral("Готово: %1 из %1").arg(total);
    const qint64 seconds = qint64(total - tried) * kFecSettleMs / 1000;
    return QStringLiteral("Проба %1 из %2, осталось около %3")
        .arg(tried + 1)
        .arg(total)
        .arg(timeLeftText(seconds));
}

qint64 blindPointTotal(int polarizations, int firstMHz, int lastMHz, int stepMHz,
                       int ratesPerFrequency)
{
    if (stepMHz <= 0 || polarizations <= 0 || ratesPerFrequency < 0)
        return 0;
    const qint64 frequencies = lastMHz < firstMHz ? 0 : (qint64(lastMHz) - firstMHz) / stepMHz + 1;
    return polarizations * frequencies * ratesPerFrequency;
}

QString blindProgressText(qint64 done, qint64 total, qint64 elapsedMs)
{
    if (total <= 0)
        return QString::number(done);
    const QString text = QStringLiteral("%1 из %2").arg(done).arg(total);
    if (done <= 0 || done >= total)
        return text;
    const qint64 seconds = elapsedMs * (total - done) / done / 1000;
    return text + QStringLiteral(" · ~") + timeLeftText(seconds);
}

} // namespace scan
