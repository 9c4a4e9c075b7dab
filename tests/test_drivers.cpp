// The receiver library against the fake kernel's driver personalities, each
// written from one of the kernel's satellite drivers: the same scenarios run
// over every personality, in virtual time.
#include "devices/linuxdvb/export_rules.h"
#include "devices/linuxdvb/fake/fake_kernel.h"
#include "devices/linuxdvb/families.h"
#include "devices/linuxdvb/receiver.h"
#include "tests/support/testmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/dvb/frontend.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using linuxdvb::Receiver;
using linuxdvb::fake::Acquisition;
using linuxdvb::fake::Carrier;
using linuxdvb::fake::Kernel;
using linuxdvb::fake::Personality;
using linuxdvb::fake::PlugOptions;

Q_DECLARE_METATYPE(linuxdvb::fake::Personality)
Q_DECLARE_METATYPE(linuxdvb::fake::Acquisition)

namespace {

const QString kUnplugged = QStringLiteral("Приёмник отключён.");
constexpr int kUnknown = INT_MIN;

// 11 766 MHz vertical on a 9750 LOF: IF 2016 MHz.
Carrier dvbsCarrier()
{
    Carrier c;
    c.ifKHz = 2'016'000;
    c.symbolRate = 27'500'000;
    c.system = SYS_DVBS;
    c.modulation = QPSK;
    c.fec = FEC_3_4;
    c.cnrMilliDb = 11'000;
    c.levelMilliDbm = -50'000;
    return c;
}

// 12 188 MHz horizontal on the 10600 LOF: IF 1588 MHz, 8PSK 2/3 (code 110).
Carrier dvbs2Carrier()
{
    Carrier c;
    c.ifKHz = 1'588'000;
    c.symbolRate = 27'500'000;
    c.system = SYS_DVBS2;
    c.modulation = PSK_8;
    c.fec = FEC_2_3;
    c.pilot = PILOT_ON;
    c.cnrMilliDb = 13'000;
    c.levelMilliDbm = -55'000;
    return c;
}

QStringList lines(const std::vector<std::string> &list)
{
    QStringList out;
    for (const std::string &s : list)
        out << QString::fromStdString(s);
    return out;
}

struct Reading
{
    int quality = -1;
    int level = -1;
};

// One receiver on adapter0/frontend0 of one personality.
struct Rig
{
    explicit Rig(Personality p, const PlugOptions &options = {},
                 const Receiver::Options &receiverOptions = {})
        : receiver(kernel, receiverOptions)
    {
        kernel.plug(0, 0, p, options);
    }
    bool start() { return receiver.init(nullptr); }
    Reading tune(unsigned code, int frequencyMHz, int polarization, int lofMHz,
                 int symbolRateKs = 27500)
    {
        receiver.setFecCode(code);
        tuned = receiver.tune(symbolRateKs, frequencyMHz, polarization, lofMHz);
        return query();
    }
    Reading tuneDvbs(unsigned code) { return tune(code, 11766, 0, 9750); }
    Reading tuneDvbs2(unsigned code) { return tune(code, 12188, 1, 10600); }
    Reading query() const
    {
        Reading r;
        receiver.query(r.quality, r.level);
        return r;
    }
    // What the background thread would read next, once the ts2020/ts2022
    // tuners have taken their next 2 s sample.
    Reading later()
    {
        kernel.advance(2000);
        receiver.refresh();
        return query();
    }
    // The driver itself reports a lock of the current tune.
    bool locked() const
    {
        const auto at = kernel.lockReportedAt(0, 0);
        return at && *at <= kernel.now();
    }
    bool refusedAnything() const
    {
        for (const std::string &line : kernel.journal()) {
            if (line.rfind("refused", 0) == 0)
                return true;
        }
        return false;
    }

    // Virtual ms from now until the library's figures show a lock, reading
    // as its thread does while a lock is gone; -1 when not within limitMs.
    int msUntilQualityShows(int limitMs)
    {
        const std::int64_t start = kernel.now();
        while (kernel.now() - start <= limitMs) {
            receiver.refresh();
            if (query().quality > 0)
                return static_cast<int>(kernel.now() - start);
            kernel.advance(linuxdvb::kLostRefreshMs);
        }
        return -1;
    }
    int tunesInJournal() const
    {
        int tunes = 0;
        for (const std::string &line : kernel.journal())
            tunes += line.rfind("tune ", 0) == 0;
        return tunes;
    }

    Kernel kernel;
    Receiver receiver;
    bool tuned = false;
};

void addPersonalityRows()
{
    QTest::addColumn<Personality>("personality");
    for (Personality p : linuxdvb::fake::allPersonalities())
        QTest::newRow(linuxdvb::fake::personalityName(p)) << p;
}

} // namespace

class TestDrivers : public QObject
{
    Q_OBJECT
private slots:
    void lockDvbS_data();
    void lockDvbS();
    void lockDvbS2_data();
    void lockDvbS2();
    void figuresInRealUnits_data();
    void figuresInRealUnits();
    void lockOverAcquisitionRange_data();
    void lockOverAcquisitionRange();
    void lockComesBack_data();
    void lockComesBack();
    void sweptOntoTheSatellite_data();
    void sweptOntoTheSatellite();
    void carrierBack_data();
    void carrierBack();
    void driftedCarrierFoundByTheZigzag_data();
    void driftedCarrierFoundByTheZigzag();
    void fecAutoWithoutCarrierBit_data();
    void fecAutoWithoutCarrierBit();
    void pilotNamedOnRetune();
    void foundCarrier_data();
    void foundCarrier();
    void fecSettingsRemembered();
    void fecSearch_data();
    void fecSearch();
    void emptyPoint_data();
    void emptyPoint();
    void unplugAndReplug_data();
    void unplugAndReplug();
    void slowStatistics_data();
    void slowStatistics();
    void queryWhileTheThreadReads();
    void statusText_data();
    void statusText();
    void probesReadOnly();
    void limitsWithSatelliteSystem();
    void legacyStatisticsAsTheCoreAnswers_data();
    void legacyStatisticsAsTheCoreAnswers();
    void eventsAfterATune_data();
    void eventsAfterATune();
};

// Quality is 5 per dB of C/N (11 dB: 55) where the driver's scale has dB;
// level is the family's own: dBm + 100, the tuner's gain mapping, or the
// AGC's percentage.
void TestDrivers::lockDvbS_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<unsigned>("code");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("level");
    struct Row
    {
        Personality p;
        int quality, level;
    };
    // -50 dBm: 62 % of cx24116's AGC scale, 93 from the ts2020 gain, 86
    // from ts2022's (its gain range ends above), 49..50 as dBm + 100, and
    // stv0299's AGC percentage. stv090x reads 10.99 dB; stv0299 has no dB;
    // m88rs6000 no strength.
    const Row rows[] = {
        {Personality::Cx24116, 55, 62},
        {Personality::Ds3000, 55, 93},
        {Personality::M88ds3103, 55, 86},
        {Personality::Stv0900, 55, 50},
        {Personality::Stv090x, 54, 49},
        {Personality::Stb0899, 55, 50},
        {Personality::Stv0299, 67, 71},
        // No strength at all: the level follows the C/N rather than 0.
        {Personality::M88rs6000, 55, 55},
        // A relative SNR register; the ts2020 gain read afresh.
        {Personality::M88rs2000, 67, 92},
    };
    for (const Row &row : rows) {
        for (unsigned code : {34u, 0u}) {
            QTest::addRow("%s code %u", linuxdvb::fake::personalityName(row.p), code)
                << row.p << code << row.quality << row.level;
        }
    }
}

