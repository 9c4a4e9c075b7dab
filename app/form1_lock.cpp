// The channel lock and the converter type choice.
#include "app/form1.h"
#include "app/form5.h"
#include "app/form7.h"
#include "app/globals.h"
#include "platform/activity.h"
#include "receiver/tuning.h"
#include "transponders/line.h"
#include "transponders/listfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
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
    MeterState = MeterPhase::Started;
    SpeedButton1->setEnabled(false);
    SpeedButton3->setEnabled(false);
    receiver::readTuningParameters(MainWindowTuning, Edit1->text(), Edit2->text(),
                                   ComboBox1->currentIndex());
    const int n = ComboBox3->currentIndex();
    LockedSatellite.clear();
    LockedOrbitalPosition.reset();
    LockedTransponder = {};
    if (n >= 0 && n < SatelliteFileBytes.size()) {
        LockedSatellite = ComboBox3->currentText();
        LockedOrbitalPosition = transponders::readOrbitalPositionNative(
            QFile::encodeName(TransponderDir) + SatelliteFileBytes[n]);
        LockedTransponder.satellite = LockedSatellite;
        LockedTransponder.orbitalTenthsEast = LockedOrbitalPosition;
        // The list's line, as long as the fields are still the ones it filled.
        const int line = ComboBox4->currentIndex();
        if (line >= 0) {
            const transponders::LineFields f =
                transponders::fieldsForLine(ComboBox4->itemText(line));
            if (f.frequency == Edit1->text() && f.symbolRate == Edit2->text()) {
                LockedTransponder.lineNumber = line + 1;
                LockedTransponder.line = ComboBox4->itemText(line);
            }
        }
    }
}

platform::EndRequests TForm1::tuneFromFields(TuningStart start)
{
    if (start == TuningStart::Lock) {
        Form5->showNoFigures();
        Form5->show();
    } else {
        Form7->show();
    }
    beginTuningActivity();
    LMDHiTimer1->stop(); // a running meter freezes
    if (start == TuningStart::Lock) {
        if (CheckBox5->isChecked())
            startPageServer();
    } else {
        publishMeterStopped();
        platform::noteLogStart();
    }

    const platform::EndRequests before = platform::endRequests();
    receiver::Reading reading;
    // A typed LOF that is no number stops the sequence here, as it reaches
    // the LOF, with the meter already stopped and the page server started.
    receiver::TuningSequence(DeviceLibrary, tuningFields(), MainWindowTuning, reading);
    return before;
}

void TForm1::SpeedButton1Click()
{
    if (!hasFrequencyAndSymbolRate())
        return;
    const platform::EndRequests before = tuneFromFields(TuningStart::Lock);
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
