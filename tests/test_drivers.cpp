// The receiver library against the fake kernel's driver personalities, each
// written from one of the kernel's satellite drivers: the same scenarios run
// over every personality, in virtual time.
#include "devices/linuxdvb/fake/fake_kernel.h"
#include "devices/linuxdvb/receiver.h"
#include "tests/support/testmain.h"

#include <QElapsedTimer>
#include <QTest>

#include <linux/dvb/frontend.h>

#include <condition_variable>
#include <mutex>

using linuxdvb::Receiver;
using linuxdvb::fake::Carrier;
using linuxdvb::fake::Kernel;
using linuxdvb::fake::Personality;
using linuxdvb::fake::PlugOptions;

Q_DECLARE_METATYPE(linuxdvb::fake::Personality)

namespace {

const QString kUnplugged = QStringLiteral("Приёмник отключён.");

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
    explicit Rig(Personality p, const PlugOptions &options = {}) { kernel.plug(0, 0, p, options); }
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

    Kernel kernel;
    Receiver receiver{kernel};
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
    void slowCarrier_data();
    void slowCarrier();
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
    // stv0299's AGC percentage. stv090x reads 10.99 dB; stv0299 has no dB.
    const Row rows[] = {
        {Personality::Cx24116, 55, 62},   {Personality::Ds3000, 55, 93},
        {Personality::M88ds3103, 55, 86}, {Personality::Stv0900, 55, 50},
        {Personality::Stv090x, 54, 49},   {Personality::Stb0899, 55, 50},
        {Personality::Stv0299, 67, 71},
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
    QVERIFY(!rig.refusedAnything());
}

// The figures of DW_QuerySignalEx: C/N in dB wherever the family's scale has
// dB, the level in dBm only where the driver really gives dBm (not the
// ts2020/ts2022 gain, not an AGC percentage). The sky's carrier is 11 dB at
// -50 dBm; within a dB of either counts as right.
void TestDrivers::figuresInRealUnits_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<bool>("cnKnown");
    QTest::addColumn<bool>("dbmKnown");
    QTest::newRow("cx24116") << Personality::Cx24116 << true << false;
    QTest::newRow("ds3000+ts2020") << Personality::Ds3000 << true << false;
    QTest::newRow("m88ds3103+ts2022") << Personality::M88ds3103 << true << false;
    QTest::newRow("stv0900") << Personality::Stv0900 << true << true;
    QTest::newRow("stv090x") << Personality::Stv090x << true << true;
    QTest::newRow("stb0899") << Personality::Stb0899 << true << true;
    QTest::newRow("stv0299") << Personality::Stv0299 << false << false;
}

void TestDrivers::figuresInRealUnits()
{
    QFETCH(Personality, personality);
    QFETCH(bool, cnKnown);
    QFETCH(bool, dbmKnown);
    Rig rig(personality);
    rig.kernel.setSky({dvbsCarrier()});
    QVERIFY(rig.start());
    QVERIFY(!rig.receiver.queryReal().tuned);
    rig.tuneDvbs(34);
    rig.later();
    const auto real = rig.receiver.queryReal();
    QVERIFY(real.tuned);
    QCOMPARE(real.status & FE_HAS_LOCK, unsigned(FE_HAS_LOCK));
    QCOMPARE(real.cnDeciDb.has_value(), cnKnown);
    if (cnKnown)
        QVERIFY2(std::abs(*real.cnDeciDb - 110) <= 10, qPrintable(QString::number(*real.cnDeciDb)));
    QCOMPARE(real.levelDeciDbm.has_value(), dbmKnown);
    if (dbmKnown)
        QVERIFY2(std::abs(*real.levelDeciDbm + 500) <= 10,
                 qPrintable(QString::number(*real.levelDeciDbm)));
    // An empty point: the flags say so, and no C/N is made up.
    rig.kernel.setSky({});
    rig.tuneDvbs(34);
    const auto empty = rig.receiver.queryReal();
    QVERIFY(empty.tuned);
    QCOMPARE(empty.status & FE_HAS_LOCK, 0u);
    QVERIFY(!empty.cnDeciDb);
}

