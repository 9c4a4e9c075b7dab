#pragma once
// One satellite frontend driven through the kernel's DVB frontend API (DVBv5
// properties, raw ioctls). The operations come from one thread, one at a
// time; a second thread of our own may refresh the figures in the background
// (Options::background), so that a query never waits for the hardware.
#include "devices/linuxdvb/families.h"
#include "devices/linuxdvb/io.h"
#include "devices/linuxdvb/mapping.h"
#include "devices/linuxdvb/settings_cache.h"

#include <linux/dvb/frontend.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace linuxdvb {

// Used when a driver reports no limits: the usual satellite IF band, in kHz.
constexpr std::uint32_t kDefaultIfMinKHz = 950'000;
constexpr std::uint32_t kDefaultIfMaxKHz = 2'150'000;
// DiSEqC timing: settle time around a command, gap before the repeated frame,
// and the LNB's power-up time before it listens to a command.
constexpr int kDiseqcSettleMs = 15;
constexpr int kDiseqcRepeatGapMs = 100;
constexpr int kLnbPowerUpMs = 100;
constexpr int kPollIntervalMs = 50;
// With the receiver gone, a tune looks for one again at most this often: a
// probe can wait seconds on adapters whose frontends share one tuner.
constexpr int kRediscoverMs = 2000;
// A tune reads the statistics itself only when they come this fast (stv090x
// alone spends over 21 ms averaging its C/N); slower ones are left to the
// background refresh.
constexpr int kInlineStatisticsMs = 30;
// While a tune has no lock, the thread reads this often, so that a lock or
// a returning signal shows soon.
constexpr int kLostRefreshMs = 200;
// A level this much above its lowest while there is no lock means the signal
// is there (the dish reached the satellite, or the carrier is back).
constexpr int kLevelBack = 6;

// What keeps the receiver from working, for the user.
enum class Trouble { None, NotFound, NoPermission, Busy, Unplugged };

// Settings read back after a lock (FE_GET_PROPERTY).
struct ReadBack
{
    std::uint32_t deliverySystem = SYS_UNDEFINED;
    std::uint32_t modulation = 0;
    std::uint32_t innerFec = 0;
    std::uint32_t pilot = 0;
    std::uint32_t rolloff = 0;
    std::uint32_t frequencyKHz = 0; // intermediate frequency
    std::uint32_t symbolRate = 0;
};

class Receiver
{
public:
    struct Options
    {
        // A thread of the receiver's own refreshes status and statistics
        // while tuned. Without it figures change only at tunes and refresh().
        bool background = false;
        int settleMs = 150;  // after a tune, before the thread's first reading
        int refreshMs = 500; // between the thread's readings
        // File remembering, per transponder, the setting FEC auto locked;
        // empty: nothing is remembered across runs.
        std::string settingsCachePath;
    };

    explicit Receiver(Io &io);
    Receiver(Io &io, const Options &options);
    ~Receiver();
    Receiver(const Receiver &) = delete;
    Receiver &operator=(const Receiver &) = delete;

    // choice "adapter,frontend" (e.g. "1,0") uses that frontend or none;
    // null or empty takes the first satellite frontend in numeric order.
    bool init(const char *choice);
    void release();
    // After a release, the next operation that needs the receiver takes it
    // again as init does (the same choice, the same trouble on failure).
    // Returns whether a frontend is open.
    bool resume();
    bool setDiseqcPort(int port);
    bool setFecCode(unsigned code);
    bool tune(int symbolRateKs, int frequencyMHz, int polarization, int lofMHz);
    // The latest figures; never touches the device.
    void query(int &quality, int &level) const;
    // The same moment's figures in real units, for DW_QuerySignalEx: the
    // frontend's status bits (FE_HAS_*), C/N and level where known.
    struct RealFigures
    {
        bool tuned = false; // nothing below is known otherwise
        unsigned status = 0;
        std::optional<int> cnDeciDb;
        std::optional<int> levelDeciDbm;
        // Where the driver says it found the carrier: the frequency as a list
        // writes it (LOF applied), and the symbol rate.
        std::optional<int> foundFrequencyKHz;
        std::optional<int> foundSymbolRateBd;
    };
    RealFigures queryReal() const;
    // The found frequency of the last tune's lock, in MHz, where the driver
    // reports it.
    std::optional<int> foundFrequencyMHz() const;
    // One reading of status and statistics for the current tune, as the
    // background thread does it.
    void refresh();

