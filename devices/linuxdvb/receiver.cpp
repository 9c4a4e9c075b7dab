// Finding and opening the frontend, losing it, the status text, and the
// thread that keeps the figures fresh.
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

// Which trouble to tell when no frontend opens: the most specific one seen.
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
{
    m_cache.setPath(options.settingsCachePath);
}

Receiver::~Receiver()
{
    closeFrontend();
}

bool Receiver::init(const char *choice)
{
    freeFrontend();
    m_released = false;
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
        else if (p.error == EBUSY) // adapters whose frontends share one tuner
            note(Trouble::Busy, path);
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
                                 " kHz; " + m_family->name + " driver, " + m_family->kernelFile +
                                 ")");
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
    freeFrontend();
    m_released = true;
}

bool Receiver::resume()
{
    if (!m_released)
        return isOpen();
    // A window that released the receiver does not initialise it again.
    m_released = false;
    m_lastDiscoveryMs = m_io.monotonicMs();
    return discoverAndOpen(m_choice.c_str());
}

void Receiver::freeFrontend()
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
    resume();
    const bool valid = port >= 1 && port <= 4;
    m_port = valid ? port : 0;
    return valid && isOpen();
}

bool Receiver::setFecCode(unsigned code)
{
    resume();
    if (!isKnownCode(code)) {
        m_io.log(LogLevel::Debug, "unknown FEC code " + std::to_string(code) + ", using FEC auto");
        m_fecCode = 0;
        return false;
    }
    m_fecCode = code;
    return isOpen();
}

// Driver calls of the calling thread: one that finds the device gone marks
// the receiver lost, and none goes out after that.
int Receiver::call(int fd, unsigned long request, void *argument)
{
    if (m_lostSeen)
        return -ENODEV;
    const int rc = m_io.ioctl(fd, request, argument);
    if (rc == -ENODEV)
        markLost();
    return rc;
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

Receiver::RealFigures Receiver::queryReal() const
{
    std::lock_guard lock(m_mutex);
    RealFigures out;
    if (!m_tuned.valid || m_lost || m_tuning)
        return out;
    out.tuned = true;
    out.status = m_figures.status;
    out.cnDeciDb = m_figures.cnDeciDb;
    out.levelDeciDbm = m_figures.levelDeciDbm;
    out.foundFrequencyKHz = m_tuned.foundFrequencyKHz;
    out.foundSymbolRateBd = m_tuned.foundSymbolRateBd;
    return out;
}

std::optional<int> Receiver::foundFrequencyMHz() const
{
    std::lock_guard lock(m_mutex);
    if (!m_tuned.valid || m_lost || !m_tuned.foundFrequencyKHz)
        return std::nullopt;
    return (*m_tuned.foundFrequencyKHz + 500) / 1000;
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
    std::optional<std::size_t> retune;
    PropertyList properties;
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
            retune = lockWatch(figures);
            if (retune)
                properties = m_tuned.retunes[*retune];
        }
    }
    if (lost)
        m_io.log(LogLevel::Info,
                 "the receiver was unplugged; it is looked for again at the next tune");
    if (retune)
        relock(generation, properties);
}

