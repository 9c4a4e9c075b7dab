#include "devices/linuxdvb/fake/fake_kernel.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

namespace linuxdvb::fake {
namespace {

// The kernel's own ENOTSUPP, what userspace gets for a missing driver call.
constexpr int kEnotsupp = 524;
constexpr std::uint32_t kSatMinKHz = 950'000, kSatMaxKHz = 2'150'000;
constexpr unsigned kAllBits =
    FE_HAS_SIGNAL | FE_HAS_CARRIER | FE_HAS_VITERBI | FE_HAS_SYNC | FE_HAS_LOCK;
constexpr int kNoiseFloorMilliDbm = -90'000;

bool twoSystems(Personality p)
{
    return p != Personality::Stv0299;
}

// The demodulator finds the modulation and rate by itself: whatever is
// asked, what is there locks (ds3000_set_frontend and m88ds3103_set_frontend
// program the delivery system only; the ST searches detect the MODCOD).
bool ignoresModcod(Personality p)
{
    return p != Personality::Cx24116 && p != Personality::Stv0299;
}

// Normal-search timeouts of stv090x_get_lock_tmg (demod + FEC).
int stSearchMs(std::uint32_t symbolRate, bool blind)
{
    const std::uint32_t ks = symbolRate / 1000;
    if (blind)
        return ks <= 1500 ? 1900 : ks <= 5000 ? 1300 : 800;
    return ks <= 1000    ? 6200
           : ks <= 2000  ? 3600
           : ks <= 5000  ? 1550
           : ks <= 10000 ? 950
           : ks <= 20000 ? 530
                         : 400;
}

std::string systemText(std::uint32_t s)
{
    return s == SYS_DVBS2 ? "DVB-S2" : s == SYS_DVBS ? "DVB-S" : "system " + std::to_string(s);
}

std::string fecText(std::uint32_t f)
{
    static const char *names[] = {"none", "1/2", "2/3",  "3/4", "4/5",  "5/6", "6/7",
                                  "7/8",  "8/9", "auto", "3/5", "9/10", "2/5"};
    return f < std::size(names) ? names[f] : std::to_string(f);
}

std::string modulationText(std::uint32_t m)
{
    return m == QPSK ? "QPSK" : m == PSK_8 ? "8PSK" : "modulation " + std::to_string(m);
}

// cx24116_read_snr_pct: 0xa0 (16.0 dB) and up read 0xffff.
std::uint16_t cx24116Snr(int cnrMilliDb)
{
    static const std::uint32_t tab[] = {0x00000, 0x0199A, 0x03333, 0x04ccD, 0x06667, 0x08000,
                                        0x0999A, 0x0b333, 0x0cccD, 0x0e667, 0x10000, 0x1199A,
                                        0x13333, 0x14ccD, 0x16667, 0x18000};
    const int reading = std::clamp(cnrMilliDb / 100, 0, 255);
    if (reading >= 0xa0)
        return 0xFFFF;
    return static_cast<std::uint16_t>(tab[(reading & 0xf0) >> 4] + (tab[reading & 0x0f] >> 4));
}

// ts2020_read_tuner_gain, as a function of the level: a weaker signal is
// amplified more and reads more negative.
std::int64_t tunerGain(Personality p, int levelMilliDbm)
{
    const std::int64_t gain = levelMilliDbm + 20'000;
    return p == Personality::Ds3000 ? std::clamp<std::int64_t>(gain, -116'850, -19'600)
                                    : std::clamp<std::int64_t>(gain, -158'950, -47'320);
}

std::uint16_t ts2020Percent(std::int64_t gain)
{
    unsigned strength;
    if (gain < -85000)
        strength = 0;
    else if (gain < -65000)
        strength = static_cast<unsigned>((85000 + gain) * 3 / 1000);
    else if (gain < -45000)
        strength = static_cast<unsigned>(60 + (65000 + gain) * 3 / 2000);
    else
        strength = static_cast<unsigned>(90 + (45000 + gain) / 5000);
    return static_cast<std::uint16_t>(strength * 65535 / 100);
}

std::uint16_t clamp16(std::int64_t v)
{
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535));
}

} // namespace

