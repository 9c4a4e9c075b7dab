// Status and statistics of the current tune turned into quality and level,
// per driver family.
#include "devices/linuxdvb/receiver.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace linuxdvb {

Receiver::Figures Receiver::readFigures(const Tuned &tuned, std::optional<unsigned> knownStatus,
                                        bool withStatistics)
{
    Figures figures;
    auto io = [&](unsigned long request, void *argument) {
        const int rc = m_io.ioctl(tuned.fd, request, argument);
        if (rc == -ENODEV)
            figures.lost = true;
        return rc;
    };
    unsigned status = 0;
    if (knownStatus) {
        status = *knownStatus;
    } else {
        fe_status_t s = FE_NONE;
        if (io(FE_READ_STATUS, &s) >= 0)
            status = static_cast<unsigned>(s);
        if (figures.lost)
            return figures;
    }
    figures.status = status;
    const bool locked = status & FE_HAS_LOCK;
    if (!withStatistics) {
        figures.quality = locked && !tuned.mismatch ? 1 : 0;
        return figures;
    }
    const FamilyInfo &family = tuned.family ? *tuned.family : familyInfo(Family::Generic);
    const std::int64_t start = m_io.monotonicMs();
    Statistic cnr, strength;
    if (family.level == LevelScale::DbmV5 || family.level == LevelScale::TunerGain) {
        dtv_property properties[2] = {};
        properties[0].cmd = DTV_STAT_CNR;
        properties[1].cmd = DTV_STAT_SIGNAL_STRENGTH;
        dtv_properties get{2, properties};
        if (io(FE_GET_PROPERTY, &get) >= 0) {
            auto convert = [](const dtv_property &p) {
                Statistic s;
                if (p.u.st.len == 0)
                    return s;
                if (p.u.st.stat[0].scale == FE_SCALE_DECIBEL) {
                    s.scale = Statistic::Scale::Decibel;
                    s.value = p.u.st.stat[0].svalue;
                } else if (p.u.st.stat[0].scale == FE_SCALE_RELATIVE) {
                    s.scale = Statistic::Scale::Relative;
                    s.value = static_cast<std::int64_t>(
                        std::min<std::uint64_t>(p.u.st.stat[0].uvalue, 0xFFFF));
                }
                return s;
            };
            cnr = convert(properties[0]);
            strength = convert(properties[1]);
        }
    }
    auto legacy = [&](unsigned long request) -> std::optional<std::uint16_t> {
        std::uint16_t value = 0;
        if (io(request, &value) < 0)
            return std::nullopt;
        return value;
    };

    // A receiver that tunes exactly the asked setting finds nothing when its
    // demodulator does not lock; FEC auto stays lenient.
    const bool carrier = locked || (!tuned.explicitCode && (status & FE_HAS_CARRIER));
    if (carrier) {
        std::optional<int> quality = cnrPercent(cnr);
        if (cnr.scale == Statistic::Scale::Decibel)
            figures.cnDeciDb = static_cast<int>(cnr.value / 100);
        if (!quality && (!family.snrNeedsLock || locked)) {
            if (const auto value = legacy(FE_READ_SNR)) {
                if (const auto milliDb =
                        legacySnrMilliDb(family.snr, *value, tuned.deliverySystem)) {
                    quality = qualityFromMilliDb(*milliDb);
                    figures.cnDeciDb = *milliDb / 100;
                } else
                    quality = relativePercent(*value);
            }
        }
        figures.quality = quality.value_or(0);
        // A lock always counts as a signal found.
        if (locked)
            figures.quality = std::max(figures.quality, 1);
    }
    if (tuned.mismatch)
        figures.quality = 0;

    std::optional<int> level;
    bool strengthRead = false;
    switch (family.level) {
    case LevelScale::TunerGain:
        // The ts2020/ts2022 "strength" is the tuner's gain, refreshed every 2 s.
        if (strength.scale == Statistic::Scale::Decibel)
            level = tunerGainPercent(strength.value);
        else
            level = strengthPercent(strength);
        break;
    case LevelScale::DbmV5:
        level = strengthPercent(strength);
        if (strength.scale == Statistic::Scale::Decibel)
            figures.levelDeciDbm = static_cast<int>(strength.value / 100);
        break;
    case LevelScale::Stv090xDbm:
    case LevelScale::Stv0900Dbm:
    case LevelScale::Stb0899Dbm:
        strengthRead = true;
        if (const auto value = legacy(FE_READ_SIGNAL_STRENGTH)) {
            if (const auto milliDbm =
                    legacyLevelMilliDbm(family.level, *value, tuned.deliverySystem)) {
                level = levelFromMilliDbm(*milliDbm);
                figures.levelDeciDbm = *milliDbm / 100;
            } else
                level = 0;
        }
        break;
    case LevelScale::Relative:
        break;
    }
    if (!level && !strengthRead) {
        if (const auto value = legacy(FE_READ_SIGNAL_STRENGTH))
            level = relativePercent(*value);
    }
    figures.level = level.value_or(0);
    m_statisticsCostMs = static_cast<int>(
        std::min<std::int64_t>(m_io.monotonicMs() - start, std::numeric_limits<int>::max()));
    return figures;
}

} // namespace linuxdvb
