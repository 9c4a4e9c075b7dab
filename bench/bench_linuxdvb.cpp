// The receiver library for real frontends against each driver personality of
// the fake kernel, in virtual time: what an empty point costs, how long after
// the driver reports a lock the tune returns, and, in real time, how long a
// query takes while the library's own thread sits in a 400 ms statistics
// read. Usage: bench_linuxdvb [tunes per figure, default 40]
#include "devices/include/orvanta_fec_codes.h"
#include "devices/linuxdvb/fake/fake_kernel.h"
#include "devices/linuxdvb/receiver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using linuxdvb::Receiver;
using namespace linuxdvb::fake;

namespace {

struct Figure
{
    double mean = 0;
    double max = 0;
    void add(const std::vector<double> &values)
    {
        if (values.empty())
            return;
        double sum = 0;
        for (double v : values) {
            sum += v;
            max = std::max(max, v);
        }
        mean = sum / static_cast<double>(values.size());
    }
};

// A carrier where the tune looks, DVB-S2 where the frontend has it.
Carrier carrierAt(std::uint32_t ifKHz, int symbolRateKs, bool s2)
{
    Carrier c;
    c.ifKHz = ifKHz;
    c.symbolRate = static_cast<std::uint32_t>(symbolRateKs) * 1000;
    c.system = s2 ? SYS_DVBS2 : SYS_DVBS;
    c.modulation = s2 ? PSK_8 : QPSK;
    c.fec = s2 ? FEC_2_3 : FEC_3_4;
    c.pilot = PILOT_ON;
    return c;
}

// Virtual ms of a tune of an empty point, after one tune there has set up
// the LNB.
Figure emptyPoint(Personality p, unsigned code, int tunes)
{
    Kernel kernel;
    kernel.plug(0, 0, p);
    Receiver receiver(kernel);
    receiver.init(nullptr);
    receiver.setFecCode(code);
    receiver.tune(27500, 11000, 0, 9750);
    std::vector<double> costs;
    for (int i = 0; i < tunes; ++i) {
        const std::int64_t before = kernel.now();
        receiver.tune(27500, 11000 + i % 7, 0, 9750);
        costs.push_back(static_cast<double>(kernel.now() - before));
    }
    Figure f;
    f.add(costs);
    return f;
}

// Virtual ms from the driver reporting the lock to the tune returning, over
// several symbol rates and so several phases against the 50 ms poll.
Figure lockToReturn(Personality p, int tunes)
{
    const bool s2 = hasDvbS2(p);
    const int rates[] = {27500, 22000, 30000, 5000, 2200};
    Kernel kernel;
    kernel.plug(0, 0, p);
    Receiver receiver(kernel);
    receiver.init(nullptr);
    receiver.setFecCode(s2 ? orvanta::fec::S2_8psk_2_3 : orvanta::fec::S_3_4);
    std::vector<double> delays;
    for (int i = 0; i <= tunes; ++i) {
        const int rate = rates[i % std::size(rates)];
        const std::uint32_t ifKHz = 1'200'000 + static_cast<std::uint32_t>(i) * 20'000;
        kernel.setSky({carrierAt(ifKHz, rate, s2)});
        receiver.tune(rate, 9750 + static_cast<int>(ifKHz / 1000), 0, 9750);
        const auto lock = kernel.lockReportedAt(0, 0);
        if (i > 0 && lock && *lock <= kernel.now()) // the first tune measures statistics
            delays.push_back(static_cast<double>(kernel.now() - *lock));
    }
    Figure f;
    f.add(delays);
    return f;
}

// Real microseconds of a query while the library's thread is inside a
// statistics read that takes 400 ms.
Figure queryDuringSlowRead(Personality p)
{
    Kernel kernel;
    kernel.plug(0, 0, p);
    kernel.setSky({carrierAt(2'016'000, 27500, false)});
    Receiver::Options options;
    options.background = true;
    options.settleMs = 0;
    options.refreshMs = 0;
    Receiver receiver(kernel, options);
    receiver.init(nullptr);
    receiver.setFecCode(34);
    receiver.tune(27500, 11766, 0, 9750);
    std::atomic<bool> inRead{false};
    kernel.setStatisticsHook([&] {
        inRead = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        inRead = false;
    });
    using Clock = std::chrono::steady_clock;
    std::vector<double> micros;
    const auto end = Clock::now() + std::chrono::milliseconds(900);
    while (Clock::now() < end) {
        if (!inRead) {
            std::this_thread::yield();
            continue;
        }
        int q = 0, l = 0;
        const auto t0 = Clock::now();
        receiver.query(q, l);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kernel.setStatisticsHook({});
    receiver.release();
    Figure f;
    f.add(micros);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    const int tunes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    std::printf("Virtual time; the old wait was 518 ms per try at 27 500 kS/s, "
                "twice with code 0.\n\n");
    std::printf("%-18s %17s %17s %21s %23s\n", "personality", "empty pt code 34", "empty pt code 0",
                "lock->return ms", "query us (400 ms read)");
    std::printf("%-18s %17s %17s %21s %23s\n", "", "mean / max ms", "mean / max ms", "mean / max",
                "mean / max");
    for (Personality p : allPersonalities()) {
        const Figure e34 = emptyPoint(p, 34, tunes);
        const Figure e0 = emptyPoint(p, 0, tunes);
        const Figure lock = lockToReturn(p, tunes);
        const Figure query = queryDuringSlowRead(p);
        std::printf("%-18s %8.0f / %6.0f %8.0f / %6.0f %10.1f / %8.0f %11.2f / %9.2f\n",
                    personalityName(p), e34.mean, e34.max, e0.mean, e0.max, lock.mean, lock.max,
                    query.mean, query.max);
    }
    return 0;
}