    Trouble trouble() const;
    // UTF-8, empty when all is well.
    std::string statusText() const;
    bool isOpen() const { return m_fd >= 0; }
    const std::string &devicePath() const { return m_path; }
    const FamilyInfo &family() const { return *m_family; }

private:
    struct Candidate
    {
        int adapter;
        int frontend;
    };
    struct Probe
    {
        bool satellite = false;
        int error = 0; // errno of the read-only open
        std::vector<std::uint32_t> systems;
    };
    struct SwitchState
    {
        int port;
        bool horizontal;
        bool highBand;
        bool operator==(const SwitchState &) const = default;
    };
    using PropertyList = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // What the thread needs to read figures for the current tune.
    struct Tuned
    {
        bool valid = false;
        int fd = -1;
        const FamilyInfo *family = nullptr;
        std::uint32_t deliverySystem = SYS_UNDEFINED;
        bool explicitCode = false; // not FEC auto
        bool mismatch = false;     // the read-back contradicts an explicit code
        bool hadLock = false;      // a lock was seen since the tune
        int acquisitionMs = 0;     // the family's lock wait for this tune
        int relockEveryMs = 0;     // retune period while unlocked; 0: none
        std::int64_t tunedAtMs = 0;
        // What a retune sends, in turn: the setting that locked, else each
        // setting the tune tried.
        std::vector<PropertyList> retunes;
        std::size_t nextRetune = 0;
        std::optional<int> foundFrequencyKHz;
        std::optional<int> foundSymbolRateBd;
    };
    struct Figures
    {
        unsigned status = 0;
        int quality = 0;
        int level = 0;
        bool lost = false;
        std::optional<int> cnDeciDb;     // where the driver's scale has dB
        std::optional<int> levelDeciDbm; // where the driver really gives dBm
    };
    struct LockResult
    {
        bool locked = false;
        unsigned status = 0;
        bool lost = false;
        std::int64_t elapsedMs = 0; // from the tune to the lock or the end of the wait
    };
    struct WaitPlan
    {
        int boundMs;
        int carrierBoundMs;
        int quietMs; // 0: no early end
    };
    // One tune as asked by the program.
    struct Request
    {
        int symbolRateKs;
        int frequencyMHz;
        int polarization;
        int lofMHz;
        std::uint32_t ifKHz;
        bool horizontal;
        bool highBand;
    };