struct Kernel::Frontend
{
    Personality personality;
    PlugOptions options;
    std::string path;
    bool present = true;
    int writers = 0;
    bool everOpened = false;
    std::int64_t busyUntil = 0; // the frontend thread holds the frontend

    // The property cache (dtv_frontend_properties).
    std::uint32_t system = SYS_DVBS;
    std::uint32_t frequency = 0, symbolRate = 0, fec = FEC_AUTO, modulation = QPSK;
    std::uint32_t pilot = PILOT_AUTO, rolloff = ROLLOFF_35;

    // The hardware's current tune.
    bool tuned = false;
    std::int64_t tuneAt = 0;
    std::optional<Carrier> carrier; // the one in reach of the tune
    std::optional<std::int64_t> lockAt;
    std::uint32_t tunedSystem = SYS_DVBS;
    bool searchFails = false; // a repeating search that never locks
    int searchMs = 0;
    int pendingEvents = 0;

    std::int64_t gainSampleAt = 0;
    std::int64_t gain = -90'000;

    std::vector<std::uint32_t> systems() const
    {
        std::vector<std::uint32_t> list;
        if (options.cableFirst)
            list.push_back(SYS_DVBC_ANNEX_A);
        list.push_back(SYS_DVBS);
        if (twoSystems(personality)) {
            list.push_back(SYS_DVBS2);
            if (personality == Personality::Stv0900 || personality == Personality::Stv090x ||
                personality == Personality::Stb0899)
                list.push_back(SYS_DSS);
        }
        return list;
    }

    std::uint32_t symbolRateMin() const
    {
        return personality == Personality::Stb0899 ? 5'000'000 : 1'000'000;
    }

    bool locked(std::int64_t now) const { return tuned && lockAt && now >= *lockAt; }

    int levelAt(std::int64_t) const
    {
        return tuned && carrier ? carrier->levelMilliDbm : kNoiseFloorMilliDbm;
    }

    // ts2020_stat_work runs at init and every 2 s after it.
    void sampleGain(std::int64_t now)
    {
        while (now >= gainSampleAt + 2000) {
            gainSampleAt += 2000;
            gain = tunerGain(personality, levelAt(gainSampleAt));
        }
    }

    unsigned status(std::int64_t now) const
    {
        if (!tuned)
            return 0;
        if (locked(now)) {
            switch (personality) {
            case Personality::Stv0900:
                return FE_HAS_CARRIER | FE_HAS_VITERBI | FE_HAS_SYNC | FE_HAS_LOCK;
            case Personality::Stb0899:
                return tunedSystem == SYS_DVBS2
                           ? FE_HAS_CARRIER | FE_HAS_VITERBI | FE_HAS_SYNC | FE_HAS_LOCK
                           : kAllBits;
            default:
                return kAllBits;
            }
        }
        // Drivers that report the carrier before the lock.
        const bool early = personality == Personality::Cx24116 ||
                           personality == Personality::Stv090x ||
                           personality == Personality::Stv0299;
        return early && carrier ? FE_HAS_SIGNAL | FE_HAS_CARRIER : 0;
    }
};

const std::vector<Personality> &allPersonalities()
{
    static const std::vector<Personality> all = {
        Personality::Cx24116, Personality::Ds3000,  Personality::M88ds3103, Personality::Stv0900,
        Personality::Stv090x, Personality::Stb0899, Personality::Stv0299};
    return all;
}

const char *personalityName(Personality p)
{
    switch (p) {
    case Personality::Cx24116:
        return "cx24116";
    case Personality::Ds3000:
        return "ds3000+ts2020";
    case Personality::M88ds3103:
        return "m88ds3103+ts2022";
    case Personality::Stv0900:
        return "stv0900";
    case Personality::Stv090x:
        return "stv090x";
    case Personality::Stb0899:
        return "stb0899";
    case Personality::Stv0299:
        return "stv0299";
    }
    return "?";
}

bool hasDvbS2(Personality p)
{
    return twoSystems(p);
}

const char *frontendName(Personality p)
{
    switch (p) {
    case Personality::Cx24116:
        return "Conexant CX24116/CX24118";
    case Personality::Ds3000:
        return "Montage Technology DS3000";
    case Personality::M88ds3103:
        return "Montage Technology M88DS3103";
    case Personality::Stv0900:
        return "STV0900 frontend";
    case Personality::Stv090x:
        return "STV090x Multistandard";
    case Personality::Stb0899:
        return "STB0899 Multistandard";
    case Personality::Stv0299:
        return "ST STV0299 DVB-S";
    }
    return "?";
}

