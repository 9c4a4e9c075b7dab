#pragma once
// How long activities are stopped and kept from running twice. The activities
// let window messages run between their steps, so the user's requests are
// handled in the middle of them; everything here runs on the GUI thread.
//
// - Stop requests of the lock, the log start and the meter and log ticks: each
//   request bumps a serial number, and the interrupted activity compares it
//   before switching its timer on again, so the user's request wins.
// - One run at a time: ActivityScope refuses an activity that is running
//   already (its own button pressed again at a message point).
// - The program's end: closing the main window makes every later wait and
//   message point raise EndRequested (requestEnd() in platform/wait.h).
#include <cstdint>
#include <functional>

namespace platform {

struct EndRequests
{
    std::uint64_t stops = 0;     // Stop pressed
    std::uint64_t logStarts = 0; // signal log started: the meter freezes

    bool operator==(const EndRequests &) const = default;
};

EndRequests endRequests();
void noteStop();
void noteLogStart();

// Marks an activity running for the scope's life through `running`, the
// activity's own flag, unless it runs already: then the scope is refused and
// does nothing, its end steps included. The end steps run when an entered
// scope ends, whether normally or by an exception.
class ActivityScope
{
public:
    explicit ActivityScope(bool &running, std::function<void()> endSteps = {});
    ~ActivityScope();
    ActivityScope(const ActivityScope &) = delete;
    ActivityScope &operator=(const ActivityScope &) = delete;

    bool refused() const { return m_refused; }

private:
    bool &m_running;
    std::function<void()> m_endSteps;
    bool m_refused;
};

} // namespace platform