// Whether the current tune, without a lock, should go to the driver again,
// and which of its retunes: a lock that was had and is gone gets the
// family's lock wait first (the hardware may find it again by itself); a
// tune that never locked (the dish is still on its way) gets the family's
// retune period from the tune. After that at most every relockEveryMs, which
// is no shorter than the driver's own acquisition or zigzag cycle that a
// retune restarts, and at once when the level climbs from its lowest since
// then (the dish reached the satellite, or the carrier is back). Called with
// m_mutex held.
std::optional<std::size_t> Receiver::lockWatch(const Figures &figures)
{
    if (figures.status & FE_HAS_LOCK) {
        // A retune found it: from now on that setting is the one to repeat.
        if (!m_tuned.hadLock && m_lastRetune && *m_lastRetune < m_tuned.retunes.size()) {
            const std::size_t i = *m_lastRetune;
            const PropertyList &locked = m_tuned.retunes[i];
            const bool pilotLeftOpen =
                m_tuned.family->pilotPasses &&
                std::find(locked.begin(), locked.end(),
                          std::pair<std::uint32_t, std::uint32_t>(DTV_PILOT, PILOT_AUTO)) !=
                    locked.end();
            // Where the driver chose the pilot, which pass locked is not
            // known: each pilot named, as they follow it in the list.
            if (pilotLeftOpen && i + 2 < m_tuned.retunes.size())
                m_tuned.retunes = {m_tuned.retunes[i + 1], m_tuned.retunes[i + 2]};
            else
                m_tuned.retunes = {locked};
        }
        m_tuned.hadLock = true;
        m_lockLostAt.reset();
        m_lastRelockAt.reset();
        m_lastRetune.reset();
        m_climbRetuned = false;
        m_levelWhileLost.reset();
        m_levelWhileLocked = figures.level;
        return std::nullopt;
    }
    if (m_tuned.relockEveryMs == 0 || m_tuned.retunes.empty())
        return std::nullopt;
    const std::int64_t now = m_io.monotonicMs();
    if (!m_lockLostAt)
        m_lockLostAt = m_tuned.hadLock ? now : m_tuned.tunedAtMs;
    const bool levelBack = m_levelWhileLost && figures.level >= *m_levelWhileLost + kLevelBack;
    const bool atLowest = m_levelWhileLost && figures.level <= *m_levelWhileLost;
    m_levelWhileLost = std::min(m_levelWhileLost.value_or(figures.level), figures.level);
    const std::int64_t since = now - m_lastRelockAt.value_or(*m_lockLostAt);
    int wait = m_lastRelockAt || !m_tuned.hadLock ? m_tuned.relockEveryMs : m_tuned.acquisitionMs;
    // Nothing has come (or the level fell with the lock: the dish moved
    // away): a retune would only hold the frontend through the driver's loop
    // while the level that shows a carrier's return goes unread.
    const bool levelFell = m_levelWhileLocked && figures.level + kLevelBack <= *m_levelWhileLocked;
    if (atLowest && (m_lastRelockAt || !m_tuned.hadLock || levelFell))
        wait = std::max(wait, m_tuned.family->quietRetuneMs);
    // The ts2020/ts2022 gain is sampled every 2 s and may show a carrier
    // late, after a retune already started acquiring it: a climb does not
    // restart an acquisition younger than the lock wait (at most a second).
    const int climbGapMs = m_tuned.family->level == LevelScale::TunerGain
                               ? std::min(m_tuned.acquisitionMs, kRelockMinMs)
                               : kLostRefreshMs;
    // Where the level follows the search's position, a climb after a climb's
    // retune is the search nearing a carrier off its frequency, not a return.
    const bool climbCounts =
        levelBack && since >= climbGapMs && !(m_tuned.family->levelFollowsZigzag && m_climbRetuned);
    if (since < wait && !climbCounts)
        return std::nullopt;
    m_climbRetuned = since < wait;
    m_lastRelockAt = now;
    // A signal that just came is given the first retune, the likeliest: the
    // setting that locked, or the one the tune tried first; from here on a
    // climb is counted from this level. A periodic retune keeps the lowest
    // level, so that a signal coming right after it still shows as a climb.
    if (levelBack) {
        m_tuned.nextRetune = 0;
        m_levelWhileLost = figures.level;
    }
    const std::size_t which = m_tuned.nextRetune++ % m_tuned.retunes.size();
    m_lastRetune = which;
    return which;
}

void Receiver::relock(std::uint64_t generation, const PropertyList &properties)
{
    std::lock_guard device(m_deviceMutex);
    int fd = -1;
    {
        std::lock_guard lock(m_mutex);
        if (generation != m_generation || m_tuning || m_lost)
            return;
        fd = m_tuned.fd;
    }
    const int rc = sendProperties(fd, properties);
    m_io.log(LogLevel::Debug, std::string("no lock; tuned again") +
                                  (rc < 0 ? std::string(": ") + std::strerror(-rc) : ""));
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
        // Closer readings while there is no lock, so that the dish reaching
        // the satellite or a carrier's return shows soon.
        const bool lockGone = m_tuned.relockEveryMs > 0 && !(m_figures.status & FE_HAS_LOCK);
        due = Clock::now() +
              std::chrono::milliseconds(lockGone ? std::min(m_options.refreshMs, kLostRefreshMs)
                                                 : m_options.refreshMs);
    }
}

} // namespace linuxdvb