void TestDrivers::lockDvbS()
{
    QFETCH(Personality, personality);
    QFETCH(unsigned, code);
    QFETCH(int, quality);
    QFETCH(int, level);
    Rig rig(personality);
    rig.kernel.setSky({dvbsCarrier()});
    QVERIFY(rig.start());
    const Reading first = rig.tuneDvbs(code);
    QVERIFY(rig.tuned);
    QVERIFY(rig.locked());
    QCOMPARE(first.quality, quality);
    QCOMPARE(rig.later().level, level);
    QCOMPARE(rig.query().quality, quality);
    QVERIFY(!rig.refusedAnything()); // The start-up line names the kernel files the family's
                                     // figures are from.
    const QString files = QString::fromLatin1(rig.receiver.family().kernelFile);
    QVERIFY(!files.isEmpty());
    QVERIFY(lines(rig.kernel.logs()).filter(" driver, " + files + ")").size() == 1);
}

// The figures of DW_QuerySignalEx and the two numbers, from each driver's
// own statistic forms: C/N in dB wherever the family's scale has dB, the
// level in dBm only where the driver really gives dBm (not the ts2020/ts2022
// gain, not an AGC percentage). Expected values worked out from the drivers'
// formulas (cx24116 both SNR forms, ds3000's 16-bit wrap at 13 dB and its
// 0xffff, each branch of the ts2020 gain mapping, ts2022's DVB-S limit).
void TestDrivers::figuresInRealUnits_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<bool>("s2");
    QTest::addColumn<bool>("esno");
    QTest::addColumn<int>("cnrMilliDb");
    QTest::addColumn<int>("levelMilliDbm");
    QTest::addColumn<int>("cnDeciDb");
    QTest::addColumn<int>("levelDeciDbm");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("level");
    const auto row = [](const char *name, Personality p, bool s2, bool esno, int cnr, int dbm,
                        int cn, int deciDbm, int quality, int level) {
        QTest::newRow(name) << p << s2 << esno << cnr << dbm << cn << deciDbm << quality << level;
    };
    using P = Personality;
    row("cx24116 percent of 16 dB", P::Cx24116, false, false, 11000, -50000, 110, kUnknown, 55, 62);
    row("cx24116 Es/N0 DVB-S", P::Cx24116, false, true, 11000, -50000, 110, kUnknown, 55, 62);
    row("cx24116 Es/N0 DVB-S2", P::Cx24116, true, true, 13400, -60000, 134, kUnknown, 67, 49);
    row("ds3000 13 dB wraps", P::Ds3000, false, false, 13500, -50000, 130, kUnknown, 65, 93);
    row("ds3000 DVB-S2, gain 60..90", P::Ds3000, true, false, 15000, -75000, 150, kUnknown, 75, 75);
    row("ds3000 weak, gain 0..60", P::Ds3000, false, false, 8000, -95000, 80, kUnknown, 40, 30);
    row("ds3000 DVB-S2 noise register 0", P::Ds3000, true, false, 26000, -50000, 190, kUnknown, 95,
        93);
    row("m88ds3103 DVB-S limit", P::M88ds3103, false, false, 16000, -50000, 150, kUnknown, 75, 86);
    row("m88ds3103 DVB-S2", P::M88ds3103, true, false, 13000, -80000, 130, kUnknown, 65, 67);
    row("stv0900", P::Stv0900, false, false, 11000, -50000, 110, -500, 55, 50);
    row("stv090x DVB-S2", P::Stv090x, true, false, 9000, -70000, 89, -700, 44, 29);
    row("stb0899 DVB-S2", P::Stb0899, true, false, 20000, -60000, 200, -600, 100, 40);
    // Its DVB-S2 table can read far above anything a dish delivers: no figure.
    row("stb0899 DVB-S2 implausible", P::Stb0899, true, false, 20000, 70000, 200, kUnknown, 100, 0);
    row("stv0299 relative only", P::Stv0299, false, false, 11000, -50000, kUnknown, kUnknown, 67,
        71);
}

void TestDrivers::figuresInRealUnits()
{
    QFETCH(Personality, personality);
    QFETCH(bool, s2);
    QFETCH(bool, esno);
    QFETCH(int, cnrMilliDb);
    QFETCH(int, levelMilliDbm);
    QFETCH(int, cnDeciDb);
    QFETCH(int, levelDeciDbm);
    QFETCH(int, quality);
    QFETCH(int, level);
    PlugOptions options;
    options.esnoSnr = esno;
    Rig rig(personality, options);
    Carrier carrier = s2 ? dvbs2Carrier() : dvbsCarrier();
    carrier.cnrMilliDb = cnrMilliDb;
    carrier.levelMilliDbm = levelMilliDbm;
    rig.kernel.setSky({carrier});
    QVERIFY(rig.start());
    QVERIFY(!rig.receiver.queryReal().tuned);
    if (s2)
        rig.tuneDvbs2(110);
    else
        rig.tuneDvbs(34);
    QVERIFY(rig.locked());
    const Reading later = rig.later();
    QCOMPARE(later.quality, quality);
    QCOMPARE(later.level, level);
    const auto real = rig.receiver.queryReal();
    QVERIFY(real.tuned);
    QCOMPARE(real.status & FE_HAS_LOCK, unsigned(FE_HAS_LOCK));
    QCOMPARE(real.cnDeciDb.value_or(kUnknown), cnDeciDb);
    QCOMPARE(real.levelDeciDbm.value_or(kUnknown), levelDeciDbm);
    // An empty point: the flags say so, and no C/N is made up.
    rig.kernel.setSky({});
    rig.tuneDvbs(34);
    const auto empty = rig.receiver.queryReal();
    QVERIFY(empty.tuned);
    QCOMPARE(empty.status & FE_HAS_LOCK, 0u);
    QVERIFY(!empty.cnDeciDb);
}

// A DVB-S2 carrier, locked with its own code and with FEC auto; then a second
// transponder of the same setting with FEC auto costs one try (cx24116,
// which steps through the settings, starts with the one that locked last).
void TestDrivers::lockDvbS2_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<unsigned>("code");
    QTest::addColumn<int>("modulation");
    QTest::addColumn<int>("fec");
    QTest::addColumn<int>("pilot");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("level");
    struct Row
    {
        Personality p;
        int quality, level;
    };
    // 13 dB, -55 dBm.
    const Row rows[] = {
        {Personality::Cx24116, 65, 56},   {Personality::Ds3000, 65, 92},
        {Personality::M88ds3103, 65, 86}, {Personality::Stv0900, 65, 45},
        {Personality::Stv090x, 64, 44},   {Personality::Stb0899, 65, 45},
    };
    for (const Row &row : rows) {
        for (unsigned code : {110u, 0u}) {
            QTest::addRow("%s code %u", linuxdvb::fake::personalityName(row.p), code)
                << row.p << code << int(PSK_8) << int(FEC_2_3) << int(PILOT_ON) << row.quality
                << row.level;
        }
    }
    // Settings further down cx24116's order.
    for (unsigned code : {111u, 0u}) {
        QTest::addRow("cx24116 8PSK 3/4 code %u", code)
            << Personality::Cx24116 << code << int(PSK_8) << int(FEC_3_4) << int(PILOT_ON) << 65
            << 56;
    }
    for (unsigned code : {104u, 0u}) {
        QTest::addRow("cx24116 QPSK 3/4 pilot off code %u", code)
            << Personality::Cx24116 << code << int(QPSK) << int(FEC_3_4) << int(PILOT_OFF) << 65
            << 56;
    }
}

