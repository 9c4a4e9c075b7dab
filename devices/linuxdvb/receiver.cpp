#include "devices/linuxdvb/receiver.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>

namespace linuxdvb {
namespace {
const std::string kDvbRoot = "/dev/dvb";
constexpr unsigned kSignalOrCarrier = FE_HAS_SIGNAL | FE_HAS_CARRIER;

std::string frontendPath(int adapter, int frontend)
{
    return kDvbRoot + "/adapter" + std::to_string(adapter) + "/frontend" + std::to_string(frontend);
}

// "adapter12" -> 12; anything else -> nothing.
std::optional<int> numberAfter(const std::string &name, const std::string &prefix)
{
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9' || value > 100'000)
            return std::nullopt;
        value = value * 10 + (name[i] - '0');
    }
    return value;
}

std::vector<int> numberedEntries(Io &io, const std::string &dir, const std::string &prefix)
{
    std::vector<int> numbers;
    for (const std::string &name : io.listDirectory(dir)) {
        if (auto n = numberAfter(name, prefix))
            numbers.push_back(*n);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// "1,0" or " 1 , 0 " -> {1, 0}.
std::optional<std::pair<int, int>> parseChoice(const char *text)
{
    auto number = [](const char *&p) -> std::optional<int> {
        while (*p == ' ')
            ++p;
        if (*p < '0' || *p > '9')
            return std::nullopt;
        char *end = nullptr;
        errno = 0;
        const long v = std::strtol(p, &end, 10);
        if (errno != 0 || v > 100'000)
            return std::nullopt;
        p = end;
        while (*p == ' ')
            ++p;
        return static_cast<int>(v);
    };
    const char *p = text;
    const auto adapter = number(p);
    if (!adapter || *p != ',')
        return std::nullopt;
    ++p;
    const auto frontend = number(p);
    if (!frontend || *p != '\0')
        return std::nullopt;
    return std::make_pair(*adapter, *frontend);
}

std::string describeOpenError(int error)
{
    std::string text = std::strerror(error);
    if (error == EBUSY)
        text += " (another program is using the receiver)";
    else if (error == EACCES || error == EPERM)
        text += " (the user needs access to the device node, usually the video group)";
    return text;
}

void *valueArgument(unsigned value)
{
    return reinterpret_cast<void *>(static_cast<std::uintptr_t>(value));
}

const char *systemName(std::uint32_t system)
{
    return system == SYS_DVBS2 ? "DVB-S2" : system == SYS_DVBS ? "DVB-S" : "other";
}

std::string modulationName(std::uint32_t modulation)
{
    switch (modulation) {
    case QPSK:
        return "QPSK";
    case PSK_8:
        return "8PSK";
    case APSK_16:
        return "16APSK";
    case APSK_32:
        return "32APSK";
    }
    return "modulation " + std::to_string(modulation);
}

std::string fecName(std::uint32_t fec)
{
    static const std::pair<std::uint32_t, const char *> names[] = {
        {FEC_NONE, "none"}, {FEC_1_2, "1/2"},   {FEC_2_3, "2/3"}, {FEC_3_4, "3/4"},
        {FEC_4_5, "4/5"},   {FEC_5_6, "5/6"},   {FEC_6_7, "6/7"}, {FEC_7_8, "7/8"},
        {FEC_8_9, "8/9"},   {FEC_AUTO, "auto"}, {FEC_3_5, "3/5"}, {FEC_9_10, "9/10"},
        {FEC_2_5, "2/5"}};
    for (const auto &[value, name] : names) {
        if (value == fec)
            return name;
    }
    return "FEC " + std::to_string(fec);
}

std::string settingName(const TuneSetting &s)
{
    return std::string(systemName(s.deliverySystem)) + " " + modulationName(s.modulation) + " " +
           fecName(s.innerFec);
}

bool concreteModulation(std::uint32_t m)
{
    return m == QPSK || m == PSK_8 || m == APSK_16 || m == APSK_32;
}

bool concreteFec(std::uint32_t fec)
{
    return fec != FEC_AUTO && fec != FEC_NONE;
}

int rank(Trouble t)
{
    switch (t) {
    case Trouble::Busy:
        return 3;
    case Trouble::NoPermission:
        return 2;
    case Trouble::Unplugged:
        return 1;
    case Trouble::NotFound:
    case Trouble::None:
        break;
    }
    return 0;
}
} // namespace

Receiver::Receiver(Io &io) : Receiver(io, Options{})
{}

Receiver::Receiver(Io &io, const Options &options)
    : m_io(io), m_options(options), m_family(&familyInfo(Family::Generic))
{}

Receiver::~Receiver()
{
    closeFrontend();
}

bool Receiver::init(const char *choice)
{
    release();
    m_port = 0;
    m_fecCode = 0;
    m_choice = choice ? choice : "";
    m_lastDiscoveryMs = m_io.monotonicMs();
    return discoverAndOpen(m_choice.c_str());
}

bool Receiver::discoverAndOpen(const char *choice)
{
    std::vector<std::string> paths;
    if (choice && *choice) {
        const auto chosen = parseChoice(choice);
        if (!chosen) {
            m_io.log(LogLevel::Info, std::string("ORVANTA_DVB_FRONTEND=\"") + choice +
                                         "\" is not \"adapter,frontend\"; no receiver in use");
            setTrouble(Trouble::NotFound, "");
            return false;
        }
        paths.push_back(frontendPath(chosen->first, chosen->second));
    } else {
        for (const Candidate &c : discover())
            paths.push_back(frontendPath(c.adapter, c.frontend));
    }
    // The reason shown when nothing opens: the most specific one seen.
    Trouble worst = Trouble::NotFound;
    std::string worstPath;
    auto note = [&](Trouble t, const std::string &path) {
        if (rank(t) > rank(worst)) {
            worst = t;
            worstPath = path;
        }
    };
    for (const std::string &path : paths) {
        Probe p = probe(path);
        if (p.error == EACCES || p.error == EPERM)
            note(Trouble::NoPermission, path);
        if (!p.satellite)
            continue;
        Trouble trouble = Trouble::NotFound;
        if (openFrontend(path, std::move(p.systems), trouble)) {
            setTrouble(Trouble::None, "");
            return true;
        }
        note(trouble, path);
    }
    m_io.log(LogLevel::Info, "no DVB-S/S2 frontend available; the receiver reads 0/0");
    setTrouble(worst, worstPath);
    return false;
}

std::vector<Receiver::Candidate> Receiver::discover()
{
    std::vector<Candidate> candidates;
    for (int adapter : numberedEntries(m_io, kDvbRoot, "adapter")) {
        const std::string dir = kDvbRoot + "/adapter" + std::to_string(adapter);
        for (int frontend : numberedEntries(m_io, dir, "frontend"))
            candidates.push_back({adapter, frontend});
    }
    return candidates;
}

Receiver::Probe Receiver::probe(const std::string &path)
{
    // Read-only: a read-write open starts the frontend's thread and its
    // hardware set-up (firmware, seconds on adapters that share a tuner),
    // which only the frontend finally chosen should pay.
    Probe result;
    const int fd = m_io.openDevice(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        m_io.log(LogLevel::Info, path + ": " + describeOpenError(-fd));
        result.error = -fd;
        return result;
    }
    dvb_frontend_info info{};
    if (const int rc = m_io.ioctl(fd, FE_GET_INFO, &info); rc < 0) {
        m_io.log(LogLevel::Info, path + ": FE_GET_INFO failed: " + std::strerror(-rc));
        m_io.closeDevice(fd);
        return result;
    }
    std::vector<std::uint32_t> systems = enumerateSystems(fd);
    if (systems.empty() && info.type == FE_QPSK) {
        // Drivers older than the delivery-system list describe themselves only
        // through the type and the second-generation capability.
        systems.push_back(SYS_DVBS);
        if (info.caps & FE_CAN_2G_MODULATION)
            systems.push_back(SYS_DVBS2);
    }
    result.satellite = std::any_of(systems.begin(), systems.end(),
                                   [](std::uint32_t s) { return s == SYS_DVBS || s == SYS_DVBS2; });
    if (!result.satellite) {
        const std::string name(info.name, strnlen(info.name, sizeof info.name));
        m_io.log(LogLevel::Info, path + " (" + name + ") is not a satellite frontend");
    }
    result.systems = std::move(systems);
    m_io.closeDevice(fd);
    return result;
}

bool Receiver::openFrontend(const std::string &path, std::vector<std::uint32_t> systems,
                            Trouble &trouble)
{
    const int fd = m_io.openDevice(path, O_RDWR | O_NONBLOCK);
    if (fd < 0) {
        m_io.log(LogLevel::Info, path + ": " + describeOpenError(-fd));
        trouble = -fd == EBUSY                      ? Trouble::Busy
                  : (-fd == EACCES || -fd == EPERM) ? Trouble::NoPermission
                                                    : Trouble::NotFound;
        return false;
    }
    m_fd = fd;
    m_path = path;
    m_systems = std::move(systems);
    m_lostSeen = false;
    // The limits come in kHz only while a satellite system is selected; a
    // frontend that also does cable or terrestrial may have another.
    setProperties({{DTV_DELIVERY_SYSTEM, supports(SYS_DVBS) ? SYS_DVBS : SYS_DVBS2}});
    dvb_frontend_info info{};
    if (const int rc = m_io.ioctl(fd, FE_GET_INFO, &info); rc < 0) {
        m_io.log(LogLevel::Info, path + ": FE_GET_INFO failed: " + std::strerror(-rc));
        closeFrontend();
        trouble = Trouble::NotFound;
        return false;
    }
    const std::string name(info.name, strnlen(info.name, sizeof info.name));
    m_family = &familyFor(name);
    readLimits(info);
    m_switchSent.reset();
    m_voltage.reset();
    m_tone.reset();
    {
        std::lock_guard lock(m_mutex);
        m_lost = false;
        m_tuned = {};
        m_figures = {};
    }
    setTone(false);
    std::string list;
    for (std::uint32_t s : m_systems) {
        if (s == SYS_DVBS || s == SYS_DVBS2)
            list += std::string(list.empty() ? "" : ", ") + systemName(s);
    }
    m_io.log(LogLevel::Info, "using " + path + " (" + name + "; " + list + "; IF " +
                                 std::to_string(m_ifMinKHz) + ".." + std::to_string(m_ifMaxKHz) +
                                 " kHz; " + m_family->name + " driver)");
    startThread();
    return true;
}

void Receiver::readLimits(const dvb_frontend_info &info)
{
    // Should the delivery system not have been taken, values this large are
    // still Hz: no satellite IF comes near 100 GHz.
    std::uint32_t minimum = info.frequency_min, maximum = info.frequency_max;
    if (maximum > 100'000'000) {
        minimum /= 1000;
        maximum /= 1000;
    }
    if (maximum > 0 && maximum >= minimum) {
        m_ifMinKHz = minimum;
        m_ifMaxKHz = maximum;
    } else {
        m_ifMinKHz = kDefaultIfMinKHz;
        m_ifMaxKHz = kDefaultIfMaxKHz;
    }
    m_symbolRateMin = info.symbol_rate_min;
    m_symbolRateMax = info.symbol_rate_max;
}

std::vector<std::uint32_t> Receiver::enumerateSystems(int fd)
{
    dtv_property property{};
    property.cmd = DTV_ENUM_DELSYS;
    dtv_properties properties{1, &property};
    std::vector<std::uint32_t> systems;
    if (m_io.ioctl(fd, FE_GET_PROPERTY, &properties) < 0)
        return systems;
    const std::uint32_t count = std::min<std::uint32_t>(property.u.buffer.len, 32);
    for (std::uint32_t i = 0; i < count; ++i)
        systems.push_back(property.u.buffer.data[i]);
    return systems;
}

bool Receiver::supports(std::uint32_t deliverySystem) const
{
    return std::find(m_systems.begin(), m_systems.end(), deliverySystem) != m_systems.end();
}

void Receiver::release()
{
    if (m_fd < 0)
        return;
    stopThread();
    {
        std::lock_guard lock(m_mutex);
        m_lostSeen = m_lostSeen || m_lost;
    }
    if (!m_lostSeen) {
        setTone(false);
        setVoltage(SEC_VOLTAGE_OFF);
    }
    closeFrontend();
}

void Receiver::closeFrontend()
{
    stopThread();
    if (m_fd >= 0)
        m_io.closeDevice(m_fd);
    m_fd = -1;
    m_path.clear();
    m_systems.clear();
    m_switchSent.reset();
    m_voltage.reset();
    m_tone.reset();
    std::lock_guard lock(m_mutex);
    m_tuned = {};
    m_figures = {};
}

bool Receiver::setDiseqcPort(int port)
{
    const bool valid = port >= 1 && port <= 4;
    m_port = valid ? port : 0;
    return valid && isOpen();
}

bool Receiver::setFecCode(unsigned code)
{
    if (!isKnownCode(code)) {
        m_io.log(LogLevel::Debug, "unknown FEC code " + std::to_string(code) + ", using FEC auto");
        m_fecCode = 0;
        return false;
    }
    m_fecCode = code;
    return isOpen();
}

std::vector<TuneSetting> Receiver::attemptsForCode() const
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
    std::vector<std::uint32_t> order;
    if (m_lastLockedSystem)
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
            // the one that locked last first.
            if (m_lastLockedS2)
                attempts.push_back(*m_lastLockedS2);
            for (const TuneSetting &t : explicitS2Settings()) {
                if (!m_lastLockedS2 || !sameSetting(t, *m_lastLockedS2))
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
        std::lock_guard lock(m_mutex);
        ++m_generation;
        m_tuning = true;
        m_tuned = {};
        m_figures = {};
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

bool Receiver::tuneSteps(int symbolRateKs, int frequencyMHz, int polarization, int lofMHz,
                         Tuned &tuned, Figures &figures)
{
    {
        std::lock_guard lock(m_mutex);
        m_lostSeen = m_lostSeen || m_lost;
    }
    if (m_lostSeen)
        closeFrontend();
    if (!isOpen()) {
        // A receiver plugged in after start-up, or again after an unplug.
        const std::int64_t now = m_io.monotonicMs();
        if (m_lastDiscoveryMs && now - *m_lastDiscoveryMs < kRediscoverMs)
            return false;
        m_lastDiscoveryMs = now;
        const Trouble before = trouble();
        if (!discoverAndOpen(m_choice.c_str())) {
            if (before == Trouble::Unplugged && trouble() == Trouble::NotFound)
                setTrouble(Trouble::Unplugged, "");
            return false;
        }
    }
    const std::int64_t ifKHz =
        std::abs(static_cast<std::int64_t>(frequencyMHz) - static_cast<std::int64_t>(lofMHz)) *
        1000;
    if (ifKHz < m_ifMinKHz || ifKHz > m_ifMaxKHz) {
        m_io.log(LogLevel::Debug, "IF " + std::to_string(ifKHz) + " kHz (" +
                                      std::to_string(frequencyMHz) + " MHz, LOF " +
                                      std::to_string(lofMHz) + ") outside the frontend's range");
        return false;
    }
    const std::int64_t symbolRate = static_cast<std::int64_t>(symbolRateKs) * 1000;
    const bool rateKnown = m_symbolRateMax > 0;
    if (symbolRate <= 0 ||
        (rateKnown && (symbolRate < m_symbolRateMin || symbolRate > m_symbolRateMax))) {
        m_io.log(LogLevel::Debug, "symbol rate " + std::to_string(symbolRateKs) +
                                      " kS/s outside the frontend's range");
        return false;
    }
    const std::vector<TuneSetting> attempts = attemptsForCode();
    if (attempts.empty()) {
        m_io.log(LogLevel::Debug, "FEC code " + std::to_string(m_fecCode) +
                                      " needs a delivery system this frontend lacks");
        return false;
    }
    const bool horizontal = polarization == 1;
    // The 22 kHz tone selects a universal LNB's high band, the one with LOF 10600.
    const bool highBand = lofMHz == 10600;
    const bool several = attempts.size() > 1;
    bool issued = false;
    LockResult result;
    TuneSetting tried{};
    for (const TuneSetting &setting : attempts) {
        if (!tuneOnce(setting, static_cast<std::uint32_t>(ifKHz),
                      static_cast<std::uint32_t>(symbolRate), horizontal, highBand)) {
            if (m_lostSeen)
                return issued;
            continue;
        }
        issued = true;
        tried = setting;
        const std::int64_t start = m_io.monotonicMs();
        const bool stepping =
            setting.deliverySystem == SYS_DVBS2 && !m_family->fecAutoOnS2 && m_fecCode == 0;
        WaitPlan plan = planFor(setting, symbolRateKs, stepping);
        // Waiting longer for a carrier is for the setting that should lock
        // it; an earlier try of FEC auto only has to find out.
        if (&setting != &attempts.back())
            plan.carrierBoundMs = plan.boundMs;
        result = waitForLock(plan);
        if (result.lost)
            return issued;
        m_io.log(LogLevel::Debug, settingName(setting) + " IF " + std::to_string(ifKHz) +
                                      " kHz SR " + std::to_string(symbolRateKs) + " kS/s: " +
                                      (result.locked ? "locked" : "no lock") + " after " +
                                      std::to_string(m_io.monotonicMs() - start) + " ms");
        if (result.locked)
            break;
        // Neither signal nor carrier from a driver that reports them early:
        // nothing is there, whatever the other settings.
        if (several && m_family->status == StatusStyle::Early &&
            !(result.status & kSignalOrCarrier))
            break;
    }
    if (!issued)
        return false;
    tuned.valid = true;
    tuned.fd = m_fd;
    tuned.family = m_family;
    tuned.deliverySystem = tried.deliverySystem;
    tuned.explicitCode = settingForCode(m_fecCode).has_value();
    if (result.locked) {
        m_lastLockedSystem = tried.deliverySystem;
        if (tried.deliverySystem == SYS_DVBS2 && tried.innerFec != FEC_AUTO)
            m_lastLockedS2 = tried;
        if (const auto back = readBack())
            tuned.mismatch = tuned.explicitCode && contradicts(*back);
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

bool Receiver::tuneOnce(const TuneSetting &setting, std::uint32_t ifKHz, std::uint32_t symbolRate,
                        bool horizontal, bool highBand)
{
    if (!setProperties({{DTV_CLEAR, 0}, {DTV_DELIVERY_SYSTEM, setting.deliverySystem}}))
        return false;
    applySec(horizontal, highBand);
    if (m_lostSeen)
        return false;
    drainEvents();
    PropertyList properties = {
        {DTV_DELIVERY_SYSTEM, setting.deliverySystem},
        {DTV_FREQUENCY, ifKHz},
        {DTV_SYMBOL_RATE, symbolRate},
        {DTV_INNER_FEC, setting.innerFec},
        {DTV_MODULATION, setting.modulation},
        {DTV_INVERSION, INVERSION_AUTO},
    };
    if (setting.deliverySystem == SYS_DVBS2) {
        // Roll-off 0.35 rather than auto: some demodulators refuse auto.
        properties.push_back({DTV_PILOT, PILOT_AUTO});
        properties.push_back({DTV_ROLLOFF, ROLLOFF_35});
    }
    properties.push_back({DTV_TUNE, 0});
    return setProperties(properties);
}

bool Receiver::setProperties(const PropertyList &list)
{
    std::vector<dtv_property> properties(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        properties[i].cmd = list[i].first;
        properties[i].u.data = list[i].second;
    }
    dtv_properties set{static_cast<std::uint32_t>(properties.size()), properties.data()};
    const int rc = call(m_fd, FE_SET_PROPERTY, &set);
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
        // One of many settings: the driver's own attempt decides, and a
        // carrier is there anyway when the wrong setting is tried.
        plan.boundMs = m_family->setupS2Ms + m_family->quietMs;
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
        const bool someSignal = bits & kSignalOrCarrier;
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
    dtv_property properties[5] = {};
    const std::uint32_t commands[5] = {DTV_DELIVERY_SYSTEM, DTV_MODULATION, DTV_INNER_FEC,
                                       DTV_PILOT, DTV_ROLLOFF};
    for (int i = 0; i < 5; ++i)
        properties[i].cmd = commands[i];
    dtv_properties get{5, properties};
    if (const int rc = call(m_fd, FE_GET_PROPERTY, &get); rc < 0) {
        m_io.log(LogLevel::Debug,
                 std::string("reading back the settings failed: ") + std::strerror(-rc));
        return std::nullopt;
    }
    ReadBack back{properties[0].u.data, properties[1].u.data, properties[2].u.data,
                  properties[3].u.data, properties[4].u.data};
    const char *pilot = back.pilot == PILOT_ON ? "on" : back.pilot == PILOT_OFF ? "off" : "auto";
    const char *rolloff = back.rolloff == ROLLOFF_20   ? "0.20"
                          : back.rolloff == ROLLOFF_25 ? "0.25"
                          : back.rolloff == ROLLOFF_35 ? "0.35"
                                                       : "auto";
    m_io.log(LogLevel::Debug, std::string("read back: ") + systemName(back.deliverySystem) + " " +
                                  modulationName(back.modulation) + " " + fecName(back.innerFec) +
                                  ", pilot " + pilot + ", roll-off " + rolloff);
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
    } else {
        setVoltage(voltage);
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

void Receiver::drainEvents()
{
    // Old events would otherwise sit in the frontend's queue; bounded in case
    // a driver keeps reporting.
    for (int i = 0; i < 64; ++i) {
        dvb_frontend_event event{};
        const int rc = call(m_fd, FE_GET_EVENT, &event);
        if (rc < 0 && rc != -EOVERFLOW)
            break;
    }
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

int Receiver::call(int fd, unsigned long request, void *argument)
{
    if (m_lostSeen)
        return -ENODEV;
    const int rc = m_io.ioctl(fd, request, argument);
    if (rc == -ENODEV)
        markLost();
    return rc;
}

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
        if (!quality && (!family.snrNeedsLock || locked)) {
            if (const auto value = legacy(FE_READ_SNR)) {
                if (const auto milliDb = legacySnrMilliDb(family.snr, *value, tuned.deliverySystem))
                    quality = qualityFromMilliDb(*milliDb);
                else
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
        break;
    case LevelScale::Stv090xDbm:
    case LevelScale::Stv0900Dbm:
    case LevelScale::Stb0899Dbm:
        strengthRead = true;
        if (const auto value = legacy(FE_READ_SIGNAL_STRENGTH)) {
            if (const auto milliDbm =
                    legacyLevelMilliDbm(family.level, *value, tuned.deliverySystem))
                level = levelFromMilliDbm(*milliDbm);
            else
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

void Receiver::query(int &quality, int &level) const
{
    std::lock_guard lock(m_mutex);
    if (!m_tuned.valid || m_lost || m_tuning) {
        quality = 0;
        level = 0;
        return;
    }
    quality = m_figures.quality;
    level = m_figures.level;
}

void Receiver::refresh()
{
    Tuned tuned;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!m_tuned.valid || m_tuning || m_lost)
            return;
        tuned = m_tuned;
        generation = m_generation;
    }
    const Figures figures = readFigures(tuned, std::nullopt, true);
    bool lost = false;
    {
        std::lock_guard lock(m_mutex);
        if (generation != m_generation)
            return; // a newer tune; these figures belong to the previous one
        if (figures.lost) {
            lost = !m_lost;
            m_lost = true;
            m_figures = {};
            m_trouble = Trouble::Unplugged;
            m_troublePath.clear();
        } else {
            m_figures = figures;
        }
    }
    if (lost)
        m_io.log(LogLevel::Info,
                 "the receiver was unplugged; it is looked for again at the next tune");
}

void Receiver::markLost()
{
    if (m_lostSeen)
        return;
    m_lostSeen = true;
    {
        std::lock_guard lock(m_mutex);
        m_lost = true;
        m_figures = {};
    }
    setTrouble(Trouble::Unplugged, "");
    m_io.log(LogLevel::Info,
             m_path + ": the receiver was unplugged; it is looked for again at the next tune");
}

void Receiver::setTrouble(Trouble trouble, const std::string &path)
{
    std::lock_guard lock(m_mutex);
    m_trouble = trouble;
    m_troublePath = path;
}

Trouble Receiver::trouble() const
{
    std::lock_guard lock(m_mutex);
    return m_trouble;
}

std::string Receiver::statusText() const
{
    std::lock_guard lock(m_mutex);
    const std::string where = m_troublePath.empty() ? "" : " (" + m_troublePath + ")";
    switch (m_trouble) {
    case Trouble::None:
        return {};
    case Trouble::NotFound:
        return "Спутниковый приёмник не найден.";
    case Trouble::NoPermission:
        return "Нет доступа к приёмнику" + where +
               ". Добавьте пользователя в группу video и войдите в систему заново.";
    case Trouble::Busy:
        return "Приёмник" + where + " занят другой программой.";
    case Trouble::Unplugged:
        return "Приёмник отключён.";
    }
    return {};
}

void Receiver::startThread()
{
    if (!m_options.background || m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopThread = false;
    }
    m_thread = std::thread([this] { threadLoop(); });
}

void Receiver::stopThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopThread = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void Receiver::threadLoop()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_mutex);
    std::uint64_t seen = m_generation;
    Clock::time_point due = Clock::now();
    while (!m_stopThread) {
        if (!m_tuned.valid || m_tuning || m_lost) {
            m_wake.wait(lock);
            continue;
        }
        if (m_generation != seen) {
            // Let a new tune settle first: the next tune of a search comes
            // sooner than that, and a slow read would only delay it.
            seen = m_generation;
            due = Clock::now() + std::chrono::milliseconds(m_options.settleMs);
        }
        if (Clock::now() < due) {
            m_wake.wait_until(lock, due);
            continue;
        }
        lock.unlock();
        refresh();
        lock.lock();
        due = Clock::now() + std::chrono::milliseconds(m_options.refreshMs);
    }
}

} // namespace linuxdvb
