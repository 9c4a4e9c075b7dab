#include "scan/blindrules.h"

#include "receiver/polarization.h"

#include "platform/convert.h"

namespace scan {

bool hasListSymbolRate(const QString &rest)
{
    return rest.contains(QLatin1Char(',')) || !rest.trimmed().isEmpty();
}

std::optional<int> takeListSymbolRate(QString &rest)
{
    if (!hasListSymbolRate(rest))
        return std::nullopt;
    const qsizetype comma = rest.indexOf(QLatin1Char(','));
    if (comma < 0) {
        const int value = platform::StrToInt(rest);
        rest.clear();
        return value;
    }
    const int value = platform::StrToInt(rest.left(comma));
    rest.remove(0, comma + 1);
    return value;
}

QString blindPointText(const receiver::Tuning &point)
{
    return QString::number(point.frequencyMHz) + QStringLiteral("--") +
           QString::number(point.symbolRateKs) + QStringLiteral("--") +
           receiver::polarizationLetter(point.polarization);
}

QString blindFoundLine(const receiver::Tuning &point, int reading)
{
    return blindPointText(point) + QStringLiteral(" качество сигнала : ") +
           QString::number(reading);
}

QStringList blindStepItems()
{
    QStringList items;
    for (int v = 1; v <= 10; ++v)
        items << QString::number(v);
    for (int v = 15; v <= 60; v += 5)
        items << QString::number(v);
    for (int v = 70; v <= 200; v += 10)
        items << QString::number(v);
    for (int v = 300; v <= 1000; v += 100)
        items << QString::number(v);
    return items;
}

} // namespace scan