void TestDrivers::lockDvbS2()
{
    QFETCH(Personality, personality);
    QFETCH(unsigned, code);
    QFETCH(int, modulation);
    QFETCH(int, fec);
    QFETCH(int, pilot);
    QFETCH(int, quality);
    QFETCH(int, level);
    Carrier first = dvbs2Carrier();
    first.modulation = std::uint32_t(modulation);
    first.fec = std::uint32_t(fec);
    first.pilot = std::uint32_t(pilot);
    Carrier second = first;
    second.ifKHz = 1'700'000; // 12 300 MHz
    Rig rig(personality);
    rig.kernel.setSky({first, second});
    QVERIFY(rig.start());
    QCOMPARE(rig.tuneDvbs2(code).quality, quality);
    QVERIFY(rig.locked());
    QCOMPARE(rig.later().level, level);
    // cx24116 refuses FEC auto for DVB-S2: code 0 must never ask for it.
    QVERIFY(!rig.refusedAnything());
    const std::int64_t before = rig.kernel.now();
    rig.kernel.clearJournal();
    QVERIFY(rig.tune(0, 12300, 1, 10600).quality > 0);
    QCOMPARE(rig.tunesInJournal(), 1);
    // Back within a poll and the statistics of the driver's lock.
    const std::int64_t late = rig.kernel.now() - *rig.kernel.lockReportedAt(0, 0);
    QVERIFY2(late <= 100, qPrintable(QString::number(late)));
    QVERIFY(*rig.kernel.lockReportedAt(0, 0) > before);
}

// The demodulators' acquisition time drawn at either end of the range each
// driver allows (its loops, search timeouts and retune period), at 27 500
// kS/s and at a low rate, with the carrier's own code and with FEC auto: the
// library must not give up before the driver locks, and returns soon after.
// stb0899's driver takes nothing below 5000 kS/s. The slow DVB-S2 carrier has
// no pilots: cx24116's second pilot pass then finds it after its own loop.
void TestDrivers::lockOverAcquisitionRange_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<bool>("s2");
    QTest::addColumn<int>("rateKs");
    QTest::addColumn<Acquisition>("acquisition");
    QTest::addColumn<unsigned>("code");
    for (Personality p : linuxdvb::fake::allPersonalities()) {
        for (bool s2 : {false, true}) {
            if (s2 && !linuxdvb::fake::hasDvbS2(p))
                continue;
            for (int rate : {27500, s2 ? 5000 : 2200}) {
                for (Acquisition a : {Acquisition::Fastest, Acquisition::Slowest}) {
                    for (unsigned code : {s2 ? 110u : 34u, 0u}) {
                        QTest::addRow("%s %s %d %s code %u", linuxdvb::fake::personalityName(p),
                                      s2 ? "DVB-S2" : "DVB-S", rate,
                                      a == Acquisition::Fastest ? "fastest" : "slowest", code)
                            << p << s2 << rate << a << code;
                    }
                }
            }
        }
    }
}

void TestDrivers::lockOverAcquisitionRange()
{
    QFETCH(Personality, personality);
    QFETCH(bool, s2);
    QFETCH(int, rateKs);
    QFETCH(Acquisition, acquisition);
    QFETCH(unsigned, code);
    Carrier carrier = s2 ? dvbs2Carrier() : dvbsCarrier();
    carrier.symbolRate = static_cast<std::uint32_t>(rateKs) * 1000;
    if (rateKs < 27500)
        carrier.pilot = PILOT_OFF;
    PlugOptions options;
    options.acquisition = acquisition;
    Rig rig(personality, options);
    rig.kernel.setSky({carrier});
    QVERIFY(rig.start());
    const Reading r =
        s2 ? rig.tune(code, 12188, 1, 10600, rateKs) : rig.tune(code, 11766, 0, 9750, rateKs);
    if (personality == Personality::Stb0899 && rateKs < 5000) {
        QVERIFY(!rig.tuned);
        QCOMPARE(r.quality, 0);
        return;
    }
    QVERIFY(rig.locked());
    QVERIFY(r.quality > 0);
    // Returned within a poll and the statistics after the driver's lock.
    const std::int64_t late = rig.kernel.now() - *rig.kernel.lockReportedAt(0, 0);
    QVERIFY2(late <= 100, qPrintable(QStringLiteral("%1 ms after the lock").arg(late)));
}

// The largest virtual ms from the dish reaching the satellite, or a carrier
// coming back, to the figures showing the lock. m88ds3103 (and m88rs6000)
// report nothing before the lock (m88ds3103_read_status), their level is the
// ts2022 gain sampled every 2 s (ts2020_stat_work; m88rs6000 has none), and
// their driver gives the chip the 2.8 s up to the zigzag's next set_frontend
// (min_delay_ms 3000): a retune at the level's climb and then that acquisition.
namespace {
int meterShowsWithinMs(Personality p)
{
    if (p == Personality::M88ds3103)
        return 2000 + 200 + 200 + 2790 + 200;
    if (p == Personality::M88rs6000) // no level to climb: the 3 s retunes
        return 3000 + 200 + 2790 + 200;
    // m88rs2000: the zigzag's position gives the chip the driver's 500 ms
    // loop and min_delay_ms (2 s), after a retune's set_frontend (tuner and
    // loop, 700 ms) that may be under way when the level climbs.
    if (p == Personality::M88rs2000)
        return 200 + 700 + 200 + 2500 + 200;
    // cx24116 on the DW2104: a periodic retune's commands and 1350 ms pass
    // may be under way when the carrier comes (the chip that started before
    // it does not take it), then the retune on the climb and a chip as slow
    // as the driver allows (its whole pass).
    if (p == Personality::Cx24116)
        return 1410 + 200 + 1410 + 200;
    return 2000;
}
} // namespace

// The dish moved away and back, twice: the lock is lost while the carrier is
// gone and shown again soon after its return, at the pace of the library's
// thread while there is no lock. Every driver gets the tune again, no more
// often than its own acquisition or zigzag cycle (at least a second), the
// second loss as the first; a query never tunes.
void TestDrivers::lockComesBack_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<int>("maxMs");
    QTest::addColumn<bool>("retunes");
    for (Personality p : linuxdvb::fake::allPersonalities())
        QTest::newRow(linuxdvb::fake::personalityName(p)) << p << meterShowsWithinMs(p) << true;
}

void TestDrivers::lockComesBack()
{
    QFETCH(Personality, personality);
    QFETCH(int, maxMs);
    QFETCH(bool, retunes);
    const int acquisitionMs = linuxdvb::acquisitionMs(
        linuxdvb::familyFor(linuxdvb::fake::frontendName(personality)), 27500);
    for (Acquisition acquisition : {Acquisition::Fastest, Acquisition::Slowest}) {
        PlugOptions options;
        options.acquisition = acquisition;
        Rig rig(personality, options);
        rig.kernel.setSky({dvbsCarrier()});
        QVERIFY(rig.start());
        QVERIFY(rig.tuneDvbs(34).quality > 0);
        rig.receiver.refresh();

        for (int loss = 1; loss <= 2; ++loss) {
            // Gone for 6 s: 0 quality, a retune at most once a second (on
            // cx24116, whose level fell with the lock, after 5 s).
            rig.kernel.setSky({});
            rig.kernel.clearJournal();
            const std::int64_t goneAt = rig.kernel.now();
            std::int64_t firstRetuneMs = -1;
            while (rig.kernel.now() - goneAt < 6000) {
                rig.kernel.advance(linuxdvb::kLostRefreshMs);
                rig.receiver.refresh();
                QCOMPARE(rig.query().quality, 0);
                if (firstRetuneMs < 0 && rig.tunesInJournal() > 0)
                    firstRetuneMs = rig.kernel.now() - goneAt;
            }
            const int retuned = rig.tunesInJournal();
            const int most = static_cast<int>((rig.kernel.now() - goneAt) / 1000) + 1;
            QVERIFY2(retunes ? retuned >= 1 && retuned <= most : retuned == 0,
                     qPrintable(QStringLiteral("loss %1: %2 retunes").arg(loss).arg(retuned)));
            if (retunes)
                QVERIFY2(firstRetuneMs >= acquisitionMs,
                         qPrintable(QStringLiteral("loss %1: tuned again %2 ms after the carrier "
                                                   "went, acquisition takes %3 ms")
                                        .arg(loss)
                                        .arg(firstRetuneMs)
                                        .arg(acquisitionMs)));
            // A query never tunes.
            rig.kernel.clearJournal();
            for (int i = 0; i < 10; ++i)
                rig.query();
            QCOMPARE(rig.tunesInJournal(), 0);

            // Back: the meter shows it again, and keeps it for a while.
            rig.kernel.setSky({dvbsCarrier()});
            const int shownAfter = rig.msUntilQualityShows(maxMs);
            QVERIFY2(shownAfter >= 0,
                     qPrintable(QStringLiteral("loss %1: not shown again").arg(loss)));
            for (int i = 0; i < 6; ++i) {
                rig.kernel.advance(500);
                rig.receiver.refresh();
                QVERIFY(rig.query().quality > 0);
            }
        }
    }
}

