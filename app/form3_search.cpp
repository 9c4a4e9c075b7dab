// The blind search as TForm3 runs it: the runner asks its fields as they
// stand at each step, and the points and carriers it hears go on screen at
// most about 30 times a second.
#include "app/form3.h"
#include "platform/convert.h"
#include "platform/wait.h"
#include "receiver/device.h"
#include "runners/blindrunner.h"
#include "scan/blindsearch.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

using platform::StrToInt;

namespace {
// Display refresh: at most about 30 times a second while a search runs.
constexpr qint64 kFlushIntervalMs = 33;
} // namespace

class TForm3::WindowSearch : public runners::BlindFrontEnd
{
public:
    explicit WindowSearch(TForm3 &form) : f(form) {}

    bool stopRequested() override { return f.stopRequested(); }
    platform::LibraryHandle openReceiver() override
    {
        f.BlindSearchLibrary = platform::loadLibrary(receiver::kLibraryFileName);
        if (f.BlindSearchLibrary)
            receiver::InitDevCtl(f.BlindSearchLibrary);
        return f.BlindSearchLibrary;
    }
    runners::BlindPolarizations polarizations() override
    {
        using P = runners::BlindPolarizations;
        if (f.LMDTextRadioButton1->isChecked())
            return P::Vertical;
        if (f.LMDTextRadioButton2->isChecked())
            return P::Horizontal;
        if (f.LMDTextRadioButton3->isChecked())
            return P::Both;
        return P::None;
    }
    int firstFrequency() override { return StrToInt(f.Edit1->text()); }
    int lastFrequency() override { return StrToInt(f.Edit2->text()); }
    int frequencyStep() override { return f.shownStep(f.ComboBox1); }
    bool singleRate() override { return f.RadioButton1->isChecked(); }
    int singleRateValue() override { return StrToInt(f.Edit5->text()); }
    bool rateList() override { return f.RadioButton2->isChecked(); }
    QString rateListText() override { return f.Edit6->text(); }
    bool rateRange() override { return f.RadioButton3->isChecked(); }
    int firstRate() override { return StrToInt(f.Edit3->text()); }
    int lastRate() override { return StrToInt(f.Edit4->text()); }
    int rateStep() override { return f.shownStep(f.ComboBox2); }
    // Read at every point: a lock run meanwhile changes the code sent.
    std::uint8_t fecCode() override { return f.mainWindowFecCode(); }

    void messagesRan() override
    {
        if (f.m_sinceFlush.elapsed() >= kFlushIntervalMs)
            f.flushDisplay();
    }
    void pointMeasured(const receiver::Tuning &point, int reading) override
    {
        if (reading > 0) {
            const QString line = scan::blindFoundLine(point, reading);
            f.m_pendingLines << line;
            f.m_pointLines << line;
        }
        f.m_current = point;
        f.m_currentPending = true;
    }
    void carriersChanged(const QList<scan::FoundCarrier> &) override { f.m_carriersChanged = true; }

private:
    TForm3 &f;
};

int TForm3::shownStep(const QComboBox *box) const
{
    // The lists never change, so the number shown is the number of its entry.
    const int index = box->currentIndex();
    if (index >= 0 && index < m_stepValues.size())
        return m_stepValues[index];
    return StrToInt(box->currentText());
}

void TForm3::SpeedButton1Click()
{
    SpeedButton1->setEnabled(false);
    runners::BlindRunner search(m_carriers);
    m_search = &search;
    // Whatever ends the search, a conversion error included, leaves the last
    // point and every line found on screen, and the search can be started
    // again once the field is mended.
    const auto showAll = qScopeGuard([this] {
        flushDisplay();
        m_search = nullptr;
        SpeedButton1->setEnabled(true);
    });
    WindowSearch front(*this);
    search.run(front);
    endSteps();
}
