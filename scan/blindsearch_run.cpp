// The blind search loop of TForm3: polarizations, frequencies and, inside,
// the symbol rates of the chosen mode.
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/wait.h"
#include "receiver/device.h"
#include "receiver/tuning.h"
#include "scan/blindsearch.h"
#include "scan/form3.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

#include <algorithm>

using platform::StrToInt;

namespace {
// Display refresh: at most about 30 times a second while a search runs.
constexpr qint64 kFlushIntervalMs = 33;

// `value` += `step`; false when the sum does not fit, which ends a range that
// would otherwise wrap round and never pass its last value.
bool advance(int &value, int step)
{
    return !__builtin_add_overflow(value, step, &value);
}
} // namespace

void TForm3::letMessagesRun()
{
    // The clock is only asked when messages ran, at most once a millisecond.
    if (platform::processMessagesThrottled() && m_sinceFlush.elapsed() >= kFlushIntervalMs)
        flushDisplay();
}

int TForm3::shownStep(const QComboBox *box) const
{
    // The lists never change, so the number shown is the number of its entry.
    const int index = box->currentIndex();
    if (index >= 0 && index < m_stepValues.size())
        return m_stepValues[index];
    return StrToInt(box->currentText());
}

int TForm3::measure(receiver::Tuning &point, int symbolRateKs)
{
    point.symbolRateKs = symbolRateKs;
    // Read at every point: a lock run meanwhile changes the code sent.
    point.fecCode = mainWindowFecCode();
    const int reading = MeasurePoint(BlindSearchLibrary, point);
    // A receiver that says where it locked: points around one carrier are
    // that carrier, listed once with its own frequency and symbol rate.
    if (reading > 0) {
        if (const auto ex = receiver::QuerySignalEx(BlindSearchLibrary)) {
            constexpr unsigned kFound =
                ORVANTA_VALID_FOUND_FREQUENCY | ORVANTA_VALID_FOUND_SYMBOL_RATE;
            if ((ex->valid & kFound) == kFound && ex->foundFrequencyKHz > 0 &&
                ex->foundSymbolRateBd > 0) {
                scan::addFoundPoint(m_carriers, ex->foundFrequencyKHz, ex->foundSymbolRateBd,
                                    point.polarization, reading);
                m_carriersChanged = true;
            }
        }
    }
    return reading;
}

void TForm3::notePoint(const receiver::Tuning &point, int reading)
{
    if (reading > 0) {
        const QString line = scan::blindFoundLine(point, reading);
        m_pendingLines << line;
        m_pointLines << line;
    }
    m_current = point;
    m_currentPending = true;
    ++m_pointsDone;
}

void TForm3::countPoints()
{
    m_pointsDone = 0;
    m_pointsTotal = 0;
    m_sinceStart.start();
    // The fields as they stand now; edits during the search change the real
    // count, and a field that is no number leaves the total unknown.
    int first = 0, last = 0, step = 0;
    if (!platform::tryStrToInt(Edit1->text(), first) || !platform::tryStrToInt(Edit2->text(), last))
        return;
    step = m_stepValues.value(ComboBox1->currentIndex());
    int rates = 0;
    if (RadioButton1->isChecked()) {
        rates = 1;
    } else if (RadioButton2->isChecked()) {
        QString rest = Edit6->text();
        try {
            while (scan::takeListSymbolRate(rest))
                ++rates;
        } catch (const platform::ConvertError &) {
            return;
        }
    } else if (RadioButton3->isChecked()) {
        int low = 0, high = 0;
        const int rateStep = m_stepValues.value(ComboBox2->currentIndex());
        if (!platform::tryStrToInt(Edit3->text(), low) ||
            !platform::tryStrToInt(Edit4->text(), high) || rateStep <= 0)
            return;
        rates =
            high < low ? 0 : int(std::min<qint64>((qint64(high) - low) / rateStep + 1, 1 << 30));
    }
    const int polarizations = LMDTextRadioButton3->isChecked() ? 2 : 1;
    m_pointsTotal = scan::blindPointTotal(polarizations, first, last, step, rates);
}

void TForm3::SpeedButton1Click()
{
    SpeedButton1->setEnabled(false);
    // Whatever ends the search, a conversion error included, leaves the last
    // point and every line found on screen, and the search can be started
    // again once the field is mended.
    const auto showAll = qScopeGuard([this] {
        flushDisplay();
        SpeedButton1->setEnabled(true);
    });

    int frequencyMHz = StrToInt(Edit1->text());
    countPoints();

    BlindSearchLibrary = platform::loadLibrary(receiver::kLibraryFileName);
    if (BlindSearchLibrary)
        receiver::InitDevCtl(BlindSearchLibrary);

    int firstPolarization = 0, lastPolarization = -1;
    if (LMDTextRadioButton1->isChecked())
        firstPolarization = lastPolarization = 0;
    else if (LMDTextRadioButton2->isChecked())
        firstPolarization = lastPolarization = 1;
    else if (LMDTextRadioButton3->isChecked())
        firstPolarization = 0, lastPolarization = 1;

    for (int p = firstPolarization; p <= lastPolarization; ++p) {
        if (stopRequested())
            break;
        if (!searchFrequencies(p, frequencyMHz))
            break;
        frequencyMHz = StrToInt(Edit1->text());
        if (stopRequested())
            break;
    }
    endSteps();
}

// One polarization pass from `frequencyMHz` up to the last frequency. False
// when a stop request ended it.
bool TForm3::searchFrequencies(int p, int &frequencyMHz)
{
    while (StrToInt(Edit2->text()) >= frequencyMHz) {
        if (stopRequested())
            return false;
        receiver::Tuning point;
        point.frequencyMHz = frequencyMHz;
        point.polarization = p;
        point.lofMHz = receiver::blindSearchLof(frequencyMHz);

        if (RadioButton1->isChecked()) {
            const int reading = measure(point, StrToInt(Edit5->text()));
            // A stop handled during the point drops its reading.
            if (stopRequested())
                return false;
            letMessagesRun();
            notePoint(point, reading);
        }

        if (RadioButton2->isChecked()) {
            QString rest = Edit6->text();
            while (scan::hasListSymbolRate(rest)) {
                if (stopRequested())
                    return false;
                const int reading = measure(point, *scan::takeListSymbolRate(rest));
                letMessagesRun();
                notePoint(point, reading);
            }
        }

        if (RadioButton3->isChecked()) {
            int symbolRateKs = StrToInt(Edit3->text());
            while (StrToInt(Edit4->text()) >= symbolRateKs) {
                letMessagesRun();
                if (stopRequested())
                    return false;
                const int reading = measure(point, symbolRateKs);
                notePoint(point, reading);
                if (!advance(symbolRateKs, shownStep(ComboBox2)))
                    break;
            }
        }

        letMessagesRun();
        const bool more = advance(frequencyMHz, shownStep(ComboBox1));
        if (stopRequested())
            return false;
        if (!more)
            break;
    }
    return true;
}