Kernel::Kernel() = default;
Kernel::~Kernel() = default;

void Kernel::plug(int adapter, int frontend, Personality personality, const PlugOptions &options)
{
    std::lock_guard lock(m_mutex);
    auto fe = std::make_shared<Frontend>();
    fe->personality = personality;
    fe->options = options;
    fe->path =
        "/dev/dvb/adapter" + std::to_string(adapter) + "/frontend" + std::to_string(frontend);
    fe->system = fe->systems().front();
    m_nodes[fe->path] = fe;
}

void Kernel::unplug(int adapter, int frontend)
{
    std::lock_guard lock(m_mutex);
    const std::string path =
        "/dev/dvb/adapter" + std::to_string(adapter) + "/frontend" + std::to_string(frontend);
    auto it = m_nodes.find(path);
    if (it == m_nodes.end())
        return;
    it->second->present = false;
    m_nodes.erase(it);
    m_journal.push_back("unplug " + path);
}

void Kernel::setSky(std::vector<Carrier> carriers)
{
    std::lock_guard lock(m_mutex);
    m_sky = std::move(carriers);
}

void Kernel::setStatisticsHook(std::function<void()> hook)
{
    std::lock_guard lock(m_mutex);
    m_statisticsHook = std::move(hook);
}

std::optional<std::int64_t> Kernel::lockReportedAt(int adapter, int frontend) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_nodes.find("/dev/dvb/adapter" + std::to_string(adapter) + "/frontend" +
                           std::to_string(frontend));
    if (it == m_nodes.end() || !it->second->tuned)
        return std::nullopt;
    return it->second->lockAt;
}

std::int64_t Kernel::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

void Kernel::advance(int ms)
{
    std::lock_guard lock(m_mutex);
    m_now += ms;
}

std::vector<std::string> Kernel::journal() const
{
    std::lock_guard lock(m_mutex);
    return m_journal;
}

void Kernel::clearJournal()
{
    std::lock_guard lock(m_mutex);
    m_journal.clear();
}

int Kernel::statisticsReads() const
{
    std::lock_guard lock(m_mutex);
    return m_statisticsReads;
}

int Kernel::statusReads() const
{
    std::lock_guard lock(m_mutex);
    return m_statusReads;
}

std::vector<std::string> Kernel::logs() const
{
    std::lock_guard lock(m_mutex);
    return m_logs;
}

void Kernel::note(const std::string &line)
{
    m_journal.push_back(line);
}

int Kernel::openDevice(const std::string &path, int flags)
{
    std::lock_guard lock(m_mutex);
    const bool readOnly = (flags & O_ACCMODE) == O_RDONLY;
    auto it = m_nodes.find(path);
    if (it == m_nodes.end())
        return -ENOENT;
    Frontend &fe = *it->second;
    const char *mode = readOnly ? "ro" : "rw";
    if (fe.options.openError && (!readOnly || fe.options.readOnlyOpenFails)) {
        note(std::string("open ") + mode + " " + path + " failed");
        return -fe.options.openError;
    }
    // One writer at a time (dvb_generic_open).
    if (!readOnly && fe.writers > 0) {
        note(std::string("open ") + mode + " " + path + " failed");
        return -EBUSY;
    }
    note(std::string("open ") + mode + " " + path);
    if (!readOnly) {
        ++fe.writers;
        // The frontend thread starts and initialises the hardware; the
        // first calls wait for it (firmware for some).
        int initMs = 50;
        switch (fe.personality) {
        case Personality::Cx24116:
            initMs = 300;
            break;
        case Personality::Ds3000:
            initMs = 800; // ds3000_initfe loads the firmware every time
            break;
        case Personality::M88ds3103:
            initMs = fe.everOpened ? 50 : 1500;
            break;
        default:
            break;
        }
        fe.everOpened = true;
        fe.tuned = false;
        fe.busyUntil = m_now + initMs;
        fe.gainSampleAt = m_now;
        fe.gain = tunerGain(fe.personality, fe.levelAt(m_now));
    }
    const int fd = m_nextFd++;
    m_open[fd] = {it->second, readOnly};
    return fd;
}

