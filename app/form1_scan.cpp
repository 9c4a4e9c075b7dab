// The scan of all transponders of the chosen satellite: each line of the
// transponder list is tuned and measured in turn, listed in the report window,
// and the caught ones are drawn as bars in the charts window.
#include "app/form1.h"
#include "app/globals.h"
#include "platform/activity.h"
#include "platform/wait.h"
#include "scan/chart.h"
#include "scan/form2.h"
#include "scan/form4.h"
#include "scan/scanmeasure.h"
#include "scan/scanrules.h"
#include "scan/stopbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {
bool g_scanRunning = false;
} // namespace

void TForm1::SpeedButton3Click()
{
    // The scan lets messages run, so its own button could start it again
    // inside itself; one scan at a time. However it ends, a line that does not
    // convert included, the buttons come back so that nothing stays locked.
    const platform::ActivityScope running(g_scanRunning, [this] {
        Form2->SpeedButton2->setText(scan::kCancelCaption);
        Form2->SpeedButton1->setEnabled(true);
        SpeedButton1->setEnabled(true);
    });
    if (running.refused())
        return;

    scan::CaughtTable caught;
    CaughtCount = 0;
    const int lineCount = ComboBox4->count();
    prepareScanWindows(lineCount);

    for (int i = 0; i < lineCount; ++i) {
        if (scan::stopAsked(Form2->SpeedButton2))
            break;
        // Another satellite chosen meanwhile may have fewer lines.
        if (i >= ComboBox4->count())
            break;
        scanLine(i, caught);
    }

    drawCaughtBars(caught);
    Form4->SpeedButton1->show();
    if (CheckBox4->isChecked())
        Form4->show();
    CaughtCount = caught.caught();
}

void TForm1::prepareScanWindows(int lineCount)
{
    Form4->SpeedButton1->hide();
    Form4->Series1->clear();
    Form4->BarSeries1->clear();
    Form4->BarSeries2->clear();

    const QString satellite = ComboBox3->currentText();
    const QString mapTitle = QStringLiteral("Спутниковая карта QX");
    const QString onSatellite = QStringLiteral("Спутник: ") + satellite;
    Form4->Chart1->setTitleLines(mapTitle, onSatellite);
    Form4->Chart2->setTitleLines(mapTitle, onSatellite + QStringLiteral(" вторая часть"));
    Form4->Chart3->setTitleLines(mapTitle, onSatellite + QStringLiteral(" третья часть"));

    Form2->Label6->setText(satellite);
    Form2->Label7->setText(QString::number(lineCount));
    Form2->Label8->setText(QStringLiteral("0"));
    Form2->Label9->setText(QStringLiteral("0"));
    for (QLabel *l : {Form2->Label6, Form2->Label7, Form2->Label8, Form2->Label9})
        l->adjustSize();

    SpeedButton1->setEnabled(false);
    Form2->SpeedButton1->setEnabled(false);
    Form2->show();
    Form2->ListBox1->clear();
}

void TForm1::scanLine(int i, scan::CaughtTable &caught)
{
    Form2->Label8->setText(QString::number(i + 1));
    Form2->Label8->adjustSize();

    const QString line = ComboBox4->itemText(i);
    // The line's FEC choice shows in the list even when a later field of the
    // line does not convert.
    int fecIndex = ComboBox6->currentIndex();
    receiver::Tuning tuning;
    try {
        tuning = scan::scanLineTuning(line, fecIndex, ComboBox5->currentText(), Edit3->text());
    } catch (...) {
        ComboBox6->setCurrentIndex(fecIndex);
        throw;
    }
    ComboBox6->setCurrentIndex(fecIndex);
    TuneFecCode = tuning.fecCode;

    const receiver::Reading reading =
        scan::measureScanPoint(DeviceLibrary, tuning, [this] { return CheckBox1->isChecked(); });

    if (scan::listedInReport(reading.quality, CheckBox2->isChecked()))
        Form2->addLine(scan::resultLine(line, reading.quality, reading.level));
    if (reading.quality > 0)
        caught.add(QString::number(tuning.frequencyMHz), reading.quality);
    Form2->Label9->setText(QString::number(caught.caught()));
    Form2->Label9->adjustSize();
}

void TForm1::drawCaughtBars(const scan::CaughtTable &caught)
{
    const QList<scan::CaughtTable::Entry> &entries = caught.entries();
    const QList<scan::BarPlace> places = scan::barPlaces(int(entries.size()));
    scan::BarSeries *series[] = {Form4->Series1, Form4->BarSeries1, Form4->BarSeries2};
    for (int j = 0; j < entries.size(); ++j) {
        platform::processMessages();
        const scan::CaughtTable::Entry &e = entries[j];
        series[places[j].chart - 1]->addBar(places[j].x, e.quality, e.label,
                                            scan::barColour(e.quality));
    }
}
