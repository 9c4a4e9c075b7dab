#include "app/globals.h"

#include "receiver/device.h"

QString WorkDir;
QString TransponderDir;
QStringList SatelliteFiles;
QList<QByteArray> SatelliteFileBytes;
int SatelliteFileCount = 0;
platform::LibraryHandle DeviceLibrary = nullptr;
int TuneFrequency = 0;
int TuneSymbolRate = 0;
int TunePolarization = 0;
int TuneLof = 0;
std::uint8_t TuneFecCode = 0;
int MeterState = 0;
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
    TuneFrequency = TuneSymbolRate = TunePolarization = TuneLof = 0;
    TuneFecCode = 0;
    MeterState = 0;
    CaughtCount = 0;
    receiver::resetStatusAnnouncements();
}
