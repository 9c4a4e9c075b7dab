// The signal log's start and tick.
#include "app/form1.h"
#include "app/form7.h"
#include "app/globals.h"
#include "monitor/loglines.h"
#include "platform/activity.h"
#include "platform/wait.h"
#include "receiver/tuning.h"
#include "runners/meterrunner.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

void TForm1::SpeedButton6Click()
{
    if (!hasFrequencyAndSymbolRate())
        return;
    // As the lock, but with the log window, no page server, and the log timer.
    const platform::EndRequests before = tuneFromFields(TuningStart::Log);
    Form7->ListBox1->addItems(
        monitor::logHeader(Edit1->text(), Edit2->text(), ComboBox1->currentText()));
    // A Stop handled during the tuning wins over starting the log timer.
    if (platform::endRequests().stops != before.stops)
        return;
    LMDHiTimer2->start();
}

void TForm1::LMDHiTimer2Timer()
{
    LMDHiTimer2->stop();
    // Stopped meanwhile: no line and the log stays off.
    const std::optional<receiver::Reading> reading = runners::MeterRunner(DeviceLibrary).logTick();
    if (!reading)
        return;
    Form7->ListBox1->addItem(
        monitor::logLine(monitor::logClock(), QLocale(), reading->level, reading->quality));
    LMDHiTimer2->start();
}
