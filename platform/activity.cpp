#include "platform/activity.h"

namespace platform {
namespace {
EndRequests g_requests;
} // namespace

EndRequests endRequests()
{
    return g_requests;
}

void noteStop()
{
    ++g_requests.stops;
}

void noteLogStart()
{
    ++g_requests.logStarts;
}

ActivityScope::ActivityScope(bool &running, std::function<void()> endSteps)
    : m_running(running), m_endSteps(std::move(endSteps)), m_refused(running)
{
    if (!m_refused)
        m_running = true;
}

ActivityScope::~ActivityScope()
{
    if (m_refused)
        return;
    m_running = false;
    if (m_endSteps)
        m_endSteps();
}

} // namespace platform