// Rows of every personality; where the driver tunes only when asked, once
// with a chip that stops with its driver's loop and once with one that goes
// on acquiring (the drivers do not say which); at both ends of each
// driver's acquisition range.
namespace {
void addMeterRows(const std::vector<int> &goneMs)
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<bool>("afterLoop");
    QTest::addColumn<Acquisition>("acquisition");
    QTest::addColumn<int>("goneMs");
    QTest::addColumn<int>("maxMs");
    for (Personality p : linuxdvb::fake::allPersonalities()) {
        const bool hwAlgo = p == Personality::Cx24116 || p == Personality::Ds3000;
        for (bool afterLoop : {false, true}) {
            if (afterLoop && !hwAlgo)
                continue;
            for (Acquisition a : {Acquisition::Fastest, Acquisition::Slowest}) {
                for (int gone : goneMs) {
                    QTest::addRow("%s%s %s gone %d ms", linuxdvb::fake::personalityName(p),
                                  afterLoop ? " acquiring on" : "",
                                  a == Acquisition::Fastest ? "fastest" : "slowest", gone)
                        << p << afterLoop << a << gone << meterShowsWithinMs(p);
                }
            }
        }
    }
}
} // namespace

// The meter runs while the dish is swept onto the satellite after a tune
// that found nothing: the library tunes again while there is no lock, at
// once when the level climbs and otherwise no more often than the driver's
// own cycle, so the lock shows soon after the dish arrives.
void TestDrivers::sweptOntoTheSatellite_data()
{
    addMeterRows({5000, 15000});
}