    bool discoverAndOpen(const char *choice);
    void freeFrontend();
    std::vector<Candidate> discover();
    Probe probe(const std::string &path);
    bool openFrontend(const std::string &path, std::vector<std::uint32_t> systems,
                      Trouble &trouble);
    std::vector<std::uint32_t> enumerateSystems(int fd);
    void readLimits(const dvb_frontend_info &info);
    bool supports(std::uint32_t deliverySystem) const;
    bool setProperties(const PropertyList &properties);
    // FE_SET_PROPERTY of a list, on any thread.
    int sendProperties(int fd, const PropertyList &properties);
    std::vector<TuneSetting> attemptsForCode(const Request &request);
    PropertyList tuneProperties(const TuneSetting &setting, const Request &request,
                                std::uint32_t pilot = PILOT_AUTO) const;
    std::vector<PropertyList> retuneProperties(const std::vector<TuneSetting> &settings,
                                               const Request &request,
                                               std::optional<std::uint32_t> lockedPilot) const;
    bool nothingAtIf();
    bool tuneOnce(const TuneSetting &setting, const Request &request);
    std::optional<Request> check(int symbolRateKs, int frequencyMHz, int polarization, int lofMHz);
    bool ensureOpen();
    LockResult tryAttempts(const std::vector<TuneSetting> &attempts, const Request &request,
                           TuneSetting &tried, bool &issued);
    void remember(const TuneSetting &tried, const Request &request);
    void noteFound(const ReadBack &back, const Request &request, Tuned &tuned) const;
    void relock(std::uint64_t generation, const PropertyList &properties);
    std::optional<std::size_t> lockWatch(const Figures &figures);
    LockResult waitForLock(const WaitPlan &plan);
    WaitPlan planFor(const TuneSetting &setting, int symbolRateKs, bool stepping) const;
    std::optional<ReadBack> readBack();
    bool contradicts(const ReadBack &readBack) const;
    void applySec(bool horizontal, bool highBand);
    void sendSwitchCommand(bool horizontal, bool highBand, bool &delivered);
    void setTone(bool on);
    bool setVoltage(unsigned voltage);
    int call(int fd, unsigned long request, void *argument);
    bool tuneSteps(int symbolRateKs, int frequencyMHz, int polarization, int lofMHz, Tuned &tuned,
                   Figures &figures);
    // Status (unless known) and, when asked, statistics turned into the two
    // figures. Any thread; never touches the receiver's own state.
    Figures readFigures(const Tuned &tuned, std::optional<unsigned> knownStatus,
                        bool withStatistics);
    struct Statistics
    {
        Statistic cnr;
        Statistic strength;
    };
    Statistics readV5Statistics(const Tuned &tuned, Figures &figures);
    void qualityInto(const Tuned &tuned, const Statistic &cnr, Figures &figures);
    void levelInto(const Tuned &tuned, const Statistic &strength, Figures &figures);
    std::optional<std::uint16_t> readLegacy(const Tuned &tuned, unsigned long request,
                                            Figures &figures);
    void closeFrontend();
    void markLost();
    void setTrouble(Trouble trouble, const std::string &path);
    void startThread();
    void stopThread();
    void threadLoop();

    Io &m_io;
    const Options m_options;
    // Owned by the calling thread; the background thread reads m_tuned only.
    int m_fd = -1;
    std::string m_path;
    const FamilyInfo *m_family;
    std::vector<std::uint32_t> m_systems;
    std::uint32_t m_ifMinKHz = kDefaultIfMinKHz;
    std::uint32_t m_ifMaxKHz = kDefaultIfMaxKHz;
    std::uint32_t m_symbolRateMin = 0;
    std::uint32_t m_symbolRateMax = 0;
    int m_port = 0;
    unsigned m_fecCode = 0;
    std::optional<SwitchState> m_switchSent;
    std::optional<unsigned> m_voltage; // last one the frontend took
    std::optional<bool> m_tone;
    std::optional<std::uint32_t> m_lastLockedSystem;
    std::optional<TuneSetting> m_lastLockedS2;
    SettingsCache m_cache;
    std::string m_choice;
    std::optional<std::int64_t> m_lastDiscoveryMs;
    bool m_lostSeen = false; // the calling thread's copy of m_lost
    bool m_released = false; // released, not taken again since

    // Held around a tune's start and the thread's retune, so that a retune
    // never lands after a newer tune.
    std::mutex m_deviceMutex;
    // Shared with the background thread.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    Tuned m_tuned;
    Figures m_figures;
    // The lost-lock watch of the current tune.
    std::optional<std::int64_t> m_lockLostAt;
    std::optional<std::int64_t> m_lastRelockAt;
    std::optional<int> m_levelWhileLost;     // the lowest level since the lock went
    std::optional<int> m_levelWhileLocked;   // the level the lock last had
    std::optional<std::size_t> m_lastRetune; // which of m_tuned.retunes went last
    bool m_climbRetuned = false;             // the last retune came from a climbing level
    std::uint64_t m_generation = 0;
    bool m_tuning = false;
    bool m_lost = false;
    bool m_stopThread = false;
    Trouble m_trouble = Trouble::NotFound;
    std::string m_troublePath;
    std::thread m_thread;
    std::atomic<int> m_statisticsCostMs{-1}; // -1: not measured yet
};

} // namespace linuxdvb
