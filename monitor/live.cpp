#include "monitor/live.h"

#include "monitor/meterrules.h"

#include "monitor/pointing.h"
#include "receiver/polarization.h"
#include "receiver/tuning.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

// The page is a resource of a static library: bring it in explicitly.
static void initLiveResources()
{
    Q_INIT_RESOURCE(live);
}

namespace monitor {
namespace {

bool has(const OrvantaSignalEx &f, unsigned bit)
{
    return (f.valid & bit) != 0;
}

// 0.1 units as a decimal with one place: -523 gives "-52.3".
QByteArray tenths(std::int32_t v)
{
    const std::int64_t magnitude = v < 0 ? -std::int64_t(v) : std::int64_t(v);
    QByteArray s = v < 0 ? "-" : "";
    s += QByteArray::number(magnitude / 10);
    s += '.';
    s += char('0' + magnitude % 10);
    return s;
}

QString isoTime(qint64 timeMs)
{
    return QDateTime::fromMSecsSinceEpoch(timeMs, Qt::UTC).toString(Qt::ISODateWithMs);
}

// A figure in 0.1 units as a JSON number with one decimal's worth.
QJsonValue tenthsValue(std::int32_t v)
{
    return tenths(v).toDouble();
}

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Angles to a tenth of a degree: what a person can set at the dish.
double roundedTenth(double v)
{
    return std::round(v * 10) / 10;
}

} // namespace

LiveReading liveReadingFor(int quality, int level, const receiver::Tuning &tuning,
                           const std::optional<OrvantaSignalEx> &figures)
{
    LiveReading r;
    r.quality = quality;
    r.level = level;
    r.timeMs = QDateTime::currentMSecsSinceEpoch();
    r.tuning = tuning;
    r.extended = figures;
    return r;
}

bool isLocked(int quality, const std::optional<OrvantaSignalEx> &figures)
{
    if (figures && has(*figures, ORVANTA_VALID_LOCK_FLAGS))
        return (figures->lockFlags & ORVANTA_LOCK_LOCK) != 0;
    return quality > 0;
}

bool isLocked(const LiveReading &reading)
{
    return isLocked(reading.quality, reading.extended);
}

QJsonObject liveObject(const LiveReading &r)
{
    QJsonObject j{{"tick", qint64(r.tick)},
                  {"time", isoTime(r.timeMs)},
                  {"quality", r.quality},
                  {"level", r.level},
                  {"locked", isLocked(r)},
                  {"colours", QJsonObject{{"quality", colourHex(qualityColour(r.quality))},
                                          {"level", colourHex(levelColour(r.level))}}}};
    QJsonObject tuning{
        {"frequencyMHz", r.tuning.frequencyMHz},
        {"polarization", receiver::polarizationLetter(r.tuning.polarization, r.tuning.circular)},
        {"symbolRateKs", r.tuning.symbolRateKs},
        {"fecCode", int(r.tuning.fecCode)},
        {"lofMHz", r.tuning.lofMHz}};
    const int entry = receiver::fecIndexForCode(r.tuning.fecCode);
    if (entry >= 0)
        tuning.insert("fec", receiver::fecEntries().at(entry).trimmed());
    j.insert("tuning", tuning);
    if (r.extended) {
        const OrvantaSignalEx &f = *r.extended;
        if (has(f, ORVANTA_VALID_LOCK_FLAGS)) {
            const auto flag = [&](unsigned bit) { return (f.lockFlags & bit) != 0; };
            j.insert("lockFlags", QJsonObject{{"signal", flag(ORVANTA_LOCK_SIGNAL)},
                                              {"carrier", flag(ORVANTA_LOCK_CARRIER)},
                                              {"viterbi", flag(ORVANTA_LOCK_VITERBI)},
                                              {"sync", flag(ORVANTA_LOCK_SYNC)},
                                              {"lock", flag(ORVANTA_LOCK_LOCK)}});
        }
        if (has(f, ORVANTA_VALID_CN))
            j.insert("cnDb", tenthsValue(f.cnDeciDb));
        if (has(f, ORVANTA_VALID_LEVEL_DBM))
            j.insert("levelDbm", tenthsValue(f.levelDeciDbm));
        // JSON has no NaN or infinity: such a figure is as good as unknown.
        if (has(f, ORVANTA_VALID_BER) && std::isfinite(f.ber) && f.ber >= 0)
            j.insert("ber", QByteArray::number(f.ber, 'g', 3).toDouble());
        if (has(f, ORVANTA_VALID_UNCORRECTED))
            j.insert("uncorrectedBlocks", qint64(f.uncorrectedBlocks));
    }
    const QJsonObject transponder = transponderObject(r.transponder);
    if (!transponder.isEmpty())
        j.insert("transponder", transponder);
    if (r.site)
        j.insert("site", QJsonObject{{"latitude", r.site->latitudeDeg},
                                     {"longitude", r.site->longitudeDeg}});
    if (r.site && r.transponder.orbitalTenthsEast) {
        const Pointing p = pointingTo(*r.site, *r.transponder.orbitalTenthsEast);
        j.insert("pointing",
                 QJsonObject{{"azimuthDeg", roundedTenth(p.azimuthDeg)},
                             {"elevationDeg", roundedTenth(p.elevationDeg)},
                             {"skewDeg", roundedTenth(p.skewDeg)},
                             {"visible", p.visible()},
                             {"text", pointingText(*r.site, *r.transponder.orbitalTenthsEast)}});
    }
    return j;
}

QByteArray liveJson(const LiveReading &r)
{
    return compact(liveObject(r));
}

QJsonObject transponderObject(const LiveTransponder &t)
{
    QJsonObject j;
    if (!t.satellite.isEmpty() || !t.line.isEmpty())
        j.insert("line", t.line);
    if (!t.satellite.isEmpty())
        j.insert("satellite", t.satellite);
    if (t.lineNumber > 0 && !j.isEmpty())
        j.insert("lineNumber", t.lineNumber);
    if (t.orbitalTenthsEast) {
        j.insert("orbitalTenthsEast", *t.orbitalTenthsEast);
        j.insert("orbitalPosition", orbitalPositionText(*t.orbitalTenthsEast));
    }
    return j;
}

QByteArray noReadingJson()
{
    return QByteArrayLiteral("{}");
}

QByteArray stoppedJson(std::uint64_t tick, qint64 timeMs)
{
    return compact(QJsonObject{
        {"tick", qint64(tick)}, {"time", isoTime(timeMs)}, {"stopped", true}, {"locked", false}});
}

const QByteArray &livePageBytes()
{
    static const QByteArray page = [] {
        initLiveResources();
        QFile f(QStringLiteral(":/live.html"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return page;
}

QString statusLineText(const OrvantaSignalEx &f, int polarization, int lofMHz,
                       const LockWords &words)
{
    QStringList parts;
    if (has(f, ORVANTA_VALID_LOCK_FLAGS))
        parts << ((f.lockFlags & ORVANTA_LOCK_LOCK) ? words.locked : words.unlocked);
    // A typographic minus, as the figures are read from a distance.
    const auto signedTenths = [](std::int32_t v) {
        return QString::fromLatin1(tenths(v)).replace(QLatin1Char('-'), QChar(0x2212));
    };
    if (has(f, ORVANTA_VALID_CN))
        parts << QStringLiteral("C/N %1 дБ").arg(signedTenths(f.cnDeciDb));
    if (has(f, ORVANTA_VALID_LEVEL_DBM))
        parts << QStringLiteral("%1 дБм").arg(signedTenths(f.levelDeciDbm));
    if (has(f, ORVANTA_VALID_BER) && std::isfinite(f.ber) && f.ber >= 0)
        parts << QStringLiteral("BER %1").arg(f.ber, 0, 'e', 1);
    // The supply voltage picks the polarization, the tone a universal LNB's
    // high band (the one with LOF 10600), as the receiver libraries set them.
    parts << (polarization == 1 ? QStringLiteral("18 В") : QStringLiteral("13 В"));
    if (lofMHz == 10600)
        parts << QStringLiteral("22 кГц");
    parts << QStringLiteral("LOF %1 МГц").arg(lofMHz);
    return parts.join(QStringLiteral("   "));
}

} // namespace monitor
