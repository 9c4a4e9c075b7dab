// The main window's side of the network page.
#include "app/form1.h"
#include "app/globals.h"
#include "monitor/live.h"
#include "monitor/page.h"
#include "monitor/pageserver.h"
#include "monitor/pointing.h"
#include "platform/textfile.h"
#include "runners/meterrunner.h"

#include <QDateTime>

void TForm1::createNetworkParts()
{
    IdHTTPServer1 = new monitor::PageServer(this);
    IdHTTPServer1->setObjectName(QStringLiteral("IdHTTPServer1"));
}

void TForm1::destroyNetworkParts()
{
    delete IdHTTPServer1;
    IdHTTPServer1 = nullptr;
}

void TForm1::startPageServer()
{
    IdHTTPServer1->start(monitor::pagePort());
}

void TForm1::stopPageServer()
{
    IdHTTPServer1->stop();
}

void TForm1::writePage(int quality, int level)
{
    // A new file renamed over the old one: a request reads either page whole,
    // and an open reader never blocks the write.
    platform::writeFileAtomically(monitor::kPageFileName, monitor::pageBytes(quality, level));
}

void TForm1::publishLive(runners::MeterRunner &meter, const runners::MeterReading &reading)
{
    IdHTTPServer1->publish(
        meter.live(reading, MainWindowTuning, LockedTransponder, monitor::savedSite()));
}

void TForm1::publishMeterStopped()
{
    IdHTTPServer1->publishStopped();
}
