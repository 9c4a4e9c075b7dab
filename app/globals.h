#pragma once
// The global state of the main window's unit: one instance for the process,
// every item keeps its last value until an activity changes it.
#include "platform/library.h"
#include "receiver/tuningvalue.h"
#include "widgets/lazywindow.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;

extern QString WorkDir;
extern QString TransponderDir;
// Bare names of the list files found at start-up; entry n - 1 here belongs to
// item n - 1 of the satellite list. It grows with the files found.
extern QStringList SatelliteFiles;
// The same names as the file system's bytes, for opening them.
extern QList<QByteArray> SatelliteFileBytes;
extern int SatelliteFileCount;
extern platform::LibraryHandle DeviceLibrary;

// The main window's tuning: the values it last sent, which it hands to the
// tuning rules to fill and send. The five names below are its fields.
extern receiver::Tuning MainWindowTuning;
extern int &TuneFrequency;    // MHz
extern int &TuneSymbolRate;   // kS/s
extern int &TunePolarization; // 0 vertical, 1 horizontal
extern int &TuneLof;          // MHz
extern std::uint8_t &TuneFecCode;

// How far the meter got: started by a lock, a log start or a FEC search, and
// told by the level window's close to end at its next tick. The numbers are
// the state's own values.
enum class MeterPhase : int {
    Idle = 0,
    Started = 1,
    LevelWindowClosed = 5,
};
extern MeterPhase MeterState;
extern int CaughtCount;

extern TForm1 *Form1;
// Made at their first use (see createForms).
extern platform::LazyWindow<TForm2> Form2;
extern platform::LazyWindow<TForm3> Form3;
extern platform::LazyWindow<TForm4> Form4;
extern platform::LazyWindow<TForm5> Form5;
extern platform::LazyWindow<TForm6> Form6;
extern platform::LazyWindow<TForm7> Form7;

// Back to the start values (tests run many program lives in one process).
void resetGlobals();
