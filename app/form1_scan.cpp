// The scan of all transponders of the chosen satellite: each line of the
// transponder list is tuned and measured in turn, listed in the report window,
// and the caught ones are drawn as bars in the charts window.
#include "app/form1.h"
#include "app/form2.h"
#include "app/form4.h"
#include "app/globals.h"
#include "platform/activity.h"
#include "platform/wait.h"
#include "runners/scanrunner.h"
#include "scan/scanrules.h"
#include "widgets/chart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {
bool g_scanRunning = false;
} // namespace

namespace {

// The scan as the main window runs it: its fields read at each line as they
// stand then, the report and counters in the report window.
class WindowScan : public runners::ScanFrontEnd
{
public:
    explicit WindowScan(TForm1 &form) : m_form(form) {}

    bool stopRequested() override { return Form2->stopAsked(); }
    std::optional<QString> line(int index) override
    {
        if (index >= m_form.ComboBox4->count())
            return std::nullopt;
        return m_form.ComboBox4->itemText(index);
    }
    int fecEntry(int) override { return m_form.ComboBox6->currentIndex(); }
    receiver::Lnb converter() override { return m_form.converter(); }
    bool higherAccuracy() override { return m_form.CheckBox1->isChecked(); }
    bool caughtOnly() override { return m_form.CheckBox2->isChecked(); }

    void lineStarted(int index) override
    {
        Form2->Label8->setText(QString::number(index + 1));
        Form2->Label8->adjustSize();
    }
    void fecEntryChosen(int entry) override { m_form.ComboBox6->setCurrentIndex(entry); }
    // The blind search sends the code the main window sent last.
    void tuned(const receiver::Tuning &tuning) override { TuneFecCode = tuning.fecCode; }
    void reportLine(const QString &line) override { Form2->addLine(line); }
    void caughtCountChanged(int caught) override
    {
        Form2->Label9->setText(QString::number(caught));
        Form2->Label9->adjustSize();
    }
    void bar(const scan::BarPlace &place, const scan::CaughtTable::Entry &e) override
    {
        scan::BarSeries *series[] = {Form4->Series1, Form4->BarSeries1, Form4->BarSeries2};
        series[place.chart - 1]->addBar(place.x, e.quality, e.label, scan::barColour(e.quality));
    }

private:
    TForm1 &m_form;
};

} // namespace

void TForm1::SpeedButton3Click()
{
    // The scan lets messages run, so its own button could start it again
    // inside itself; one scan at a time. However it ends, a line that does not
    // convert included, the buttons come back so that nothing stays locked.
    const platform::ActivityScope running(g_scanRunning, [this] {
        Form2->endStopRequest();
        Form2->SpeedButton1->setEnabled(true);
        SpeedButton1->setEnabled(true);
    });
    if (running.refused())
        return;

    CaughtCount = 0;
    const int lineCount = ComboBox4->count();
    prepareScanWindows(lineCount);

    runners::ScanRunner scan(DeviceLibrary, lineCount, ComboBox6->currentIndex());
    WindowScan front(*this);
    scan.run(front);

    Form4->SpeedButton1->show();
    if (CheckBox4->isChecked())
        Form4->show();
    CaughtCount = scan.caught().caught();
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
