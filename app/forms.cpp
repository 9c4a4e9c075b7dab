#include "app/form1.h"
#include "app/form2.h"
#include "app/form3.h"
#include "app/form4.h"
#include "app/form5.h"
#include "app/form6.h"
#include "app/form7.h"
#include "app/globals.h"

static void initResources()
{
    // The resources live in a static library: bring them in explicitly.
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(icons);
}

namespace {

template <class T> T *make()
{
    return new T;
}

// The other windows reach the main window's state only through what it
// gives them here.
TForm2 *makeReport()
{
    auto *w = new TForm2;
    w->chartsWindow = [] { return static_cast<QWidget *>(Form4.get()); };
    return w;
}

TForm3 *makeBlindSearch()
{
    auto *w = new TForm3;
    w->lastFecCode = [] { return TuneFecCode; };
    w->showMainWindow = [] {
        if (Form1)
            Form1->show();
    };
    return w;
}

TForm4 *makeCharts()
{
    auto *w = new TForm4;
    w->caughtCount = [] { return CaughtCount; };
    return w;
}

TForm5 *makeLevelWindow()
{
    auto *w = new TForm5;
    // The meter ends at its next tick.
    w->closed = [] { MeterState = MeterPhase::LevelWindowClosed; };
    return w;
}

} // namespace

void createForms()
{
    initResources();
    Form1 = new TForm1;
    // Armed only now: the main window's start-up saw no other window, as when
    // all seven were made in a row.
    Form2.arm(makeReport);
    Form3.arm(makeBlindSearch);
    Form4.arm(makeCharts);
    Form5.arm(makeLevelWindow);
    Form6.arm(make<TForm6>);
    Form7.arm(make<TForm7>);
}

void destroyForms()
{
    delete Form7.take();
    delete Form6.take();
    delete Form5.take();
    delete Form4.take();
    delete Form3.take();
    delete Form2.take();
    delete Form1;
    Form1 = nullptr;
}
