#include "scan/blindsearch.h"

#include "app/globals.h"
#include "receiver/tuning.h"

platform::LibraryHandle BlindSearchLibrary = nullptr;

int MeasurePoint(int symbolRateKs, int frequencyMHz, int polarization, int lofMHz)
{
    // The library may write through the address; the copy keeps the caller's value.
    int frequencyCopy = frequencyMHz;
    receiver::ReadPlan plan;
    plan.throttledMessages = true;
    receiver::Reading reading;
    receiver::tuneAndRead(BlindSearchLibrary, TuneFecCode, symbolRateKs, &frequencyCopy,
                          polarization, lofMHz, plan, reading);
    return reading.quality;
}
