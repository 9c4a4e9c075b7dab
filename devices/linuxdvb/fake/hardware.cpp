// The fake kernel's hardware: which carrier a tune reaches, when the
// demodulator locks it, what it reports meanwhile, and what happens when the
// carrier goes and comes back.
#include "devices/linuxdvb/fake/driver.h"

#include <algorithm>
#include <cstdlib>

namespace linuxdvb::fake {
namespace {

constexpr int kNoiseFloorMilliDbm = -90'000;
// Distance from the asked frequency within which a demodulator finds a carrier.
constexpr std::int64_t kCaptureKHz = 5000;

bool sameCarrier(const Carrier &a, const Carrier &b)
{
    return a.ifKHz == b.ifKHz && a.symbolRate == b.symbolRate;
}

} // namespace

std::vector<std::uint32_t> Frontend::systems() const
{
    std::vector<std::uint32_t> list;
    if (options.cableFirst)
        list.push_back(SYS_DVBC_ANNEX_A);
    list.push_back(SYS_DVBS);
    if (driver->dvbS2)
        list.push_back(SYS_DVBS2);
    if (driver->dss)
        list.push_back(SYS_DSS);
    return list;
}

int Frontend::levelAt() const
{
    return hw.tuned && hw.carrier ? hw.carrier->levelMilliDbm : kNoiseFloorMilliDbm;
}

// ts2020_stat_work runs at init and every 2 s after it.
void Frontend::sampleGain(std::int64_t now)
{
    while (now >= gainSampleAt + 2000) {
        gainSampleAt += 2000;
        gain = tunerGain(driver->personality, levelAt());
    }
}

unsigned Frontend::status(std::int64_t now) const
{
    if (!hw.tuned)
        return 0;
    if (locked(now))
        return hw.system == SYS_DVBS2 ? driver->lockedStatusS2 : driver->lockedStatus;
    unsigned bits = 0;
    if (driver->carrierBeforeLock && hw.carrier)
        bits |= FE_HAS_SIGNAL | FE_HAS_CARRIER;
    if (driver->signalFromAgc && options.signalOnNoise)
        bits |= FE_HAS_SIGNAL;
    return bits;
}

Reading Frontend::reading(std::int64_t now) const
{
    Reading r;
    r.locked = locked(now);
    r.inReach = hw.tuned && hw.carrier;
    r.cnrMilliDb = hw.carrier ? hw.carrier->cnrMilliDb : 0;
    r.levelMilliDbm = levelAt();
    r.s2 = hw.system == SYS_DVBS2;
    r.tunerGain = gain;
    r.esnoSnr = options.esnoSnr;
    return r;
}

namespace {

// The carrier a tune of this frequency and symbol rate reaches.
std::optional<Carrier> carrierInReach(const std::vector<Carrier> &sky, const Driver &driver,
                                      std::uint32_t frequency, std::uint32_t symbolRate)
{
    for (const Carrier &c : sky) {
        const std::int64_t df = std::llabs(static_cast<std::int64_t>(c.ifKHz) - frequency);
        const std::int64_t dsr = std::llabs(static_cast<std::int64_t>(c.symbolRate) - symbolRate);
        if (df <= kCaptureKHz && (driver.anySymbolRate || dsr <= symbolRate / 50))
            return c;
    }
    return std::nullopt;
}

bool canLock(const Frontend &fe, const Carrier &c)
{
    const Driver &d = *fe.driver;
    const std::uint32_t asked = fe.hw.system;
    const bool system =
        c.system == asked || d.findsSystem || (d.findsSystemOnS2 && asked == SYS_DVBS2);
    if (!system)
        return false;
    if (d.ignoresModcod)
        return true;
    return asked == SYS_DVBS ? fe.fec == FEC_AUTO || fe.fec == c.fec
                             : fe.modulation == c.modulation && fe.fec == c.fec;
}

} // namespace

int Kernel::drawAcquisition(const Frontend &fe)
{
    const std::uint32_t rate = fe.hw.carrier ? fe.hw.carrier->symbolRate : fe.hw.symbolRate;
    const Range range = acquisitionRange(fe.driver->personality, fe.hw.system, rate);
    switch (fe.options.acquisition) {
    case Acquisition::Fastest:
        return range.loMs;
    case Acquisition::Slowest:
        return range.hiMs;
    case Acquisition::Drawn:
        break;
    }
    m_seed = m_seed * 1103515245u + 12345u;
    const int span = std::max(range.hiMs - range.loMs, 0) + 1;
    return range.loMs + static_cast<int>((m_seed >> 8) % static_cast<unsigned>(span));
}

void Kernel::startTune(Frontend &fe)
{
    Hardware &hw = fe.hw;
    hw = {};
    hw.tuned = true;
    hw.tuneAt = m_now;
    hw.system = fe.system;
    hw.frequency = fe.frequency;
    hw.symbolRate = fe.symbolRate;
    hw.carrier = carrierInReach(m_sky, *fe.driver, fe.frequency, fe.symbolRate);
    hw.lockable = hw.carrier && canLock(fe, *hw.carrier);
    hw.acquisitionMs = drawAcquisition(fe);
    const TuneOutcome outcome = fe.driver->tune(fe, hw.acquisitionMs);
    if (outcome.lockAfterMs)
        hw.lockAt = m_now + *outcome.lockAfterMs;
    hw.searchRepeats = outcome.searchRepeats;
    hw.searchMs = outcome.searchMs;
    fe.busyUntil = m_now + outcome.holdMs;
}

void Kernel::skyChanged(Frontend &fe)
{
    Hardware &hw = fe.hw;
    if (!hw.tuned || !fe.present)
        return;
    if (fe.locked(m_now))
        hw.everLocked = true;
    const auto now = carrierInReach(m_sky, *fe.driver, hw.frequency, hw.symbolRate);
    if (hw.carrier && (!now || !sameCarrier(*now, *hw.carrier))) {
        // The dish moved, or the carrier went off: the lock is lost.
        hw.carrier.reset();
        hw.lockable = false;
        hw.lockAt.reset();
    }
    if (hw.carrier || !now)
        return;
    hw.carrier = now;
    hw.lockable = canLock(fe, *now);
    if (!hw.lockable)
        return;
    hw.acquisitionMs = drawAcquisition(fe);
    const Driver &driver = *fe.driver;
    if (hw.everLocked) {
        // After a lost lock only a driver that searches again finds it.
        if (driver.researchAfterLossMs > 0)
            hw.lockAt = m_now + driver.researchAfterLossMs + hw.acquisitionMs;
        return;
    }
    // Not locked yet: a repeated search or the zigzag's next set_frontend
    // finds it; drivers that tune once (cx24116, ds3000) only at the next tune.
    std::int64_t period = 0;
    if (hw.searchRepeats)
        period = hw.searchMs + kSearchAgainMs;
    else if (driver.zigzagMs > 0)
        period = driver.zigzagMs;
    if (period == 0)
        return;
    const std::int64_t elapsed = m_now - hw.tuneAt;
    const std::int64_t next = hw.tuneAt + (elapsed / period + 1) * period;
    const TuneOutcome outcome = driver.tune(fe, hw.acquisitionMs);
    if (!outcome.lockAfterMs)
        return;
    hw.lockAt = next + *outcome.lockAfterMs;
    hw.findingSearchAt = next;
}

} // namespace linuxdvb::fake
