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

bool Frontend::shows() const
{
    return hw.carrier && (!options.carrierOnlyForItsSystem || hw.carrier->system == hw.system ||
                          driver->findsSystem);
}

unsigned Frontend::status(std::int64_t now) const
{
    if (!hw.tuned)
        return 0;
    if (locked(now))
        return hw.system == SYS_DVBS2 ? driver->lockedStatusS2 : driver->lockedStatus;
    unsigned bits = 0;
    if (driver->carrierBeforeLock && shows())
        bits |= FE_HAS_SIGNAL | FE_HAS_CARRIER;
    if (driver->signalFromAgc && options.signalOnNoise)
        bits |= FE_HAS_SIGNAL;
    return bits;
}

Reading Frontend::reading(std::int64_t now) const
{
    Reading r;
    r.locked = locked(now);
    r.inReach = hw.tuned && shows();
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

// The core's zigzag state (dvb_frontend_private): auto_step, auto_sub_step,
// started_auto_step, check_wrapped, the inversion it holds (here: whether it
// is the wrong one), fast or slow, and its quality figure.
struct ZigzagState
{
    int autoStep = 0;
    int subStep = 0;
    int startedStep = 0;
    bool checkWrapped = false;
    bool wrongInversion = false;
    bool slow = false;
    int quality = 0;
};

// dvb_frontend_swzigzag_autotune: the next position, or nothing when a
// checked pass has come round.
std::optional<int> autotune(ZigzagState &z, const Zigzag &zz, int stepKHz, int maxDriftKHz,
                            bool checkWrapped)
{
    int drift = 0;
    for (bool ready = false; !ready;) {
        drift = z.autoStep * stepKHz;
        if (drift > maxDriftKHz) {
            z.autoStep = 0;
            z.subStep = 0;
            drift = 0;
        }
        switch (z.subStep) {
        case 0:
            ready = true;
            break;
        case 1:
            if (!zz.autoInversion)
                break;
            z.wrongInversion = !z.wrongInversion;
            ready = true;
            break;
        case 2:
            if (drift == 0)
                break;
            drift = -drift;
            ready = true;
            break;
        case 3:
            if (drift == 0 || !zz.autoInversion)
                break;
            z.wrongInversion = !z.wrongInversion;
            drift = -drift;
            ready = true;
            break;
        default:
            ++z.autoStep;
            z.subStep = -1;
            break;
        }
        if (!ready)
            ++z.subStep;
    }
    if (z.autoStep == z.startedStep && z.subStep == 0 && checkWrapped)
        return std::nullopt;
    ++z.subStep;
    return drift;
}

struct ZigzagLock
{
    std::int64_t at;
    int driftKHz;
};

// Runs the core's zigzag from `z` at `t` until a position catches a carrier
// `offsetKHz` from the asked frequency that is there from carrierFrom on: a
// position within half a step of it, with the right inversion, whose delay
// leaves the chip its acquisition time.
std::optional<ZigzagLock> zigzagFind(const Zigzag &zz, int symbolRateKs, ZigzagState z,
                                     std::int64_t t, std::int64_t carrierFrom,
                                     std::int64_t offsetKHz, int acquisitionMs)
{
    const int step = std::max(zz.stepKHz(symbolRateKs), 1);
    const int maxDrift = zz.maxDriftKHz(symbolRateKs);
    const std::int64_t horizon = std::max(t, carrierFrom) + 600'000;
    while (t < horizon) {
        std::optional<int> drift;
        const int minDelay = zz.minDelayMs(symbolRateKs);
        int delay = minDelay;
        if (!z.slow) {
            drift = autotune(z, zz, step, maxDrift, z.checkWrapped);
            if (!drift) {
                // A fast pass came round: slow from the next position on.
                z.slow = true;
                z.startedStep = z.autoStep;
            } else {
                z.checkWrapped = true;
            }
        } else {
            // dvb_frontend_swzigzag_update_delay without a lock.
            z.quality = z.quality * 220 / 256;
            const int q2 = (z.quality - 128) * (z.quality - 128);
            delay = minDelay + q2 * 1000 / (128 * 128);
            drift = autotune(z, zz, step, maxDrift, false);
        }
        const std::int64_t next = t + (drift ? zz.setMs : 0) + delay;
        const int capture = zz.captureKHz > 0 ? zz.captureKHz : step / 2;
        if (drift && !z.wrongInversion && std::llabs(offsetKHz - *drift) <= capture) {
            const std::int64_t lock = std::max(t + zz.acquireFromMs, carrierFrom) + acquisitionMs;
            if (lock <= next)
                return ZigzagLock{lock, *drift};
        }
        t = next;
    }
    return std::nullopt;
}

} // namespace

// A zigzag started by a tune (FESTATE_RETUNE: drift 0, the inversion kept)
// or by a lost lock, noticed at the first of the core's readings in the
// tuned state (every min_delay_ms + 1 s once its quality settled): from the
// position after the one that locked, quality just below its top.
void Kernel::zigzagTowards(Frontend &fe, bool afterLoss)
{
    Hardware &hw = fe.hw;
    const Zigzag &zz = *fe.driver->zigzag;
    ZigzagState z;
    std::int64_t from = hw.tuneAt;
    if (afterLoss) {
        const std::int64_t period = zz.minDelayMs(static_cast<int>(hw.symbolRate / 1000)) + 1000;
        from = hw.lockHadAt + ((hw.lostAt - hw.lockHadAt) / period + 1) * period;
        const int step = std::max(zz.stepKHz(static_cast<int>(hw.symbolRate / 1000)), 1);
        z.autoStep = std::abs(hw.foundDriftKHz) / step;
        z.startedStep = z.autoStep;
        z.subStep = 1;
        z.quality = 220;
    }
    const std::int64_t offset =
        static_cast<std::int64_t>(hw.carrier->ifKHz) - static_cast<std::int64_t>(hw.frequency);
    const auto found = zigzagFind(zz, static_cast<int>(hw.symbolRate / 1000), z, from, m_now,
                                  offset, hw.acquisitionMs);
    if (!found)
        return;
    hw.lockAt = found->at;
    hw.foundDriftKHz = found->driftKHz;
}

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
    if (fe.driver->zigzag && hw.lockable)
        zigzagTowards(fe, false);
}

void Kernel::skyChanged(Frontend &fe)
{
    Hardware &hw = fe.hw;
    if (!hw.tuned || !fe.present)
        return;
    if (fe.locked(m_now)) {
        hw.everLocked = true;
        hw.lockHadAt = *hw.lockAt;
    }
    const auto now = carrierInReach(m_sky, *fe.driver, hw.frequency, hw.symbolRate);
    if (hw.carrier && (!now || !sameCarrier(*now, *hw.carrier))) {
        // The dish moved, or the carrier went off: the lock is lost.
        if (fe.locked(m_now))
            hw.lostAt = m_now;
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
    if (driver.zigzag) {
        zigzagTowards(fe, hw.everLocked);
        return;
    }
    if (driver.hwAlgo && fe.options.acquiresAfterLoop) {
        // The chip never stopped: it takes the carrier as it comes, with the
        // pilot the driver's last pass left set.
        std::uint32_t pilot = fe.pilot;
        if (hw.system == SYS_DVBS2 && fe.pilot == PILOT_AUTO)
            pilot = fe.modulation == QPSK ? PILOT_ON : PILOT_OFF;
        if (hw.system != SYS_DVBS2 || pilot == now->pilot)
            hw.lockAt = m_now + hw.acquisitionMs;
        return;
    }
    if (hw.everLocked) {
        // After a lost lock only a driver that searches again finds it.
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
