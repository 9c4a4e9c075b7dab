#include "scan/blindsearch.h"

#include "receiver/tuning.h"

int MeasurePoint(receiver::LibraryHandle library, receiver::Tuning tuning)
{
    receiver::ReadPlan plan;
    plan.throttledMessages = true;
    receiver::Reading reading;
    receiver::tuneAndRead(library, tuning, plan, reading);
    return reading.quality;
}
