#pragma once
// The blind search's measured point; its text rules are in blindrules.h.
#include "receiver/device.h"
#include "scan/blindrules.h"

#include <QString>

// Tunes one point through `library` and returns its quality (0 when the query
// is missing): the tuning's FEC code, tune on a copy (the library may write
// the frequency back), let messages run at most once a millisecond, query.
// Every export is looked up again.
int MeasurePoint(receiver::LibraryHandle library, receiver::Tuning tuning);
