#include "platform/activity.h"

#include <QAbstractButton>

#include <array>

namespace platform {
namespace {
EndRequests g_requests;
std::array<bool, size_t(Activity::Count)> g_running{};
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

void askStop(QAbstractButton *stopButton)
{
    stopButton->setText(kStopRequested);
}

bool stopAsked(const QAbstractButton *stopButton)
{
    return stopButton->text() == kStopRequested;
}

ActivityScope::ActivityScope(Activity activity, std::function<void()> endSteps)
    : m_activity(activity), m_endSteps(std::move(endSteps)), m_refused(g_running[size_t(activity)])
{
    if (!m_refused)
        g_running[size_t(activity)] = true;
}

ActivityScope::~ActivityScope()
{
    if (m_refused)
        return;
    g_running[size_t(m_activity)] = false;
    if (m_endSteps)
        m_endSteps();
}

bool isRunning(Activity activity)
{
    return g_running[size_t(activity)];
}

} // namespace platform
