// The channel lock and the converter type choice.
#include "app/form1.h"
#include "app/globals.h"
#include "monitor/form5.h"
#include "platform/activity.h"
#include "receiver/tuning.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

bool TForm1::hasFrequencyAndSymbolRate() const
{
    return !Edit1->text().isEmpty() && !Edit2->text().isEmpty();
}

void TForm1::beginTuningActivity()
{
    MeterState = 1;
    SpeedButton1->setEnabled(false);
    SpeedButton3->setEnabled(false);
    receiver::readTuningParameters(Edit1->text(), Edit2->text(), ComboBox1->currentIndex());
}

void TForm1::SpeedButton1Click()
{
    if (!hasFrequencyAndSymbolRate())
        return;
    Form5->showNoFigures();
    Form5->show();
    beginTuningActivity();
    receiver::Reading reading;
    const receiver::TuningFields fields = tuningFields();
    LMDHiTimer1->stop();
    if (CheckBox5->isChecked())
        startPageServer();

    const platform::EndRequests before = platform::endRequests();
    receiver::TuningSequence(DeviceLibrary, fields, reading);

    // Messages ran inside the tuning. A Stop or log start handled there wins:
    // the meter is not switched on behind the user's back.
    if (platform::endRequests() != before)
        return;
    // A level window closed meanwhile is honoured by the meter: its next tick
    // still runs completely and then ends it.
    LMDHiTimer1->start();
}

void TForm1::ComboBox5Change()
{
    const bool other = ComboBox5->currentIndex() == 2;
    Label2->setVisible(other);
    Edit3->setVisible(other);
}
