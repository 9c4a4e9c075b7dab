// Tuning: the tries for a FEC code, the LNB and switch, the wait for lock and
// what the driver reads back.
#include "devices/linuxdvb/receiver.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>

namespace linuxdvb {
namespace {
// A carrier shows as CARRIER (or more). SIGNAL alone says nothing: stv0299
// and cx24116 take it from the AGC, which LNB noise can raise.
constexpr unsigned kCarrierSeen = FE_HAS_CARRIER | FE_HAS_VITERBI;

void *valueArgument(unsigned value)
{
    return reinterpret_cast<void *>(static_cast<std::uintptr_t>(value));
}

bool concreteModulation(std::uint32_t m)
{
    return m == QPSK || m == PSK_8 || m == APSK_16 || m == APSK_32;
}

bool concreteFec(std::uint32_t fec)
{
    return fec != FEC_AUTO && fec != FEC_NONE;
}
} // namespace

std::vector<TuneSetting> Receiver::attemptsForCode(const Request &request)
{
    std::vector<TuneSetting> attempts;
    if (auto setting = settingForCode(m_fecCode)) {
        if (supports(setting->deliverySystem))
            attempts.push_back(*setting);
        return attempts;
    }
    // A search that finds the system by itself covers both in one try.
    if (m_family->findsSystem && supports(SYS_DVBS2)) {
        attempts.push_back(autoSettingFor(SYS_DVBS2));
        return attempts;
    }
    // What locked this transponder before comes first, then what locked last.
    const auto cached =
        m_cache.find(request.frequencyMHz, request.symbolRateKs, request.polarization);
    std::optional<TuneSetting> firstS2 = m_lastLockedS2;
    if (cached && cached->deliverySystem == SYS_DVBS2) {
        if (const auto setting = settingForCode(cached->code))
            firstS2 = *setting;
    }
    std::vector<std::uint32_t> order;
    if (cached)
        order.push_back(cached->deliverySystem);
    else if (m_lastLockedSystem)
        order.push_back(*m_lastLockedSystem);
    for (std::uint32_t s : {std::uint32_t(SYS_DVBS), std::uint32_t(SYS_DVBS2)}) {
        if (std::find(order.begin(), order.end(), s) == order.end())
            order.push_back(s);
    }
    for (std::uint32_t s : order) {
        if (!supports(s))
            continue;
        if (s == SYS_DVBS2 && !m_family->fecAutoOnS2) {
            // The driver refuses FEC_AUTO for DVB-S2 inside its own thread, so
            // the tune would silently never lock: step through the settings,
            // the remembered one first.
            if (firstS2)
                attempts.push_back(*firstS2);
            for (const TuneSetting &t : explicitS2Settings()) {
                if (!firstS2 || !sameSetting(t, *firstS2))
                    attempts.push_back(t);
            }
        } else {
            attempts.push_back(autoSettingFor(s));
        }
    }
    return attempts;
}

bool Receiver::tune(int symbolRateKs, int frequencyMHz, int polarization, int lofMHz)
{
    {
        // From here the background thread leaves the device alone and drops
        // whatever it was reading for the previous tune.
        std::lock_guard device(m_deviceMutex);
        std::lock_guard lock(m_mutex);
        ++m_generation;
        m_tuning = true;
        m_tuned = {};
        m_figures = {};
        m_lockLostAt.reset();
        m_lastRelockAt.reset();
        m_lastRetune.reset();
        m_climbRetuned = false;
        m_levelWhileLost.reset();
        m_levelWhileLocked.reset();
    }
    Tuned tuned;
    Figures figures;
    const bool issued = tuneSteps(symbolRateKs, frequencyMHz, polarization, lofMHz, tuned, figures);
    {
        std::lock_guard lock(m_mutex);
        if (!m_lost) {
            m_tuned = tuned;
            m_figures = figures;
        }
        m_tuning = false;
    }
    m_wake.notify_all();
    return issued;
}

bool Receiver::ensureOpen()
{
    if (m_released)
        return resume();
    {
        std::lock_guard lock(m_mutex);
        m_lostSeen = m_lostSeen || m_lost;
    }
    if (m_lostSeen)
        closeFrontend();
    if (isOpen())
        return true;
    // A receiver plugged in after start-up, or again after an unplug.
    const std::int64_t now = m_io.monotonicMs();
    if (m_lastDiscoveryMs && now - *m_lastDiscoveryMs < kRediscoverMs)
        return false;
    m_lastDiscoveryMs = now;
    const Trouble before = trouble();
    if (discoverAndOpen(m_choice.c_str()))
        return true;
    if (before == Trouble::Unplugged && trouble() == Trouble::NotFound)
        setTrouble(Trouble::Unplugged, "");
    return false;
}

std::optional<Receiver::Request> Receiver::check(int symbolRateKs, int frequencyMHz,
                                                 int polarization, int lofMHz)
{
    const std::int64_t ifKHz =
        std::abs(static_cast<std::int64_t>(frequencyMHz) - static_cast<std::int64_t>(lofMHz)) *
        1000;
    if (ifKHz < m_ifMinKHz || ifKHz > m_ifMaxKHz) {
        m_io.log(LogLevel::Debug, "IF " + std::to_string(ifKHz) + " kHz (" +
                                      std::to_string(frequencyMHz) + " MHz, LOF " +
                                      std::to_string(lofMHz) + ") outside the frontend's range");
        return std::nullopt;
    }
    const std::int64_t symbolRate = static_cast<std::int64_t>(symbolRateKs) * 1000;
    const bool rateKnown = m_symbolRateMax > 0;
    if (symbolRate <= 0 ||
        (rateKnown && (symbolRate < m_symbolRateMin || symbolRate > m_symbolRateMax))) {
        m_io.log(LogLevel::Debug, "symbol rate " + std::to_string(symbolRateKs) +
                                      " kS/s outside the frontend's range");
        return std::nullopt;
    }
    // The 22 kHz tone selects a universal LNB's high band, the one with LOF 10600.
    return Request{
        symbolRateKs,      frequencyMHz,   polarization, lofMHz, static_cast<std::uint32_t>(ifKHz),
        polarization == 1, lofMHz == 10600};
}

bool Receiver::tuneSteps(int symbolRateKs, int frequencyMHz, int polarization, int lofMHz,
                         Tuned &tuned, Figures &figures)
{
    if (!ensureOpen())
        return false;
    const auto request = check(symbolRateKs, frequencyMHz, polarization, lofMHz);
    if (!request)
        return false;
    const std::vector<TuneSetting> attempts = attemptsForCode(*request);
    if (attempts.empty()) {
        m_io.log(LogLevel::Debug, "FEC code " + std::to_string(m_fecCode) +
                                      " needs a delivery system this frontend lacks");
        return false;
    }
    bool issued = false;
    TuneSetting tried{};
    const LockResult result = tryAttempts(attempts, *request, tried, issued);
    if (!issued || result.lost)
        return issued;
    tuned.valid = true;
    tuned.fd = m_fd;
    tuned.family = m_family;
    tuned.deliverySystem = tried.deliverySystem;
    tuned.explicitCode = settingForCode(m_fecCode).has_value();
    tuned.hadLock = result.locked;
    tuned.acquisitionMs = lockBoundMs(*m_family, tried.deliverySystem, symbolRateKs);
    tuned.relockEveryMs = unlockedRetuneMs(*m_family, tried.deliverySystem, symbolRateKs);
    tuned.tunedAtMs = m_io.monotonicMs();
    if (result.locked) {
        // Which pass of a two-pass pilot search locked: the first ends where
        // the second starts (the family's DVB-S2 set-up time).
        std::optional<std::uint32_t> pilot;
        if (m_family->pilotPasses && tried.deliverySystem == SYS_DVBS2) {
            const std::uint32_t first =
                tried.modulation == QPSK ? std::uint32_t(PILOT_OFF) : std::uint32_t(PILOT_ON);
            const std::uint32_t second = first == PILOT_ON ? PILOT_OFF : PILOT_ON;
            pilot = result.elapsedMs < m_family->setupS2Ms ? first : second;
        }
        tuned.retunes = retuneProperties({tried}, *request, pilot);
    } else {
        tuned.retunes = retuneProperties(attempts, *request, std::nullopt);
        // The tune itself was the first of them, both pilot passes: the
        // periodic retunes go on with each pilot named (a climbing level
        // still gets both passes first).
        if (m_family->pilotPasses && tried.deliverySystem == SYS_DVBS2 && tuned.retunes.size() > 1)
            tuned.nextRetune = 1;
    }
    if (result.locked) {
        remember(tried, *request);
        if (const auto back = readBack()) {
            tuned.mismatch = tuned.explicitCode && contradicts(*back);
            noteFound(*back, *request, tuned);
        }
        if (m_lostSeen)
            return issued;
    }
    // The state at the end of the lock wait, so that a query right after the
    // tune sees it; the statistics too when they come fast.
    const int cost = m_statisticsCostMs.load();
    figures = readFigures(tuned, result.status, cost < 0 || cost <= kInlineStatisticsMs);
    if (figures.lost)
        markLost();
    return issued;
}

Receiver::LockResult Receiver::tryAttempts(const std::vector<TuneSetting> &attempts,
                                           const Request &request, TuneSetting &tried, bool &issued)
{
    const bool several = attempts.size() > 1;
    LockResult result;
    // Systems a try found nothing of: their other settings are skipped.
    std::vector<std::uint32_t> empty;
    for (const TuneSetting &setting : attempts) {
        if (std::find(empty.begin(), empty.end(), setting.deliverySystem) != empty.end())
            continue;
        if (!tuneOnce(setting, request)) {
            if (m_lostSeen)
                return {false, 0, true};
            continue;
        }
        issued = true;
        tried = setting;
        const std::int64_t start = m_io.monotonicMs();
        WaitPlan plan = planFor(setting, request.symbolRateKs,
                                setting.deliverySystem == SYS_DVBS2 && !m_family->fecAutoOnS2 &&
                                    m_fecCode == 0);
        // Waiting longer for a carrier is for the setting that should lock
        // it; an earlier try of FEC auto only has to find out.
        if (&setting != &attempts.back())
            plan.carrierBoundMs = plan.boundMs;
        result = waitForLock(plan);
        result.elapsedMs = m_io.monotonicMs() - start;
        if (result.lost)
            return result;
        m_io.log(LogLevel::Debug, settingName(setting) + " IF " + std::to_string(request.ifKHz) +
                                      " kHz SR " + std::to_string(request.symbolRateKs) +
                                      " kS/s: " + (result.locked ? "locked" : "no lock") +
                                      " after " + std::to_string(m_io.monotonicMs() - start) +
                                      " ms");
        if (result.locked)
            break;
        // No carrier from a driver that reports one early: nothing is there,
        // whatever the other settings (where the bit may stay off for a
        // carrier of another setting, the SNR must say nothing too). Where
        // the firmware may show nothing at all for a carrier of the other
        // system (cx24116: neither CARRIER nor an Es/N0 reading), only that
        // system's own try can tell; a DVB-S2 frame header is alike for
        // every setting, so one try of each system is enough.
        if (several && m_family->status == StatusStyle::Early && !(result.status & kCarrierSeen) &&
            nothingAtIf()) {
            if (!m_family->carrierNeedsSnr)
                break;
            empty.push_back(setting.deliverySystem);
        }
    }
    return result;
}

void Receiver::remember(const TuneSetting &tried, const Request &request)
{
    m_lastLockedSystem = tried.deliverySystem;
    if (tried.deliverySystem == SYS_DVBS2 && tried.innerFec != FEC_AUTO)
        m_lastLockedS2 = tried;
    if (m_fecCode != 0)
        return;
    unsigned code = 0;
    if (tried.innerFec != FEC_AUTO)
        code = codeForSetting(tried);
    m_cache.store(request.frequencyMHz, request.symbolRateKs, request.polarization,
                  {tried.deliverySystem, code});
}

void Receiver::noteFound(const ReadBack &back, const Request &request, Tuned &tuned) const
{
    if (m_family->readsFrequency && back.frequencyKHz > 0) {
        // As a list writes it: above the LOF in Ku band, below it in C band.
        const std::int64_t lofKHz = static_cast<std::int64_t>(request.lofMHz) * 1000;
        const std::int64_t found = request.frequencyMHz >= request.lofMHz
                                       ? lofKHz + back.frequencyKHz
                                       : lofKHz - back.frequencyKHz;
        if (found > 0 && found < std::numeric_limits<int>::max())
            tuned.foundFrequencyKHz = static_cast<int>(found);
    }
    // stb0899_get_frontend gives back its internal rate, which its DVB-S
    // search takes from the request.
    const bool echoed = m_family->symbolRateOnlyS2 && tuned.deliverySystem != SYS_DVBS2;
    if (m_family->readsSymbolRate && !echoed && back.symbolRate > 0 &&
        back.symbolRate < static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        tuned.foundSymbolRateBd = static_cast<int>(back.symbolRate);
}

bool Receiver::nothingAtIf()
{
    if (!m_family->carrierNeedsSnr)
        return true;
    std::uint16_t snr = 0;
    const int rc = call(m_fd, FE_READ_SNR, &snr);
    return rc < 0 || snr == 0;
}

std::vector<Receiver::PropertyList>
Receiver::retuneProperties(const std::vector<TuneSetting> &settings, const Request &request,
                           std::optional<std::uint32_t> lockedPilot) const
{
    std::vector<PropertyList> out;
    for (const TuneSetting &setting : settings) {
        if (setting.deliverySystem != SYS_DVBS2 || !m_family->pilotPasses) {
            out.push_back(tuneProperties(setting, request));
            continue;
        }
        // With automatic pilots the driver's second pass sets the other
        // pilot and so loses a carrier that needs longer than one pass
        // (cx24116_set_frontend): a retune names the pilot, the one that
        // locked first; without a lock, both passes first, then each pilot
        // alone, the first pass's one first.
        if (!lockedPilot)
            out.push_back(tuneProperties(setting, request));
        const std::uint32_t first = lockedPilot.value_or(
            setting.modulation == QPSK ? std::uint32_t(PILOT_OFF) : std::uint32_t(PILOT_ON));
        const std::uint32_t second = first == PILOT_ON ? PILOT_OFF : PILOT_ON;
        out.push_back(tuneProperties(setting, request, first));
        out.push_back(tuneProperties(setting, request, second));
    }
    return out;
}

Receiver::PropertyList Receiver::tuneProperties(const TuneSetting &setting, const Request &request,
                                                std::uint32_t pilot) const
{
    // One call: DTV_CLEAR leaves frequency and symbol rate 0 until the next
    // ones come, which a reader in between would see.
    PropertyList properties = {
        {DTV_CLEAR, 0},
        {DTV_DELIVERY_SYSTEM, setting.deliverySystem},
        {DTV_FREQUENCY, request.ifKHz},
        {DTV_SYMBOL_RATE, static_cast<std::uint32_t>(request.symbolRateKs) * 1000},
        {DTV_INNER_FEC, setting.innerFec},
        {DTV_MODULATION, setting.modulation},
        {DTV_INVERSION, INVERSION_AUTO},
    };
    if (setting.deliverySystem == SYS_DVBS2) {
        // Roll-off 0.35 rather than auto: some demodulators refuse auto.
        properties.push_back({DTV_PILOT, pilot});
        properties.push_back({DTV_ROLLOFF, ROLLOFF_35});
    }
    properties.push_back({DTV_TUNE, 0});
    return properties;
}

bool Receiver::tuneOnce(const TuneSetting &setting, const Request &request)
{
    // The frontend's event queue needs no draining: dtv_set_frontend empties it.
    applySec(request.horizontal, request.highBand);
    if (m_lostSeen)
        return false;
    return setProperties(tuneProperties(setting, request));
}

int Receiver::sendProperties(int fd, const PropertyList &list)
{
    std::vector<dtv_property> properties(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        properties[i].cmd = list[i].first;
        properties[i].u.data = list[i].second;
    }
    dtv_properties set{static_cast<std::uint32_t>(properties.size()), properties.data()};
    return m_io.ioctl(fd, FE_SET_PROPERTY, &set);
}

bool Receiver::setProperties(const PropertyList &list)
{
    if (m_lostSeen)
        return false;
    const int rc = sendProperties(m_fd, list);
    if (rc == -ENODEV)
        markLost();
    if (rc < 0)
        m_io.log(LogLevel::Debug, std::string("FE_SET_PROPERTY failed: ") + std::strerror(-rc));
    return rc >= 0;
}

Receiver::WaitPlan Receiver::planFor(const TuneSetting &setting, int symbolRateKs,
                                     bool stepping) const
{
    WaitPlan plan{lockBoundMs(*m_family, setting.deliverySystem, symbolRateKs),
                  carrierBoundMs(*m_family, setting.deliverySystem, symbolRateKs),
                  m_family->status == StatusStyle::Early ? m_family->quietMs : 0};
    if (stepping) {
        // One of many settings: a carrier is there anyway when the wrong one
        // is tried, so no longer than the right one could need.
        plan.carrierBoundMs = plan.boundMs;
    }
    return plan;
}

Receiver::LockResult Receiver::waitForLock(const WaitPlan &plan)
{
    const std::int64_t start = m_io.monotonicMs();
    for (;;) {
        fe_status_t status = FE_NONE;
        const int rc = call(m_fd, FE_READ_STATUS, &status);
        if (m_lostSeen)
            return {false, 0, true};
        const unsigned bits = rc < 0 ? 0u : static_cast<unsigned>(status);
        if (bits & FE_HAS_LOCK)
            return {true, bits, false};
        const std::int64_t elapsed = m_io.monotonicMs() - start;
        const bool someSignal = bits & kCarrierSeen;
        if (plan.quietMs > 0 && !someSignal && elapsed >= plan.quietMs)
            return {false, bits, false};
        const int limit = someSignal ? plan.carrierBoundMs : plan.boundMs;
        if (elapsed >= limit)
            return {false, bits, false};
        m_io.sleepMs(static_cast<int>(std::min<std::int64_t>(kPollIntervalMs, limit - elapsed)));
    }
}

std::optional<ReadBack> Receiver::readBack()
{
    constexpr std::uint32_t commands[] = {DTV_DELIVERY_SYSTEM, DTV_MODULATION, DTV_INNER_FEC,
                                          DTV_PILOT,           DTV_ROLLOFF,    DTV_FREQUENCY,
                                          DTV_SYMBOL_RATE};
    constexpr std::uint32_t count = std::size(commands);
    dtv_property properties[count] = {};
    for (std::uint32_t i = 0; i < count; ++i)
        properties[i].cmd = commands[i];
    dtv_properties get{count, properties};
    if (const int rc = call(m_fd, FE_GET_PROPERTY, &get); rc < 0) {
        m_io.log(LogLevel::Debug,
                 std::string("reading back the settings failed: ") + std::strerror(-rc));
        return std::nullopt;
    }
    ReadBack back{properties[0].u.data, properties[1].u.data, properties[2].u.data,
                  properties[3].u.data, properties[4].u.data, properties[5].u.data,
                  properties[6].u.data};
    const char *pilot = back.pilot == PILOT_ON ? "on" : back.pilot == PILOT_OFF ? "off" : "auto";
    const char *rolloff = back.rolloff == ROLLOFF_20   ? "0.20"
                          : back.rolloff == ROLLOFF_25 ? "0.25"
                          : back.rolloff == ROLLOFF_35 ? "0.35"
                                                       : "auto";
    m_io.log(LogLevel::Debug, std::string("read back: ") + systemName(back.deliverySystem) + " " +
                                  modulationName(back.modulation) + " " + fecName(back.innerFec) +
                                  ", pilot " + pilot + ", roll-off " + rolloff + ", IF " +
                                  std::to_string(back.frequencyKHz) + " kHz, SR " +
                                  std::to_string(back.symbolRate));
    return back;
}

bool Receiver::contradicts(const ReadBack &back) const
{
    // A driver that reports nothing hands back what it was asked, so only a
    // driver that read its hardware can differ from the request.
    const auto asked = settingForCode(m_fecCode);
    if (!asked)
        return false;
    const bool system = (back.deliverySystem == SYS_DVBS || back.deliverySystem == SYS_DVBS2) &&
                        back.deliverySystem != asked->deliverySystem;
    const bool modulation =
        concreteModulation(back.modulation) && back.modulation != asked->modulation;
    const bool fec = concreteFec(back.innerFec) && back.innerFec != asked->innerFec;
    if (system || modulation || fec)
        m_io.log(LogLevel::Debug,
                 "the carrier is not " + settingName(*asked) + ": quality reads 0");
    return system || modulation || fec;
}

void Receiver::applySec(bool horizontal, bool highBand)
{
    const unsigned voltage = horizontal ? SEC_VOLTAGE_18 : SEC_VOLTAGE_13;
    const SwitchState wanted{m_port, horizontal, highBand};
    if (m_port != 0 && m_switchSent != wanted) {
        // The switch reads the command only without the tone, on the new
        // voltage, after both have settled; a freshly powered LNB and switch
        // need longer to wake up.
        setTone(false);
        const bool poweredUp = setVoltage(voltage);
        m_io.sleepMs(poweredUp ? kLnbPowerUpMs : kDiseqcSettleMs);
        bool delivered = false;
        sendSwitchCommand(horizontal, highBand, delivered);
        if (delivered)
            m_switchSent = wanted;
        else
            m_switchSent.reset();
    } else if (setVoltage(voltage)) {
        // A freshly powered LNB needs its time before its oscillator holds
        // the frequency, switch or no switch.
        m_io.sleepMs(kLnbPowerUpMs);
    }
    setTone(highBand);
}

void Receiver::sendSwitchCommand(bool horizontal, bool highBand, bool &delivered)
{
    dvb_diseqc_master_cmd command{
        {0xE0, 0x10, 0x38, committedSwitchData(m_port, horizontal, highBand)}, 4};
    const int first = call(m_fd, FE_DISEQC_SEND_MASTER_CMD, &command);
    if (first < 0)
        m_io.log(LogLevel::Debug, std::string("DiSEqC command failed: ") + std::strerror(-first));
    // The repeat (E1) reaches switches behind another, or one that was still
    // waking up; it goes out even when the first frame failed.
    command.msg[0] = 0xE1;
    m_io.sleepMs(kDiseqcRepeatGapMs);
    const int repeat = call(m_fd, FE_DISEQC_SEND_MASTER_CMD, &command);
    delivered = first >= 0 || repeat >= 0;
    // Simple tone-burst switches hear only the burst: A for ports A and C,
    // B for B and D.
    m_io.sleepMs(kDiseqcSettleMs);
    call(m_fd, FE_DISEQC_SEND_BURST, valueArgument(m_port % 2 == 1 ? SEC_MINI_A : SEC_MINI_B));
    m_io.sleepMs(kDiseqcSettleMs);
}

void Receiver::setTone(bool on)
{
    if (m_tone == on)
        return;
    const int rc = call(m_fd, FE_SET_TONE, valueArgument(on ? SEC_TONE_ON : SEC_TONE_OFF));
    if (rc >= 0)
        m_tone = on;
    else
        m_tone.reset();
}

bool Receiver::setVoltage(unsigned voltage)
{
    if (m_voltage == voltage)
        return false;
    const bool wasOff = !m_voltage || *m_voltage == SEC_VOLTAGE_OFF;
    if (call(m_fd, FE_SET_VOLTAGE, valueArgument(voltage)) < 0) {
        m_voltage.reset();
        return false;
    }
    m_voltage = voltage;
    return wasOff && voltage != SEC_VOLTAGE_OFF;
}

} // namespace linuxdvb
