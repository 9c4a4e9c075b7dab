// The DVB-S2 FEC search: one transponder tuned with each FEC/modulation
// setting in turn, the figures of each listed in TForm6.
#include "app/form1.h"
#include "app/form6.h"
#include "app/globals.h"
#include "platform/activity.h"
#include "runners/fecrunner.h"
#include "scan/fecsearch.h"
#include "scan/progress.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {
bool g_fecSearchRunning = false;
} // namespace

void TForm1::SpeedButton7Click()
{
    // The search lets messages run, so its own button could start it again
    // inside itself: the nested run would clear the list and the outer one
    // would go on listing readings under the wrong setting names.
    const platform::ActivityScope running(g_fecSearchRunning);
    if (running.refused())
        return;
    if (!hasFrequencyAndSymbolRate())
        return;

    Form6->show();
    QListWidget *list = Form6->ListBox1;
    list->clear();
    list->addItems(scan::fecSearchHeader(Edit1->text(), Edit2->text(), ComboBox1->currentText()));

    beginTuningActivity();
    struct Front : runners::FecFrontEnd
    {
        QListWidget *list;
        explicit Front(QListWidget *l) : list(l) {}
        void line(const QString &text) override { list->addItem(text); }
        void progress(int tried, int total) override
        {
            Form6->Progress->setText(scan::fecProgressText(tried, total));
        }
    } front(list);
    runners::runFecSearch(DeviceLibrary, tuningFields(), MainWindowTuning, front);
}