void TestDrivers::lockDvbS2_data()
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
    // 13 dB, -55 dBm.
    const Row rows[] = {
        {Personality::Cx24116, 65, 56},   {Personality::Ds3000, 65, 92},
        {Personality::M88ds3103, 65, 86}, {Personality::Stv0900, 65, 45},
        {Personality::Stv090x, 64, 44},   {Personality::Stb0899, 65, 45},
    };
    for (const Row &row : rows) {
        for (unsigned code : {110u, 0u}) {
            QTest::addRow("%s code %u", linuxdvb::fake::personalityName(row.p), code)
                << row.p << code << row.quality << row.level;
        }
    }
}

void TestDrivers::lockDvbS2()
{
    QFETCH(Personality, personality);
    QFETCH(unsigned, code);
    QFETCH(int, quality);
    QFETCH(int, level);
    Rig rig(personality);
    rig.kernel.setSky({dvbs2Carrier()});
    QVERIFY(rig.start());
    QCOMPARE(rig.tuneDvbs2(code).quality, quality);
    QVERIFY(rig.locked());
    QCOMPARE(rig.later().level, level);
    // cx24116 refuses FEC auto for DVB-S2: code 0 must never ask for it.
    QVERIFY(!rig.refusedAnything());
    // A second tune of the same carrier with code 0 starts with what
    // locked, so it costs one try.
    const std::int64_t before = rig.kernel.now();
    QVERIFY(rig.tuneDvbs2(0).quality > 0);
    QVERIFY2(rig.kernel.now() - before < 800,
             qPrintable(QString::number(rig.kernel.now() - before)));
}

// A 2200 kS/s carrier takes the demodulators far longer to acquire; the
// wait grows with it. stb0899's driver takes nothing below 5000 kS/s.
void TestDrivers::slowCarrier_data()
{
    addPersonalityRows();
}

void TestDrivers::slowCarrier()
{
    QFETCH(Personality, personality);
    Carrier slow = dvbsCarrier();
    slow.symbolRate = 2'200'000;
    Rig rig(personality);
    rig.kernel.setSky({slow});
    QVERIFY(rig.start());
    const Reading r = rig.tune(34, 11766, 0, 9750, 2200);
    if (personality == Personality::Stb0899) {
        QVERIFY(!rig.tuned);
        QCOMPARE(r.quality, 0);
        return;
    }
    QVERIFY(rig.locked());
    QVERIFY(r.quality > 0);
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
// point before it has set the LNB up). cx24116 holds the frontend for its
// own 500 ms lock loop, stv090x for its search; drivers that report nothing
// before the lock are waited for the whole acquisition time, twice with
// code 0 where DVB-S and DVB-S2 are separate searches.
void TestDrivers::emptyPoint_data()
{
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<unsigned>("code");
    QTest::addColumn<int>("maxMs");
    struct Row
    {
        Personality p;
        int explicitMs, autoMs;
    };
    const Row rows[] = {
        {Personality::Cx24116, 600, 600},     {Personality::Ds3000, 900, 1800},
        {Personality::M88ds3103, 1150, 2300}, {Personality::Stv0900, 850, 850},
        {Personality::Stv090x, 450, 450},     {Personality::Stb0899, 450, 900},
        {Personality::Stv0299, 200, 200},
    };
    for (const Row &row : rows) {
        QTest::addRow("%s code 34", linuxdvb::fake::personalityName(row.p))
            << row.p << 34u << row.explicitMs;
        QTest::addRow("%s code 0", linuxdvb::fake::personalityName(row.p))
            << row.p << 0u << row.autoMs;
    }
}

void TestDrivers::emptyPoint()
{
    QFETCH(Personality, personality);
    QFETCH(unsigned, code);
    QFETCH(int, maxMs);
    Rig rig(personality);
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
    QVERIFY2(tuneCost < 1000, qPrintable(QString::number(tuneCost)));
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
    kernel.setStatisticsHook([&] {
        std::unique_lock lock(mutex);
        blocked = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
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
    {
        std::lock_guard lock(mutex);
        released = true;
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

ORVANTA_TEST(TestDrivers)
#include "test_drivers.moc"