void TestDrivers::sweptOntoTheSatellite()
{
    QFETCH(Personality, personality);
    QFETCH(bool, afterLoop);
    QFETCH(Acquisition, acquisition);
    QFETCH(int, goneMs);
    QFETCH(int, maxMs);
    PlugOptions options;
    options.acquisition = acquisition;
    options.acquiresAfterLoop = afterLoop;
    Rig rig(personality, options);
    QVERIFY(rig.start());
    QCOMPARE(rig.tuneDvbs(34).quality, 0);
    rig.kernel.clearJournal();
    const std::int64_t start = rig.kernel.now();
    while (rig.kernel.now() - start < goneMs) {
        rig.kernel.advance(linuxdvb::kLostRefreshMs);
        rig.receiver.refresh();
        QCOMPARE(rig.query().quality, 0);
    }
    // Off the satellite: no retune more often than the family's cycle.
    const int period = linuxdvb::unlockedRetuneMs(rig.receiver.family(), SYS_DVBS, 27500);
    QVERIFY2(rig.tunesInJournal() <= goneMs / period + 1,
             qPrintable(
                 QStringLiteral("%1 tunes, one per %2 ms").arg(rig.tunesInJournal()).arg(period)));
    rig.kernel.setSky({dvbsCarrier()});
    const int shownAfter = rig.msUntilQualityShows(30'000);
    QVERIFY2(shownAfter >= 0 && shownAfter <= maxMs,
             qPrintable(QStringLiteral("shown after %1 ms").arg(shownAfter)));
}

// A carrier gone for 3 s and for 15 s (the dish moved off and back) shows
// again soon after its return, whatever the driver's own search does
// meanwhile (stv0299's core zigzag goes slow after one pass).
void TestDrivers::carrierBack_data()
{
    addMeterRows({3000, 15000});
}

void TestDrivers::carrierBack()
{
    QFETCH(Personality, personality);
    QFETCH(bool, afterLoop);
    QFETCH(Acquisition, acquisition);
    QFETCH(int, goneMs);
    QFETCH(int, maxMs);
    PlugOptions options;
    options.acquisition = acquisition;
    options.acquiresAfterLoop = afterLoop;
    Rig rig(personality, options);
    rig.kernel.setSky({dvbsCarrier()});
    QVERIFY(rig.start());
    QVERIFY(rig.tuneDvbs(34).quality > 0);
    for (int i = 0; i < 4; ++i) {
        rig.kernel.advance(500);
        rig.receiver.refresh();
    }
    QVERIFY(rig.query().quality > 0);
    rig.kernel.setSky({});
    const std::int64_t goneAt = rig.kernel.now();
    while (rig.kernel.now() - goneAt < goneMs) {
        rig.kernel.advance(linuxdvb::kLostRefreshMs);
        rig.receiver.refresh();
        QCOMPARE(rig.query().quality, 0);
    }
    rig.kernel.setSky({dvbsCarrier()});
    const int shownAfter = rig.msUntilQualityShows(90'000);
    QVERIFY2(shownAfter >= 0 && shownAfter <= maxMs,
             qPrintable(QStringLiteral("shown after %1 ms").arg(shownAfter)));
}

// stv0299 leaves the search to the core's zigzag, whose fast pass steps out
// to the drift limit, a position each min_delay_ms: a carrier off its
// frequency (the LNB's drift) is found late in the pass, and every retune
// starts the pass again at drift 0. The library's retunes of a tune that
// has not locked must leave the pass the time to get there.
void TestDrivers::driftedCarrierFoundByTheZigzag_data()
{
    QTest::addColumn<int>("symbolRateKs");
    QTest::addColumn<int>("offsetKHz");
    QTest::addColumn<int>("maxMs");
    // Two steps of 1718 kHz: the 7th..10th position.
    QTest::newRow("27.5 MS/s, 3.4 MHz off") << 27500 << 3436 << 2000;
    // 19 steps of 156 kHz: some 77 positions, 9 s into the pass.
    QTest::newRow("5 MS/s, 3 MHz off") << 5000 << 2964 << 12000;
    // 32 steps of 31 kHz: some 130 positions, 15 s into the pass.
    QTest::newRow("1 MS/s, 1 MHz off") << 1000 << 992 << 17000;
}

void TestDrivers::driftedCarrierFoundByTheZigzag()
{
    QFETCH(int, symbolRateKs);
    QFETCH(int, offsetKHz);
    QFETCH(int, maxMs);
    Carrier carrier = dvbsCarrier();
    carrier.symbolRate = std::uint32_t(symbolRateKs) * 1000;
    carrier.ifKHz += std::uint32_t(offsetKHz);
    Rig rig(Personality::Stv0299);
    rig.kernel.setSky({carrier});
    QVERIFY(rig.start());
    const std::int64_t start = rig.kernel.now();
    rig.tune(34, 11766, 0, 9750, symbolRateKs);
    const int shown = rig.msUntilQualityShows(30'000);
    const int fromTune = shown < 0 ? -1 : static_cast<int>(rig.kernel.now() - start);
    QVERIFY2(shown >= 0 && fromTune <= maxMs,
             qPrintable(QStringLiteral("shown %1 ms after the tune, %2 tunes")
                            .arg(fromTune)
                            .arg(rig.tunesInJournal())));
}

// cx24116 under FEC auto on DVB-S2 carriers, whether or not its firmware
// shows a carrier of the other system (CARRIER and an Es/N0 reading): the
// DVB-S try showing nothing must not end the search, which finds the carrier
// among the DVB-S2 settings; a point with nothing ends after one try of each
// system.
void TestDrivers::fecAutoWithoutCarrierBit_data()
{
    QTest::addColumn<bool>("carrierOnlyForItsSystem");
    QTest::addColumn<int>("modulation");
    QTest::addColumn<int>("fec");
    QTest::addColumn<int>("pilot");
    for (bool only : {false, true}) {
        const char *bit = only ? "shown for its system only" : "shown to either system";
        QTest::addRow("%s, 8PSK 2/3", bit) << only << int(PSK_8) << int(FEC_2_3) << int(PILOT_ON);
        QTest::addRow("%s, QPSK 3/4", bit) << only << int(QPSK) << int(FEC_3_4) << int(PILOT_OFF);
    }
}

void TestDrivers::fecAutoWithoutCarrierBit()
{
    QFETCH(bool, carrierOnlyForItsSystem);
    QFETCH(int, modulation);
    QFETCH(int, fec);
    QFETCH(int, pilot);
    Carrier carrier = dvbs2Carrier();
    carrier.modulation = std::uint32_t(modulation);
    carrier.fec = std::uint32_t(fec);
    carrier.pilot = std::uint32_t(pilot);
    PlugOptions options;
    options.carrierOnlyForItsSystem = carrierOnlyForItsSystem;
    Rig rig(Personality::Cx24116, options);
    rig.kernel.setSky({carrier});
    QVERIFY(rig.start());
    rig.kernel.clearJournal();
    QVERIFY(rig.tuneDvbs2(0).quality > 0);
    QVERIFY(rig.locked());
    QVERIFY(lines(rig.kernel.journal()).filter(QStringLiteral("DVB-S ")).size() >= 1);
    // Nothing at the IF: one try of each system.
    rig.kernel.setSky({});
    rig.kernel.clearJournal();
    rig.receiver.setFecCode(0);
    rig.receiver.tune(27500, 11000, 1, 9750);
    QCOMPARE(rig.tunesInJournal(), 2);
}

// cx24116 with automatic pilots tries its first pilot for one pass of its
// loop, then sets the other (cx24116_set_frontend): a carrier with the second
// pass's pilot locks only after the first pass, and a retune with automatic
// pilots would spend that pass again, or lose a slow carrier to the toggle.
// The library tells the pass from when the lock came and its retunes after a
// loss name that pilot.
void TestDrivers::pilotNamedOnRetune()
{
    Carrier carrier = dvbs2Carrier();
    carrier.modulation = PSK_8;
    carrier.pilot = PILOT_OFF; // the second pass's for 8PSK
    PlugOptions options;
    options.acquisition = Acquisition::Fastest;
    Rig rig(Personality::Cx24116, options);
    rig.kernel.setSky({carrier});
    QVERIFY(rig.start());
    QVERIFY(rig.tuneDvbs2(110).quality > 0);
    QVERIFY(rig.locked());
    rig.kernel.setSky({});
    for (int i = 0; i < 10; ++i) {
        rig.kernel.advance(linuxdvb::kLostRefreshMs);
        rig.receiver.refresh();
    }
    QCOMPARE(rig.query().quality, 0);
    rig.kernel.clearJournal();
    rig.kernel.setSky({carrier});
    const int shownAfter = rig.msUntilQualityShows(10'000);
    QVERIFY2(shownAfter >= 0 && shownAfter <= 2000,
             qPrintable(QStringLiteral("shown after %1 ms").arg(shownAfter)));
    const QStringList tunes = lines(rig.kernel.journal()).filter(QStringLiteral("tune "));
    QVERIFY(!tunes.isEmpty());
    QVERIFY2(tunes.first().contains(QStringLiteral(" pilot off ")), qPrintable(tunes.first()));
}

// A carrier a little above or below the asked point, at a slightly lower
// symbol rate: where the driver reads back where it locked (get_frontend),
// the library says so, as a list writes it, and the tune's frequency comes
// back as it, to the nearest MHz.
void TestDrivers::foundCarrier_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<int>("frequencyMHz");
    QTest::addColumn<int>("lofMHz");
    QTest::addColumn<int>("offsetKHz");   // the carrier from the asked point
    QTest::addColumn<int>("foundKHz");    // kUnknown: not reported
    QTest::addColumn<int>("foundRateBd"); // kUnknown: not reported
    using P = Personality;
    const auto row = [](const char *name, P p, int frequencyMHz, int lofMHz, int offsetKHz,
                        int foundKHz, int foundRateBd) {
        QTest::newRow(name) << p << frequencyMHz << lofMHz << offsetKHz << foundKHz << foundRateBd;
    };
    row("cx24116", P::Cx24116, 11766, 9750, 2000, kUnknown, kUnknown);
    row("ds3000+ts2020", P::Ds3000, 11766, 9750, 2000, kUnknown, kUnknown);
    row("m88ds3103+ts2022", P::M88ds3103, 11766, 9750, 2000, kUnknown, 27'460'000);
    row("stv0900", P::Stv0900, 11766, 9750, 2000, 11'768'000, 27'460'000);
    row("stv090x", P::Stv090x, 11766, 9750, 2000, kUnknown, kUnknown);
    // m88rs2000_get_frontend hands back what was asked.
    row("m88rs2000", P::M88rs2000, 11766, 9750, 2000, kUnknown, kUnknown);
    // stb0899 reads the rate of a DVB-S carrier nowhere: the request echoed.
    row("stb0899", P::Stb0899, 11766, 9750, 2000, 11'768'000, kUnknown);
    // stv0299's frequency misses the drift the zigzag found it at.
    row("stv0299", P::Stv0299, 11766, 9750, 2000, kUnknown, 27'460'000);
    // C band: the LOF above the carrier, the IF mirrored.
    row("stb0899 C band", P::Stb0899, 3734, 5150, 2000, 3'736'000, kUnknown);
    // Between two whole MHz: the nearer one, up or down, not the one below.
    row("stv0900 1.6 MHz above", P::Stv0900, 11766, 9750, 1600, 11'767'600, 27'460'000);
    row("stb0899 1.4 MHz below", P::Stb0899, 11766, 9750, -1400, 11'764'600, kUnknown);
    row("stb0899 C band 1.6 MHz above", P::Stb0899, 3734, 5150, 1600, 3'735'600, kUnknown);
}

void TestDrivers::foundCarrier()
{
    QFETCH(Personality, personality);
    QFETCH(int, frequencyMHz);
    QFETCH(int, lofMHz);
    QFETCH(int, offsetKHz);
    QFETCH(int, foundKHz);
    QFETCH(int, foundRateBd);
    Carrier carrier = dvbsCarrier();
    carrier.ifKHz = static_cast<std::uint32_t>(std::abs(frequencyMHz - lofMHz) * 1000 +
                                               (frequencyMHz > lofMHz ? offsetKHz : -offsetKHz));
    carrier.symbolRate = 27'460'000;
    Rig rig(personality);
    rig.kernel.setSky({carrier});
    QVERIFY(rig.start());
    rig.receiver.setFecCode(0);
    int frequency = frequencyMHz;
    QCOMPARE(linuxdvb::tuneSatChannel(rig.receiver, 27500, &frequency, 0, lofMHz), 1);
    QVERIFY(rig.locked());
    QCOMPARE(frequency, foundKHz == kUnknown ? frequencyMHz : (foundKHz + 500) / 1000);
    OrvantaSignalEx ex{};
    ex.size = ORVANTA_SIGNAL_EX_V2_SIZE;
    QCOMPARE(linuxdvb::querySignalEx(rig.receiver, &ex), 1);
    QCOMPARE(ex.version, 2u);
    QCOMPARE((ex.valid & ORVANTA_VALID_FOUND_FREQUENCY) != 0, foundKHz != kUnknown);
    QCOMPARE((ex.valid & ORVANTA_VALID_FOUND_SYMBOL_RATE) != 0, foundRateBd != kUnknown);
    if (foundKHz != kUnknown)
        QCOMPARE(ex.foundFrequencyKHz, foundKHz);
    if (foundRateBd != kUnknown)
        QCOMPARE(ex.foundSymbolRateBd, foundRateBd);
    // A caller of the first layout gets version 1 and nothing past it.
    unsigned char buffer[ORVANTA_SIGNAL_EX_V2_SIZE];
    std::memset(buffer, 0x5A, sizeof buffer);
    auto *v1 = reinterpret_cast<OrvantaSignalEx *>(buffer);
    v1->size = ORVANTA_SIGNAL_EX_V1_SIZE;
    QCOMPARE(linuxdvb::querySignalEx(rig.receiver, v1), 1);
    QCOMPARE(v1->version, 1u);
    QCOMPARE(v1->valid & (ORVANTA_VALID_FOUND_FREQUENCY | ORVANTA_VALID_FOUND_SYMBOL_RATE), 0u);
    for (std::size_t i = ORVANTA_SIGNAL_EX_V1_SIZE; i < sizeof buffer; ++i)
        QCOMPARE(int(buffer[i]), 0x5A);
}

// cx24116 steps through the DVB-S2 settings under FEC auto; the one that
// locked a transponder is kept in the user's state folder, so that the next
// run's first lock of it is one try.
void TestDrivers::fecSettingsRemembered()
{
    QTemporaryDir state;
    QVERIFY(state.isValid());
    Receiver::Options options;
    options.settingsCachePath = (state.path() + "/orvanta/linuxdvb-fec-settings.txt").toStdString();
    Carrier carrier = dvbs2Carrier();
    carrier.fec = FEC_5_6;
    {
        Rig rig(Personality::Cx24116, {}, options);
        rig.kernel.setSky({carrier});
        QVERIFY(rig.start());
        rig.kernel.clearJournal();
        QVERIFY(rig.tuneDvbs2(0).quality > 0);
        QVERIFY(rig.tunesInJournal() > 1);
    }
    QFile file(QString::fromStdString(options.settingsCachePath));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("12188 27500 1 DVB-S2 112\n"));
    Rig again(Personality::Cx24116, {}, options);
    again.kernel.setSky({carrier});
    QVERIFY(again.start());
    again.kernel.clearJournal();
    const std::int64_t before = again.kernel.now();
    QVERIFY(again.tuneDvbs2(0).quality > 0);
    QCOMPARE(again.tunesInJournal(), 1);
    QVERIFY(lines(again.kernel.journal())
                .filter(QStringLiteral("tune "))
                .constFirst()
                .startsWith(QLatin1String("tune DVB-S2 8PSK 5/6")));
    QVERIFY2(again.kernel.now() - before < 800,
             qPrintable(QString::number(again.kernel.now() - before)));
}

// The FEC search tunes one DVB-S2 carrier (8PSK 2/3, code 110) with all 19
// codes. Where the driver reads the setting back (m88ds3103) or honours the
// asked one (cx24116), only 110 is marked; the others lock whatever is there
// and say nothing about it, which no library can tell apart.
void TestDrivers::fecSearch_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<QList<unsigned>>("marked");
    const QList<unsigned> s2 = {101, 102, 103, 104, 105, 106, 107,
                                108, 109, 110, 111, 112, 113, 114};
    QList<unsigned> all = {12, 23, 34, 56, 78};
    all += s2;
    QTest::newRow("cx24116") << Personality::Cx24116 << QList<unsigned>{110};
    QTest::newRow("ds3000+ts2020") << Personality::Ds3000 << s2;
    QTest::newRow("m88ds3103+ts2022") << Personality::M88ds3103 << QList<unsigned>{110};
    QTest::newRow("stv0900") << Personality::Stv0900 << s2;
    QTest::newRow("stv090x") << Personality::Stv090x << all;
    QTest::newRow("stb0899") << Personality::Stb0899 << s2;
    QTest::newRow("stv0299") << Personality::Stv0299 << QList<unsigned>{};
}

void TestDrivers::fecSearch()
{
    QFETCH(Personality, personality);
    QFETCH(QList<unsigned>, marked);
    Rig rig(personality);
    rig.kernel.setSky({dvbs2Carrier()});
    QVERIFY(rig.start());
    const unsigned codes[] = {12,  23,  34,  56,  78,  101, 102, 103, 104, 105,
                              106, 107, 108, 109, 110, 111, 112, 113, 114};
    QList<unsigned> found;
    for (unsigned code : codes) {
        rig.tuneDvbs2(code);
        // The search reads 10 s after each tune: the thread's figures.
        rig.kernel.advance(10'000);
        rig.receiver.refresh();
        if (rig.query().quality > 0)
            found << code;
    }
    QCOMPARE(found, marked);
}

// Nothing at 11 766 MHz: the tune ends without lock, quality 0, and costs
// no more than the driver needs to tell (maxMs, virtual; a tune of the same
// point before it has set the LNB up), also where LNB noise raises SIGNAL
// (stv0299 and cx24116 take it from the AGC). stv0299 reports a carrier
// before the lock, so an empty point is over in its quiet time; cx24116
// holds the frontend for its own lock loop, stv090x for its search
// (cx24116_set_frontend, stv090x_search); drivers that report nothing before
// the lock are waited for their acquisition time, twice with code 0 where
// DVB-S and DVB-S2 are separate searches.
void TestDrivers::emptyPoint_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<unsigned>("code");
    QTest::addColumn<bool>("noise");
    QTest::addColumn<int>("maxMs");
    struct Row
    {
        Personality p;
        int explicitMs, autoMs;
    };
    const Row rows[] = {
        // cx24116 on the DW2104: its commands and one 1350 ms pass for
        // DVB-S; with code 0 also one DVB-S2 try of two passes.
        {Personality::Cx24116, 1450, 4300},
        {Personality::Ds3000, 600, 1150},
        // m88ds3103: the 3 s its driver gives the chip before the zigzag's
        // next set_frontend, and it reports nothing before a lock.
        {Personality::M88ds3103, 3050, 6100},
        {Personality::M88rs6000, 3050, 6100},
        // m88rs2000: the zigzag's first position, DVB-S only.
        {Personality::M88rs2000, 2750, 2750},
        {Personality::Stv0900, 850, 850},
        {Personality::Stv090x, 450, 450},
        {Personality::Stb0899, 450, 900},
        {Personality::Stv0299, 200, 200},
    };
    for (const Row &row : rows) {
        for (bool noise : {false, true}) {
            const char *name = linuxdvb::fake::personalityName(row.p);
            const char *with = noise ? ", SIGNAL on noise" : "";
            QTest::addRow("%s code 34%s", name, with) << row.p << 34u << noise << row.explicitMs;
            QTest::addRow("%s code 0%s", name, with) << row.p << 0u << noise << row.autoMs;
        }
    }
}

void TestDrivers::emptyPoint()
{
    QFETCH(Personality, personality);
    QFETCH(unsigned, code);
    QFETCH(bool, noise);
    QFETCH(int, maxMs);
    PlugOptions options;
    options.signalOnNoise = noise;
    Rig rig(personality, options);
    QVERIFY(rig.start());
    rig.tuneDvbs(code);
    const std::int64_t before = rig.kernel.now();
    const Reading r = rig.tuneDvbs(code);
    const std::int64_t cost = rig.kernel.now() - before;
    QVERIFY(rig.tuned);
    QCOMPARE(r.quality, 0);
    QVERIFY2(cost <= maxMs, qPrintable(QStringLiteral("%1 ms").arg(cost)));
    rig.receiver.refresh();
    QCOMPARE(rig.query().quality, 0);
}

void TestDrivers::unplugAndReplug_data()
{
    addPersonalityRows();
}

void TestDrivers::unplugAndReplug()
{
    QFETCH(Personality, personality);
    Rig rig(personality);
    rig.kernel.setSky({dvbsCarrier()});
    QVERIFY(rig.start());
    QVERIFY(rig.tuneDvbs(34).quality > 0);
    QCOMPARE(QString::fromStdString(rig.receiver.statusText()), QString());

    // The thread's next reading meets ENODEV: 0/0 from then on.
    rig.kernel.unplug(0, 0);
    rig.receiver.refresh();
    QCOMPARE(rig.query().quality, 0);
    QCOMPARE(rig.query().level, 0);
    QCOMPARE(QString::fromStdString(rig.receiver.statusText()), kUnplugged);

    // The next tune closes the frontend and finds nothing yet.
    rig.kernel.advance(linuxdvb::kRediscoverMs);
    rig.kernel.clearJournal();
    QVERIFY(!rig.tune(34, 11766, 0, 9750).quality);
    QCOMPARE(lines(rig.kernel.journal()), QStringList{"close /dev/dvb/adapter0/frontend0"});
    QCOMPARE(QString::fromStdString(rig.receiver.statusText()), kUnplugged);

    // Plugged in again: found at the next tune after the pause, same port
    // and code as before.
    rig.kernel.plug(0, 0, personality);
    rig.receiver.tune(27500, 11766, 0, 9750);
    QCOMPARE(rig.query().quality, 0); // too soon after the last look
    rig.kernel.advance(linuxdvb::kRediscoverMs);
    QVERIFY(rig.receiver.tune(27500, 11766, 0, 9750));
    QVERIFY(rig.query().quality > 0);
    QCOMPARE(QString::fromStdString(rig.receiver.statusText()), QString());

    // Unplugged in the middle of a tune: that tune reads 0/0.
    rig.kernel.unplug(0, 0);
    rig.receiver.tune(27500, 11804, 0, 9750);
    QCOMPARE(rig.query().quality, 0);
    QCOMPARE(QString::fromStdString(rig.receiver.statusText()), kUnplugged);
}

// Statistics reads of 400 ms (slow I2C behind USB): after the first one the
// tune leaves them to the background thread, so a query right after a tune
// costs nothing and already says locked; the thread then brings the figures.
void TestDrivers::slowStatistics_data()
{
    addPersonalityRows();
}

void TestDrivers::slowStatistics()
{
    QFETCH(Personality, personality);
    PlugOptions slow;
    slow.statisticsMs = 400;
    Rig rig(personality, slow);
    rig.kernel.setSky({dvbsCarrier()});
    QVERIFY(rig.start());
    rig.tuneDvbs(34); // the first tune measures them

    const std::int64_t before = rig.kernel.now();
    const int readsBefore = rig.kernel.statisticsReads();
    rig.receiver.tune(27500, 11766, 0, 9750);
    const std::int64_t tuneCost = rig.kernel.now() - before;
    const int statusReads = rig.kernel.statusReads();
    const Reading primed = rig.query();
    QCOMPARE(rig.kernel.statisticsReads(), readsBefore);
    QCOMPARE(rig.kernel.statusReads(), statusReads);
    const std::int64_t late = rig.kernel.now() - *rig.kernel.lockReportedAt(0, 0);
    QVERIFY2(late <= 60,
             qPrintable(QStringLiteral("%1 ms after the lock, %2 in all").arg(late).arg(tuneCost)));
    QCOMPARE(primed.quality, 1);
    QCOMPARE(primed.level, 0);

    const Reading full = rig.later();
    QVERIFY(full.quality > 1);
    QVERIFY(full.level > 0);
}

// With the library's own thread: a query while that thread is stuck in a
// statistics read still returns at once, with the state of the last tune.
void TestDrivers::queryWhileTheThreadReads()
{
    Kernel kernel;
    kernel.plug(0, 0, Personality::Stv090x);
    kernel.setSky({dvbsCarrier()});
    Receiver::Options options;
    options.background = true;
    options.settleMs = 0;
    options.refreshMs = 1;
    Receiver receiver(kernel, options);
    QVERIFY(receiver.init(nullptr));
    receiver.setFecCode(34);
    QVERIFY(receiver.tune(27500, 11766, 0, 9750));
    int q = -1, l = -1;
    receiver.query(q, l);
    QVERIFY(q > 0);

    std::mutex mutex;
    std::condition_variable changed;
    bool blocked = false, released = false;
    bool blockedAgain = false, releasedAgain = false;
    int statusReadsAtRetune = INT_MAX;
    const std::thread::id testThread = std::this_thread::get_id();
    // Whatever check fails below, the thread is let go before the receiver
    // waits for it.
    struct LetGo
    {
        std::function<void()> run;
        ~LetGo() { run(); }
    } letGo{[&] {
        {
            std::lock_guard lock(mutex);
            released = releasedAgain = true;
        }
        changed.notify_all();
        kernel.setStatisticsHook({});
    }};
    kernel.setStatisticsHook([&] {
        if (std::this_thread::get_id() == testThread)
            return;
        std::unique_lock lock(mutex);
        if (!blocked) {
            blocked = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        } else if (kernel.statusReads() > statusReadsAtRetune && !blockedAgain) {
            // The thread's first reading for the newer tune.
            blockedAgain = true;
            changed.notify_all();
            changed.wait(lock, [&] { return releasedAgain; });
        }
    });
    {
        std::unique_lock lock(mutex);
        QVERIFY(changed.wait_for(lock, std::chrono::seconds(5), [&] { return blocked; }));
    }
    QElapsedTimer timer;
    timer.start();
    int q2 = -1, l2 = -1;
    for (int i = 0; i < 1000; ++i)
        receiver.query(q2, l2);
    QVERIFY2(timer.elapsed() < 100, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(q2, q);

    // A tune to an empty point while the thread still reads the carrier's
    // figures: what it read belongs to the previous tune and is dropped.
    QVERIFY(receiver.tune(27500, 11804, 0, 9750));
    {
        std::lock_guard lock(mutex);
        statusReadsAtRetune = kernel.statusReads();
        released = true;
    }
    changed.notify_all();
    {
        std::unique_lock lock(mutex);
        QVERIFY(changed.wait_for(lock, std::chrono::seconds(5), [&] { return blockedAgain; }));
    }
    receiver.query(q2, l2);
    QCOMPARE(q2, 0);
    {
        std::lock_guard lock(mutex);
        releasedAgain = true;
    }
    changed.notify_all();
    kernel.setStatisticsHook({});
    receiver.release(); // stops the thread
    receiver.query(q2, l2);
    QCOMPARE(q2, 0);
}

void TestDrivers::statusText_data()
{
    QTest::addColumn<int>("openError");
    QTest::addColumn<bool>("readOnlyToo");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("text");
    QTest::newRow("all well") << 0 << false << true << QString();
    QTest::newRow("no receiver") << 0 << false << false
                                 << QStringLiteral("Спутниковый приёмник не найден.");
    QTest::newRow("no permission")
        << EACCES << true << true
        << QStringLiteral("Нет доступа к приёмнику (/dev/dvb/adapter0/frontend0). Добавьте "
                          "пользователя в группу video и войдите в систему заново.");
    QTest::newRow("busy") << EBUSY << false << true
                          << QStringLiteral(
                                 "Приёмник (/dev/dvb/adapter0/frontend0) занят другой программой.");
}

void TestDrivers::statusText()
{
    QFETCH(int, openError);
    QFETCH(bool, readOnlyToo);
    QFETCH(bool, present);
    QFETCH(QString, text);
    Kernel kernel;
    if (present) {
        PlugOptions options;
        options.openError = openError;
        options.readOnlyOpenFails = readOnlyToo;
        kernel.plug(0, 0, Personality::M88ds3103, options);
    }
    Receiver receiver(kernel);
    QCOMPARE(receiver.init(nullptr), text.isEmpty());
    QCOMPARE(QString::fromStdString(receiver.statusText()), text);
}

// Candidates are looked at read-only; only the chosen one is opened
// read-write, which is what starts a frontend's thread and firmware.
void TestDrivers::probesReadOnly()
{
    Kernel kernel;
    PlugOptions busy;
    busy.openError = EBUSY;
    kernel.plug(0, 0, Personality::Stv0900, busy);
    kernel.plug(0, 1, Personality::Stv0900);
    kernel.plug(1, 0, Personality::Cx24116);
    Receiver receiver(kernel);
    QVERIFY(receiver.init(nullptr));
    QCOMPARE(receiver.devicePath(), std::string("/dev/dvb/adapter0/frontend1"));
    const QStringList opens = {
        "open ro /dev/dvb/adapter0/frontend0",        "close /dev/dvb/adapter0/frontend0",
        "open rw /dev/dvb/adapter0/frontend0 failed", "open ro /dev/dvb/adapter0/frontend1",
        "close /dev/dvb/adapter0/frontend1",          "open rw /dev/dvb/adapter0/frontend1"};
    QCOMPARE(lines(kernel.journal()).mid(0, opens.size()), opens);
    // The frontend after it is never looked at.
    QCOMPARE(lines(kernel.journal()).filter(QStringLiteral("adapter1")), QStringList{});
    QCOMPARE(receiver.family().family, linuxdvb::Family::Stv0900);
}

// A frontend that also does cable reports its limits in Hz until a
// satellite system is selected; read then, they are the satellite band.
void TestDrivers::limitsWithSatelliteSystem()
{
    PlugOptions combo;
    combo.cableFirst = true;
    Rig rig(Personality::Stv090x, combo);
    rig.kernel.setSky({dvbsCarrier()});
    QVERIFY(rig.start());
    QVERIFY(rig.tuneDvbs(34).quality > 0);
    // IF 940 MHz: below the satellite band, though above the cable one's start.
    QVERIFY(!rig.receiver.tune(27500, 10690, 0, 9750));
}

// The kernel's own rules for the legacy statistics calls, as a real kernel
// answered them (dvb_frontend_handle_ioctl): a driver without the call gets
// ENOTSUPP (524) whether the frontend's thread runs or not; one with it gets
// EAGAIN while no one holds the frontend read-write.
void TestDrivers::legacyStatisticsAsTheCoreAnswers_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<bool>("snr"); // else the strength
    QTest::addColumn<bool>("writer");
    QTest::addColumn<int>("error"); // 0: a value
    // m88rs6000: its frontend has no read_signal_strength and its tuner
    // (m88rs6000t) gives none (an m88ds3103 has the ts2022's on its bridges).
    QTest::newRow("call missing, no thread") << Personality::M88rs6000 << false << false << 524;
    QTest::newRow("call missing, thread") << Personality::M88rs6000 << false << true << 524;
    QTest::newRow("call there, no thread") << Personality::Ds3000 << true << false << EAGAIN;
    QTest::newRow("call there, thread") << Personality::Ds3000 << true << true << 0;
}

void TestDrivers::legacyStatisticsAsTheCoreAnswers()
{
    QFETCH(Personality, personality);
    QFETCH(bool, snr);
    QFETCH(bool, writer);
    QFETCH(int, error);
    Kernel kernel;
    kernel.plug(0, 0, personality);
    const std::string path = "/dev/dvb/adapter0/frontend0";
    const int rw = writer ? kernel.openDevice(path, O_RDWR | O_NONBLOCK) : -1;
    if (writer)
        QVERIFY(rw >= 0);
    const int ro = kernel.openDevice(path, O_RDONLY | O_NONBLOCK);
    QVERIFY(ro >= 0);
    std::uint16_t value = 0;
    QCOMPARE(kernel.ioctl(ro, snr ? FE_READ_SNR : FE_READ_SIGNAL_STRENGTH, &value), -error);
}

// The event queue as a real kernel keeps it: a tune empties it and queues
// status 0, then the frontend's thread queues each change of status it sees,
// the lock among them.
void TestDrivers::eventsAfterATune_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<bool>("carrier");
    QTest::newRow("ds3000 carrier") << Personality::Ds3000 << true;
    QTest::newRow("m88ds3103 carrier") << Personality::M88ds3103 << true;
    QTest::newRow("stv090x carrier") << Personality::Stv090x << true;
    QTest::newRow("ds3000 empty point") << Personality::Ds3000 << false;
}

