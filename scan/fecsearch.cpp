#include "scan/fecsearch.h"

#include <algorithm>

namespace scan {

QStringList fecSearchHeader(const QString &frequencyText, const QString &symbolRateText,
                            const QString &polarizationText)
{
    return {QStringLiteral("поиск fec для DVB-S2"),
            QStringLiteral("Заданная частота:") + frequencyText,
            QStringLiteral("Заданная скорость: ") + symbolRateText,
            QStringLiteral("Заданная поляризация: ") + polarizationText};
}

receiver::Reading tryFecSetting(receiver::LibraryHandle library,
                                const receiver::FecSetting &setting, receiver::Tuning &tuning)
{
    tuning.fecCode = setting.code;
    // The receiver needs this long to settle on a setting before it is read.
    receiver::ReadPlan plan;
    plan.settleMs = kFecSettleMs;
    plan.lookUpQueryBeforeWait = true;
    receiver::Reading reading;
    receiver::tuneAndRead(library, tuning, plan, reading);
    return reading;
}

QList<FecTry> searchFecSettings(receiver::LibraryHandle library, receiver::Tuning &tuning,
                                const std::function<void(const QString &line)> &addLine,
                                const std::function<void(int tried)> &progress)
{
    QList<FecTry> tries;
    for (const receiver::FecSetting &setting : receiver::fecSettings()) {
        if (progress)
            progress(int(tries.size()));
        const receiver::Reading reading = tryFecSetting(library, setting, tuning);
        tries.append({&setting, reading});
        addLine(fecResultLine(setting, reading));
    }
    if (progress)
        progress(int(tries.size()));
    return tries;
}

QStringList fecSummaryLines(const QList<FecTry> &tries)
{
    QList<FecTry> locked;
    for (const FecTry &t : tries)
        if (t.reading.quality > 0)
            locked.append(t);
    if (locked.isEmpty())
        return {QStringLiteral("Итог: ни одна настройка не дала сигнала.")};
    std::stable_sort(locked.begin(), locked.end(), [](const FecTry &a, const FecTry &b) {
        return a.reading.quality > b.reading.quality;
    });
    QStringList lines{QStringLiteral("Итог: сигнал есть при %1 из %2, лучшее качество первым:")
                          .arg(locked.size())
                          .arg(tries.size())};
    for (const FecTry &t : locked)
        lines << QStringLiteral("   %1: качество %2, сигнал %3")
                     .arg(QLatin1String(t.setting->searchText))
                     .arg(t.reading.quality)
                     .arg(t.reading.level);
    return lines;
}

QString fecResultLine(const receiver::FecSetting &setting, const receiver::Reading &reading)
{
    // "Cигнал" starts with a Latin C.
    QString line = QStringLiteral("FEC: ") + QLatin1String(setting.searchText) +
                   QStringLiteral(" | C") + QStringLiteral("игнал: ") +
                   QString::number(reading.level) + QStringLiteral(" | Качество: ") +
                   QString::number(reading.quality);
    if (reading.quality > 0)
        line += QStringLiteral(" !!!! Внимание! Есть сигнал!!!");
    return line;
}

} // namespace scan
