#include "app/form1.h"
#include "app/globals.h"
#include "monitor/form5.h"
#include "monitor/form7.h"
#include "scan/form2.h"
#include "scan/form3.h"
#include "scan/form4.h"
#include "scan/form6.h"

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

} // namespace

void createForms()
{
    initResources();
    Form1 = new TForm1;
    // Armed only now: the main window's start-up saw no other window, as when
    // all seven were made in a row.
    Form2.arm(make<TForm2>);
    Form3.arm(make<TForm3>);
    Form4.arm(make<TForm4>);
    Form5.arm(make<TForm5>);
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
