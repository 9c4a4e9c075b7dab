#pragma once
// The lock and its meter as one runner for every front end: the tuning
// sequence on the chosen transponder, then at each tick (800 ms in the
// window, --interval in the command) a reading with the library's own
// figures and trouble text, and at each log tick a reading for the log.
// The front end owns the clock: the window's timers, the command's loop.
#include "monitor/live.h"
#include "platform/activity.h"
#include "receiver/tuning.h"

#include <optional>

namespace runners {

// One meter tick.
struct MeterReading
{
    int quality = 0;
    int level = 0;
    // The library's own figures, when it has them.
    std::optional<OrvantaSignalEx> figures;
    // What the library says is wrong with the receiver (no receiver, no
    // permission); empty when nothing is.
    QString trouble;
    // The library's lock flag when it gives one, else a quality above 0.
    bool locked = false;
};

class MeterRunner
{
public:
    explicit MeterRunner(platform::LibraryHandle library) : m_library(library) {}

    // The lock: the tuning sequence on `tuning` with `fields`; messages run
    // once, between tune and query.
    void lock(const receiver::TuningFields &fields, receiver::Tuning &tuning);

    // A meter tick: lets messages run, then reads. Nothing when a Stop or a
    // log start was handled there: the tick ends with the meter off.
    std::optional<MeterReading> tick();
    // The tick's second message point (the window repaints its numbers):
    // false when a Stop or a log start was handled there.
    bool afterShown();

    // A log tick: lets messages run, then reads. Nothing when a Stop was
    // handled there: no line, and the log stays off.
    std::optional<receiver::Reading> logTick();

    // The tick as the live page and the command's lines take it: on the
    // tuning the meter runs on, the transponder the front end knows it by,
    // the site where the dish is, the tick counted from 1.
    monitor::LiveReading live(const MeterReading &reading, const receiver::Tuning &tuning,
                              const monitor::LiveTransponder &transponder,
                              const std::optional<monitor::Site> &site);

private:
    platform::LibraryHandle m_library;
    platform::EndRequests m_tickStart{};
    std::uint64_t m_ticks = 0;
};

} // namespace runners
