// The signal log's start and tick.
#include "app/form1.h"
#include "app/globals.h"
#include "monitor/form7.h"
#include "monitor/loglines.h"
#include "platform/activity.h"
#include "platform/wait.h"
#include "receiver/tuning.h"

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
    Form7->ListBox1->addItem(QStringLiteral("Частота ") + Edit1->text());
    Form7->ListBox1->addItem(QStringLiteral("Скорость ") + Edit2->text());
    Form7->ListBox1->addItem(QStringLiteral("Поляризация ") + ComboBox1->currentText());
    // A Stop handled during the tuning wins over starting the log timer.
    if (platform::endRequests().stops != before.stops)
        return;
    LMDHiTimer2->start();
}

void TForm1::LMDHiTimer2Timer()
{
    LMDHiTimer2->stop();
    const platform::EndRequests before = platform::endRequests();
    platform::processMessages();
    // Stopped meanwhile: no line and the log stays off.
    if (platform::endRequests().stops != before.stops)
        return;
    receiver::Reading reading;
    receiver::QuerySignal(DeviceLibrary, reading);
    Form7->ListBox1->addItem(
        monitor::logLine(monitor::logClock(), QLocale(), reading.level, reading.quality));
    LMDHiTimer2->start();
}
