#include "scan/fecsearch.h"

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
    plan.settleMs = 10000;
    plan.lookUpQueryBeforeWait = true;
    receiver::Reading reading;
    receiver::tuneAndRead(library, tuning, plan, reading);
    return reading;
}

void searchFecSettings(receiver::LibraryHandle library, receiver::Tuning &tuning,
                       const std::function<void(const QString &line)> &addLine)
{
    for (const receiver::FecSetting &setting : receiver::fecSettings())
        addLine(fecResultLine(setting, tryFecSetting(library, setting, tuning)));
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