void Kernel::closeDevice(int fd)
{
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(fd);
    if (it == m_open.end())
        return;
    if (!it->second.readOnly)
        --it->second.frontend->writers;
    note("close " + it->second.frontend->path);
    m_open.erase(it);
}

void Kernel::sleepMs(int ms)
{
    if (ms <= 0)
        return;
    std::lock_guard lock(m_mutex);
    m_now += ms;
}

std::int64_t Kernel::monotonicMs()
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

std::vector<std::string> Kernel::listDirectory(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    for (const auto &[nodePath, fe] : m_nodes) {
        if (nodePath.rfind(path + "/", 0) != 0)
            continue;
        std::string rest = nodePath.substr(path.size() + 1);
        rest = rest.substr(0, rest.find('/'));
        if (std::find(names.begin(), names.end(), rest) == names.end())
            names.push_back(rest);
    }
    return names;
}

void Kernel::log(LogLevel, const std::string &text)
{
    std::lock_guard lock(m_mutex);
    m_logs.push_back(text);
}

int Kernel::ioctl(int fd, unsigned long request, void *argument)
{
    // A statistics read may be made to block for real, outside the lock.
    bool statistics = request == FE_READ_SNR || request == FE_READ_SIGNAL_STRENGTH;
    if (request == FE_GET_PROPERTY) {
        const auto *props = static_cast<const dtv_properties *>(argument);
        for (std::uint32_t i = 0; i < props->num; ++i)
            statistics = statistics || props->props[i].cmd == DTV_STAT_CNR ||
                         props->props[i].cmd == DTV_STAT_SIGNAL_STRENGTH;
    }
    std::function<void()> hook;
    {
        std::lock_guard lock(m_mutex);
        hook = statistics ? m_statisticsHook : nullptr;
    }
    if (hook)
        hook();
    std::lock_guard lock(m_mutex);
    auto it = m_open.find(fd);
    if (it == m_open.end())
        return -EBADF;
    return ioctlLocked(it->second, request, argument);
}