void TestDrivers::eventsAfterATune()
{
    QFETCH(Personality, personality);
    QFETCH(bool, carrier);
    Kernel kernel;
    kernel.plug(0, 0, personality);
    kernel.setSky({dvbsCarrier()});
    const int fd = kernel.openDevice("/dev/dvb/adapter0/frontend0", O_RDWR | O_NONBLOCK);
    QVERIFY(fd >= 0);
    auto drain = [&] {
        QList<unsigned> statuses;
        for (int i = 0; i < 16; ++i) {
            dvb_frontend_event event{};
            if (kernel.ioctl(fd, FE_GET_EVENT, &event) != 0)
                break;
            statuses << static_cast<unsigned>(event.status);
        }
        return statuses;
    };
    QVERIFY(drain().isEmpty()); // nothing queued by the open
    dtv_property p[6]{};
    p[0].cmd = DTV_DELIVERY_SYSTEM;
    p[0].u.data = SYS_DVBS;
    p[1].cmd = DTV_FREQUENCY;
    p[1].u.data = carrier ? 2'016'000 : 1'750'000;
    p[2].cmd = DTV_SYMBOL_RATE;
    p[2].u.data = 27'500'000;
    p[3].cmd = DTV_INNER_FEC;
    p[3].u.data = FEC_3_4;
    p[4].cmd = DTV_MODULATION;
    p[4].u.data = QPSK;
    p[5].cmd = DTV_TUNE;
    dtv_properties properties{6, p};
    QCOMPARE(kernel.ioctl(fd, FE_SET_PROPERTY, &properties), 0);
    kernel.advance(5000);
    const QList<unsigned> statuses = drain();
    QVERIFY(!statuses.isEmpty());
    QCOMPARE(statuses.first(), 0u);
    QCOMPARE(bool(statuses.last() & FE_HAS_LOCK), carrier);
    QVERIFY(drain().isEmpty()); // each change once
}

ORVANTA_TEST(TestDrivers)
#include "test_drivers.moc"
