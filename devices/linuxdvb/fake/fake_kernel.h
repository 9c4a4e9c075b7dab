#pragma once
// A stand-in for the kernel below the receiver library, for tests and
// benchmarks: device nodes, the frontend core's rules (read-only opens,
// ENODEV after an unplug, legacy statistics only with a frontend thread) and
// driver personalities written from the kernel's own drivers: what each
// accepts, how its status behaves over time, its statistic units and scales,
// how long it takes to lock and how long a statistics read takes. Everything
// runs in virtual time: sleeps and slow driver calls move a clock.
#include "devices/linuxdvb/io.h"

#include <linux/dvb/frontend.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace linuxdvb::fake {

enum class Personality {
    Cx24116,
    Ds3000,
    M88ds3103,
    M88rs6000,
    M88rs2000,
    Stv0900,
    Stv090x,
    Stb0899,
    Stv0299
};

const std::vector<Personality> &allPersonalities();
const char *personalityName(Personality p);
bool hasDvbS2(Personality p);
// The name the driver reports in FE_GET_INFO.
const char *frontendName(Personality p);

// How long the demodulator behind a driver takes to acquire a carrier, from
// the moment the hardware has the tune: the range the driver's own code
// allows for (its loops, timeouts and retune period), in virtual ms.
struct Range
{
    int loMs;
    int hiMs;
};
Range acquisitionRange(Personality p, std::uint32_t system, std::uint32_t symbolRate);

// Where in its range each tune's acquisition time lies.
enum class Acquisition {
    Drawn,   // uniformly drawn, from the kernel's seeded generator
    Fastest, // the low end
    Slowest, // the high end
};

// A carrier in the sky, as it arrives at the tuner.
struct Carrier
{
    std::uint32_t ifKHz = 1'588'000;
    std::uint32_t symbolRate = 27'500'000;
    std::uint32_t system;     // SYS_DVBS or SYS_DVBS2
    std::uint32_t modulation; // QPSK or PSK_8
    std::uint32_t fec;
    std::uint32_t pilot = PILOT_OFF;
    std::uint32_t rolloff = ROLLOFF_35;
    int cnrMilliDb = 12'000;
    int levelMilliDbm = -55'000;
};

struct PlugOptions
{
    // A multi-standard frontend whose first delivery system is cable: its
    // limits read in Hz until a satellite system is selected.
    bool cableFirst = false;
    // errno of every open (read-only too: EACCES), or of read-write opens
    // only (EBUSY: another program holds the frontend).
    int openError = 0;
    bool readOnlyOpenFails = false;
    // Cost of one statistics read in virtual ms; negative: the driver's own.
    int statisticsMs = -1;
    Acquisition acquisition = Acquisition::Drawn;
    // LNB noise alone raises SIGNAL where the driver takes it from the AGC
    // (stv0299: 0xff - reg 0x18 > 10; cx24116's firmware signal bit).
    bool signalOnNoise = false;
    // cx24116 loaded with esno_snr=1: FE_READ_SNR in 0.1 dB Es/N0.
    bool esnoSnr = false;
    // What the drivers do not tell about their chips, both ways in the tests:
    // - a chip whose driver tunes only when asked (cx24116, ds3000) goes on
    //   acquiring after the driver's loop ended, so a carrier that comes
    //   later (the dish swept on, a carrier back) locks without a new tune;
    bool acquiresAfterLoop = false;
    // - CARRIER before the lock, and an Es/N0 reading, only for a carrier of
    //   the asked system (cx24116's firmware may show nothing at all of a
    //   DVB-S2 carrier tried as DVB-S, or the other way round); a DVB-S2
    //   carrier tried with another modulation or rate still shows, its frame
    //   header being alike for every setting.
    bool carrierOnlyForItsSystem = false;
};

struct Frontend;

class Kernel : public Io
{
public:
    Kernel();
    ~Kernel() override;

    void plug(int adapter, int frontend, Personality personality, const PlugOptions &options = {});
    // Gone from /dev; descriptors still open get ENODEV from every ioctl.
    void unplug(int adapter, int frontend);
    // The carriers now in the sky. A tuned frontend whose carrier goes loses
    // its lock; when it comes back, only a driver that searches again by
    // itself finds it before the next tune.
    void setSky(std::vector<Carrier> carriers);
    void setSeed(unsigned seed);
    // Called (without any lock held) at the start of every statistics read,
    // in the reading thread: lets a test or benchmark block a read for real.
    void setStatisticsHook(std::function<void()> hook);
    // Virtual time at which the driver of that frontend reported the lock of
    // its current tune; nothing while it has none.
    std::optional<std::int64_t> lockReportedAt(int adapter, int frontend) const;
    std::int64_t now() const;
    void advance(int ms);
    // Opens ("open ro|rw PATH", "close PATH"), tunes ("tune DVB-S2 8PSK 2/3
    // 1588000 27500000 pilot auto rolloff 35"), SEC ("voltage 18", "tone on",
    // "diseqc E0 10 38 F4", "burst B", "burst B cached"), refusals
    // ("refused: ...") and failures ("ENODEV FE_READ_STATUS").
    std::vector<std::string> journal() const;
    void clearJournal();
    int statisticsReads() const;
    int statusReads() const;

    // Io
    int openDevice(const std::string &path, int flags) override;
    void closeDevice(int fd) override;
    int ioctl(int fd, unsigned long request, void *argument) override;
    void sleepMs(int ms) override;
    std::int64_t monotonicMs() override;
    std::vector<std::string> listDirectory(const std::string &path) override;
    void log(LogLevel level, const std::string &text) override;
    std::vector<std::string> logs() const;

private:
    struct Open
    {
        std::shared_ptr<Frontend> frontend;
        bool readOnly;
    };
    int ioctlLocked(Open &open, unsigned long request, void *argument);
    int getProperties(Frontend &fe, dtv_properties &properties);
    int setProperties(Frontend &fe, const dtv_properties &properties);
    int readLegacyStatistic(Frontend &fe, unsigned long request, std::uint16_t &out);
    int sec(Frontend &fe, unsigned long request, void *argument);
    void waitForThread(Frontend &fe);
    void startTune(Frontend &frontend);
    void skyChanged(Frontend &frontend);
    void zigzagTowards(Frontend &frontend, bool afterLoss);
    int drawAcquisition(const Frontend &frontend);
    void note(const std::string &line);

    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Frontend>> m_nodes; // by path
    std::map<int, Open> m_open;
    std::vector<Carrier> m_sky;
    std::function<void()> m_statisticsHook;
    std::vector<std::string> m_journal;
    std::vector<std::string> m_logs;
    std::int64_t m_now = 1000;
    unsigned m_seed = 1;
    int m_nextFd = 3;
    int m_statisticsReads = 0;
    int m_statusReads = 0;
};

} // namespace linuxdvb::fake
