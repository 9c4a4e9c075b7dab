#include "runners/meterrunner.h"

#include "platform/activity.h"
#include "platform/wait.h"
#include "receiver/device.h"

namespace runners {

void MeterRunner::lock(const receiver::TuningFields &fields, receiver::Tuning &tuning)
{
    receiver::Reading reading;
    receiver::TuningSequence(m_library, fields, tuning, reading);
}

std::optional<MeterReading> MeterRunner::tick()
{
    // A Stop or log start handled while messages run ends this tick with the
    // meter off: the user's request wins over switching the timer on again.
    m_tickStart = platform::endRequests();
    platform::processMessages();
    if (platform::endRequests() != m_tickStart)
        return std::nullopt;

    receiver::Reading reading;
    receiver::QuerySignal(m_library, reading);
    MeterReading r;
    r.quality = reading.quality;
    r.level = reading.level;
    r.figures = receiver::QuerySignalEx(m_library);
    r.trouble = receiver::statusText(m_library).value_or(QString());
    r.locked = monitor::isLocked(r.quality, r.figures);
    return r;
}

bool MeterRunner::afterShown()
{
    platform::processMessages();
    return platform::endRequests() == m_tickStart;
}

std::optional<receiver::Reading> MeterRunner::logTick()
{
    const platform::EndRequests before = platform::endRequests();
    platform::processMessages();
    if (platform::endRequests().stops != before.stops)
        return std::nullopt;
    receiver::Reading reading;
    receiver::QuerySignal(m_library, reading);
    return reading;
}

monitor::LiveReading MeterRunner::live(const MeterReading &reading, const receiver::Tuning &tuning,
                                       const monitor::LiveTransponder &transponder,
                                       const std::optional<monitor::Site> &site)
{
    monitor::LiveReading r =
        monitor::liveReadingFor(reading.quality, reading.level, tuning, reading.figures);
    r.tick = ++m_ticks;
    r.transponder = transponder;
    r.site = site;
    return r;
}

} // namespace runners
