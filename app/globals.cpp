#include "app/globals.h"

#include "receiver/device.h"

QString WorkDir;
QString TransponderDir;
QStringList SatelliteFiles;
QList<QByteArray> SatelliteFileBytes;
int SatelliteFileCount = 0;
platform::LibraryHandle DeviceLibrary = nullptr;
receiver::Tuning MainWindowTuning;
int &TuneFrequency = MainWindowTuning.frequencyMHz;
int &TuneSymbolRate = MainWindowTuning.symbolRateKs;
int &TunePolarization = MainWindowTuning.polarization;
int &TuneLof = MainWindowTuning.lofMHz;
std::uint8_t &TuneFecCode = MainWindowTuning.fecCode;
MeterPhase MeterState = MeterPhase::Idle;
int CaughtCount = 0;
TForm1 *Form1 = nullptr;
platform::LazyWindow<TForm2> Form2;
platform::LazyWindow<TForm3> Form3;
platform::LazyWindow<TForm4> Form4;
platform::LazyWindow<TForm5> Form5;
platform::LazyWindow<TForm6> Form6;
platform::LazyWindow<TForm7> Form7;

void resetGlobals()
{
    WorkDir.clear();
    TransponderDir.clear();
    SatelliteFiles.clear();
    SatelliteFileBytes.clear();
    SatelliteFileCount = 0;
    DeviceLibrary = nullptr;
    MainWindowTuning = {};
    MeterState = MeterPhase::Idle;
    CaughtCount = 0;
    receiver::resetStatusAnnouncements();
}