int Kernel::ioctlLocked(Open &open, unsigned long request, void *argument)
{
    Frontend &fe = *open.frontend;
    const auto value = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(argument));
    if (!fe.present)
        return -ENODEV;
    // Read-only descriptors get the _IOR calls only, FE_GET_EVENT excepted.
    if (open.readOnly && (_IOC_DIR(request) != _IOC_READ || request == FE_GET_EVENT))
        return -EPERM;

    // A call waits while the frontend thread holds the frontend: during its
    // initialisation and inside a driver's own tuning loop or search.
    auto waitForThread = [&] {
        if (!fe.tuned || m_now >= fe.busyUntil) {
            if (!fe.tuned)
                m_now = std::max(m_now, fe.busyUntil);
            return;
        }
        if (m_now == fe.tuneAt)
            return; // FESTATE_RETUNE: the thread has not taken the tune yet
        if (!fe.searchFails) {
            m_now = fe.busyUntil;
            return;
        }
        // A failed search is repeated 500 ms after it ended.
        const std::int64_t period = fe.searchMs + 500;
        const std::int64_t offset = (m_now - fe.tuneAt) % period;
        if (offset < fe.searchMs)
            m_now += fe.searchMs - offset;
    };
    // One statistics read over I2C: a couple of registers, except where the
    // driver does more (slow USB bridges: PlugOptions::statisticsMs).
    auto statisticsMs = [&](unsigned long what) {
        if (fe.options.statisticsMs >= 0)
            return fe.options.statisticsMs;
        const bool st =
            fe.personality == Personality::Stv090x || fe.personality == Personality::Stv0900;
        if (what == FE_READ_SNR && st)
            return 25; // msleep(5) and 16 averaged reads, 1 ms apart
        if (what == FE_READ_SIGNAL_STRENGTH && fe.personality == Personality::Cx24116)
            return 12; // a firmware command (CMD_GETAGC), polled every 10 ms
        return 2;
    };
    switch (request) {
    case FE_GET_INFO: {
        waitForThread();
        auto *info = static_cast<dvb_frontend_info *>(argument);
        *info = {};
        std::snprintf(info->name, sizeof info->name, "%s", frontendName(fe.personality));
        const bool satellite = fe.system == SYS_DVBS || fe.system == SYS_DVBS2;
        info->type = satellite ? FE_QPSK : FE_QAM;
        // dvb_frontend_get_frequency_limits: kHz only for a satellite system.
        info->frequency_min = satellite ? kSatMinKHz : (fe.options.cableFirst ? 47'000'000u : 0u);
        info->frequency_max = satellite ? kSatMaxKHz : 2'150'000'000u;
        info->symbol_rate_min = fe.symbolRateMin();
        info->symbol_rate_max = 45'000'000;
        std::uint32_t caps = FE_CAN_QPSK | FE_CAN_FEC_AUTO | FE_CAN_INVERSION_AUTO;
        if (twoSystems(fe.personality))
            caps |= FE_CAN_2G_MODULATION;
        info->caps = static_cast<fe_caps>(caps);
        m_now += 1;
        return 0;
    }
    case FE_GET_PROPERTY: {
        waitForThread();
        bool statistics = false;
        auto &props = *static_cast<dtv_properties *>(argument);
        for (std::uint32_t i = 0; i < props.num; ++i) {
            dtv_property &p = props.props[i];
            const bool locked = fe.locked(m_now);
            // get_frontend: only some drivers read the hardware back.
            const bool reads = locked && fe.carrier &&
                               (fe.personality == Personality::M88ds3103 ||
                                fe.personality == Personality::Stv0299);
            switch (p.cmd) {
            case DTV_ENUM_DELSYS: {
                const auto list = fe.systems();
                p.u.buffer.len = static_cast<std::uint32_t>(list.size());
                for (std::size_t k = 0; k < list.size(); ++k)
                    p.u.buffer.data[k] = static_cast<std::uint8_t>(list[k]);
                break;
            }
            case DTV_DELIVERY_SYSTEM:
                p.u.data = fe.system;
                break;
            case DTV_MODULATION:
                p.u.data = reads && fe.personality == Personality::M88ds3103
                               ? (fe.tunedSystem == SYS_DVBS ? std::uint32_t(QPSK)
                                                             : fe.carrier->modulation)
                               : fe.modulation;
                break;
            case DTV_INNER_FEC:
                p.u.data = reads ? fe.carrier->fec : fe.fec;
                break;
            case DTV_PILOT:
                p.u.data =
                    reads && fe.personality == Personality::M88ds3103 && fe.tunedSystem == SYS_DVBS2
                        ? fe.carrier->pilot
                        : fe.pilot;
                break;
            case DTV_ROLLOFF:
                p.u.data =
                    reads && fe.personality == Personality::M88ds3103 && fe.tunedSystem == SYS_DVBS2
                        ? fe.carrier->rolloff
                        : fe.rolloff;
                break;
            case DTV_STAT_CNR:
            case DTV_STAT_SIGNAL_STRENGTH: {
                statistics = true;
                const bool cnr = p.cmd == DTV_STAT_CNR;
                p.u.st = {};
                if (fe.personality == Personality::M88ds3103 && cnr) {
                    // m88ds3103_read_status fills it, with VITERBI only; one
                    // register limits DVB-S to 15 dB.
                    p.u.st.len = 1;
                    if (locked && fe.carrier) {
                        p.u.st.stat[0].scale = FE_SCALE_DECIBEL;
                        p.u.st.stat[0].svalue = fe.tunedSystem == SYS_DVBS
                                                    ? std::min(fe.carrier->cnrMilliDb, 15'000)
                                                    : fe.carrier->cnrMilliDb;
                    } else {
                        p.u.st.stat[0].scale = FE_SCALE_NOT_AVAILABLE;
                    }
                } else if (!cnr && (fe.personality == Personality::Ds3000 ||
                                    fe.personality == Personality::M88ds3103)) {
                    // ts2020_stat_work: the tuner gain, not dBm, every 2 s.
                    fe.sampleGain(m_now);
                    p.u.st.len = 1;
                    p.u.st.stat[0].scale = FE_SCALE_DECIBEL;
                    p.u.st.stat[0].svalue = fe.gain;
                }
                break;
            }
            default:
                return -EINVAL;
            }
        }
        m_now += statistics ? statisticsMs(FE_GET_PROPERTY) : 1;
        if (statistics)
            ++m_statisticsReads;
        return 0;
    }
    case FE_SET_PROPERTY: {
        waitForThread();
        const auto &props = *static_cast<const dtv_properties *>(argument);
        m_now += 1;
        for (std::uint32_t i = 0; i < props.num; ++i) {
            const dtv_property &p = props.props[i];
            const std::uint32_t v = p.u.data;
            switch (p.cmd) {
            case DTV_CLEAR:
                fe.fec = FEC_AUTO;
                fe.pilot = PILOT_AUTO;
                fe.rolloff = ROLLOFF_AUTO;
                if (fe.system == SYS_DVBS || fe.system == SYS_DVBS2) {
                    fe.modulation = QPSK;
                    fe.rolloff = ROLLOFF_35;
                }
                break;
            case DTV_DELIVERY_SYSTEM: {
                const auto list = fe.systems();
                if (std::find(list.begin(), list.end(), v) == list.end())
                    return -EINVAL;
                fe.system = v;
                break;
            }
            case DTV_FREQUENCY:
                fe.frequency = v;
                break;
            case DTV_SYMBOL_RATE:
                fe.symbolRate = v;
                break;
            case DTV_INNER_FEC:
                fe.fec = v;
                break;
            case DTV_MODULATION:
                fe.modulation = v;
                break;
            case DTV_PILOT:
                fe.pilot = v;
                break;
            case DTV_ROLLOFF:
                fe.rolloff = v;
                break;
            case DTV_INVERSION:
                break;
            case DTV_TUNE: {
                // dvb_frontend_check_parameters.
                if (fe.frequency < kSatMinKHz || fe.frequency > kSatMaxKHz ||
                    fe.symbolRate < fe.symbolRateMin() || fe.symbolRate > 45'000'000)
                    return -EINVAL;
                char line[160];
                std::snprintf(line, sizeof line, "tune %s %s %s %u %u pilot %s rolloff %s",
                              systemText(fe.system).c_str(), modulationText(fe.modulation).c_str(),
                              fecText(fe.fec).c_str(), fe.frequency, fe.symbolRate,
                              fe.pilot == PILOT_AUTO ? "auto"
                              : fe.pilot == PILOT_ON ? "on"
                                                     : "off",
                              fe.rolloff == ROLLOFF_35     ? "35"
                              : fe.rolloff == ROLLOFF_AUTO ? "auto"
                                                           : "other");
                note(line);
                fe.pendingEvents = 1;
                // cx24116_set_frontend refuses inside the frontend thread, so
                // the call succeeds and the hardware keeps its last tune.
                if (fe.personality == Personality::Cx24116) {
                    const char *refusal = nullptr;
                    if (fe.system == SYS_DVBS &&
                        (fe.modulation != QPSK || fe.rolloff != ROLLOFF_35))
                        refusal = "DVB-S needs QPSK and roll-off 0.35";
                    else if (fe.system == SYS_DVBS2 && (fe.fec == FEC_AUTO || fe.fec == FEC_NONE))
                        refusal = "no FEC auto for DVB-S2";
                    else if (fe.system == SYS_DVBS2 && fe.rolloff == ROLLOFF_AUTO)
                        refusal = "no roll-off auto";
                    if (refusal) {
                        note(std::string("refused: ") + refusal);
                        fe.busyUntil = m_now + 2;
                        break;
                    }
                }
                startTune(fe);
                break;
            }
            default:
                return -EINVAL;
            }
        }
        return 0;
    }
    case FE_READ_STATUS: {
        waitForThread();
        ++m_statusReads;
        m_now += 1;
        *static_cast<fe_status_t *>(argument) =
            static_cast<fe_status_t>(m_now - 1 == fe.tuneAt ? 0u : fe.status(m_now));
        return 0;
    }
    case FE_READ_SNR:
    case FE_READ_SIGNAL_STRENGTH: {
        if (fe.writers == 0)
            return -EAGAIN; // no frontend thread
        waitForThread();
        ++m_statisticsReads;
        const bool snr = request == FE_READ_SNR;
        const bool locked = fe.locked(m_now);
        const int cnr = fe.carrier ? fe.carrier->cnrMilliDb : 0;
        const int level = fe.levelAt(m_now);
        const bool s2 = fe.tunedSystem == SYS_DVBS2;
        auto *out = static_cast<std::uint16_t *>(argument);
        m_now += statisticsMs(request);
        switch (fe.personality) {
        case Personality::Cx24116:
            // Percentage SNR; the AGC reading inverted for the strength.
            *out = snr ? (fe.carrier && fe.tuned ? cx24116Snr(cnr) : 0)
                       : clamp16((static_cast<std::int64_t>(level) + 100'000) * 65535 / 80'000);
            return 0;
        case Personality::Ds3000:
            if (snr) {
                // Whole dB times 5240 (DVB-S, up to 13 dB, which wraps) or
                // times 3275 (DVB-S2, up to 19 dB).
                const int db = locked ? cnr / 1000 : 0;
                *out = s2 ? static_cast<std::uint16_t>(std::min(db, 19) * 3275)
                          : static_cast<std::uint16_t>(std::min(db, 13) * 5240);
            } else {
                fe.sampleGain(m_now);
                *out = ts2020Percent(fe.gain);
            }
            return 0;
        case Personality::M88ds3103:
            if (!snr)
                return -kEnotsupp;
            *out =
                locked ? static_cast<std::uint16_t>((s2 ? cnr : std::min(cnr, 15'000)) / 100) : 0;
            return 0;
        case Personality::Stv090x:
            if (snr) {
                // Only with a lock; otherwise the value is left as it was.
                if (locked)
                    *out = clamp16(static_cast<std::int64_t>(cnr / 100) * 0xFFFF / 500);
                else
                    *out = 0x4D2F;
            } else {
                *out = clamp16((std::clamp(level, -100'000, 0) / 1000 + 100) * 0xFFFF / 100);
            }
            return 0;
        case Personality::Stv0900:
            *out = snr ? (locked ? clamp16((static_cast<std::int64_t>(cnr / 100) + 30) * 384) : 0)
                       : clamp16((static_cast<std::int64_t>(level / 1000) + 100) * 936);
            return 0;
        case Personality::Stb0899:
            if (!locked)
                *out = 0;
            else if (snr)
                *out = static_cast<std::uint16_t>(std::min(cnr / 100, s2 ? 301 : 200));
            else
                *out = clamp16(level / 100 + (s2 ? 950 : 750));
            return 0;
        case Personality::Stv0299:
            *out = snr ? (fe.carrier && fe.tuned ? clamp16(static_cast<std::int64_t>(cnr) * 4) : 0)
                       : clamp16((static_cast<std::int64_t>(level) + 100'000) * 65535 / 70'000);
            return 0;
        }
        return -EINVAL;
    }
    case FE_GET_EVENT: {
        if (fe.pendingEvents == 0)
            return -EWOULDBLOCK;
        --fe.pendingEvents;
        *static_cast<dvb_frontend_event *>(argument) = {};
        return 0;
    }
    case FE_SET_TONE:
        waitForThread();
        note(value == SEC_TONE_ON ? "tone on" : "tone off");
        m_now += fe.personality == Personality::Cx24116 ? 30 : 1;
        return 0;
    case FE_SET_VOLTAGE:
        waitForThread();
        note(value == SEC_VOLTAGE_13   ? "voltage 13"
             : value == SEC_VOLTAGE_18 ? "voltage 18"
                                       : "voltage off");
        // cx24116_set_voltage waits 100 + 15 ms.
        m_now += fe.personality == Personality::Cx24116 ? 115 : 1;
        return 0;
    case FE_DISEQC_SEND_MASTER_CMD: {
        waitForThread();
        const auto *cmd = static_cast<const dvb_diseqc_master_cmd *>(argument);
        if (cmd->msg_len < 3 || cmd->msg_len > 6)
            return -EINVAL;
        char line[64];
        std::snprintf(line, sizeof line, "diseqc %02X %02X %02X %02X", cmd->msg[0], cmd->msg[1],
                      cmd->msg[2], cmd->msg[3]);
        note(line);
        // 13.5 ms a byte; cx24116 adds its own waits around the message.
        m_now += fe.personality == Personality::Cx24116 ? 100 + (cmd->msg_len << 4) + 60
                                                        : cmd->msg_len * 14;
        return 0;
    }
    case FE_DISEQC_SEND_BURST: {
        waitForThread();
        const char *burst = value == SEC_MINI_A ? "A" : "B";
        // cx24116 with toneburst=1 (the default) only caches it: its burst
        // goes out with the next message, derived from the port bits.
        if (fe.personality == Personality::Cx24116) {
            note(std::string("burst ") + burst + " cached");
            return 0;
        }
        note(std::string("burst ") + burst);
        m_now += 13;
        return 0;
    }
    default:
        return -kEnotsupp;
    }
}

void Kernel::startTune(Frontend &fe)
{
    const Personality p = fe.personality;
    fe.tuned = true;
    fe.tuneAt = m_now;
    fe.tunedSystem = fe.system;
    fe.carrier.reset();
    for (const Carrier &c : m_sky) {
        const std::int64_t df = std::llabs(static_cast<std::int64_t>(c.ifKHz) - fe.frequency);
        const std::int64_t dsr =
            std::llabs(static_cast<std::int64_t>(c.symbolRate) - fe.symbolRate);
        if (df <= 5000 && dsr <= fe.symbolRate / 50) {
            fe.carrier = c;
            break;
        }
    }
    const Carrier *c = fe.carrier ? &*fe.carrier : nullptr;
    bool lockable = false;
    if (c) {
        // stv090x searches both systems whatever is asked; stv0900 too,
        // unless DVB-S was asked (stv0900_search).
        const bool system = c->system == fe.system || p == Personality::Stv090x ||
                            (p == Personality::Stv0900 && fe.system == SYS_DVBS2);
        bool modcod = ignoresModcod(p);
        if (!modcod) {
            modcod = fe.system == SYS_DVBS ? fe.fec == FEC_AUTO || fe.fec == c->fec
                                           : fe.modulation == c->modulation && fe.fec == c->fec;
        }
        lockable = system && modcod;
    }
    const std::uint32_t ks = std::max<std::uint32_t>(fe.symbolRate / 1000, 1);
    int acquire = 0;
    int hold = 0;
    fe.searchFails = false;
    switch (p) {
    case Personality::Cx24116: {
        // cx24116_set_frontend: its commands, then 50 x 10 ms for the lock;
        // with PILOT_AUTO a second pass with the pilot toggled.
        const bool autoPilot = fe.system == SYS_DVBS2 && fe.pilot == PILOT_AUTO;
        bool secondPass = false;
        if (lockable && fe.system == SYS_DVBS2) {
            const std::uint32_t first =
                autoPilot ? std::uint32_t(fe.modulation == QPSK ? PILOT_OFF : PILOT_ON) : fe.pilot;
            secondPass = first != c->pilot;
            lockable = lockable && (autoPilot || !secondPass);
        }
        acquire = 30 + (secondPass ? 500 : 0) + 80;
        hold = lockable ? acquire : 30 + 500 * (autoPilot ? 2 : 1);
        break;
    }
    case Personality::Ds3000:
        // ts2020_set_params (160 ms), then ds3000's own poll of 300 ms.
        acquire = 160 + 100 + static_cast<int>(2'000'000 / ks);
        hold = lockable ? std::min(acquire, 460) : 460;
        break;
    case Personality::M88ds3103:
        // ts2022 programming inside set_frontend, no wait for the lock; the
        // zigzag sets the frontend again after 3 s, restarting acquisition.
        acquire = 160 + 150 + static_cast<int>(3'000'000 / ks);
        hold = 160;
        lockable = lockable && acquire < 3000;
        break;
    case Personality::Stv0900:
    case Personality::Stv090x:
    case Personality::Stb0899:
        fe.searchMs = stSearchMs(fe.symbolRate, p == Personality::Stv0900);
        acquire = 20 + fe.searchMs / 3;
        hold = lockable ? acquire : fe.searchMs;
        fe.searchFails = !lockable;
        break;
    case Personality::Stv0299:
        // Software zigzag: set_frontend is quick, the lock follows.
        acquire = 60;
        hold = 10;
        break;
    }
    fe.lockAt = lockable ? std::optional<std::int64_t>(m_now + acquire) : std::nullopt;
    fe.busyUntil = m_now + hold;
}

} // namespace linuxdvb::fake
