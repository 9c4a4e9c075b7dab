#include "runners/blindrunner.h"

#include "platform/errors.h"
#include "platform/wait.h"
#include "receiver/device.h"
#include "receiver/tuning.h"
#include "scan/blindsearch.h"
#include "scan/progress.h"

#include <algorithm>

namespace runners {
namespace {

// `value` += `step`; false when the sum does not fit, which ends a range that
// would otherwise wrap round and never pass its last value.
bool advance(int &value, int step)
{
    return !__builtin_add_overflow(value, step, &value);
}

} // namespace

BlindRunner::BlindRunner(QList<scan::FoundCarrier> &carriers) : m_carriers(carriers)
{}

qint64 BlindRunner::pointTotal(BlindFrontEnd &front)
{
    try {
        const int first = front.firstFrequency(), last = front.lastFrequency();
        const int step = front.frequencyStep();
        int rates = 0;
        if (front.singleRate()) {
            rates = 1;
        } else if (front.rateList()) {
            QString rest = front.rateListText();
            while (scan::takeListSymbolRate(rest))
                ++rates;
        } else if (front.rateRange()) {
            const int low = front.firstRate(), high = front.lastRate();
            const int rateStep = front.rateStep();
            if (rateStep <= 0)
                return 0;
            rates = high < low
                        ? 0
                        : int(std::min<qint64>((qint64(high) - low) / rateStep + 1, 1 << 30));
        }
        const BlindPolarizations p = front.polarizations();
        const int polarizations = p == BlindPolarizations::Both   ? 2
                                  : p == BlindPolarizations::None ? 0
                                                                  : 1;
        return scan::blindPointTotal(polarizations, first, last, step, rates);
    } catch (const platform::ConvertError &) {
        return 0;
    }
}

void BlindRunner::run(BlindFrontEnd &front)
{
    int frequencyMHz = front.firstFrequency();
    m_done = 0;
    m_total = pointTotal(front);
    m_clock.start();
    m_library = front.openReceiver();

    int first = 0, last = -1;
    switch (front.polarizations()) {
    case BlindPolarizations::Vertical:
        first = last = 0;
        break;
    case BlindPolarizations::Horizontal:
        first = last = 1;
        break;
    case BlindPolarizations::Both:
        first = 0, last = 1;
        break;
    case BlindPolarizations::None:
        break;
    }
    for (int p = first; p <= last; ++p) {
        if (front.stopRequested())
            break;
        if (!searchFrequencies(front, p, frequencyMHz))
            break;
        frequencyMHz = front.firstFrequency();
        if (front.stopRequested())
            break;
    }
}

// One polarization pass from `frequencyMHz` up to the last frequency. False
// when a stop request ended it.
bool BlindRunner::searchFrequencies(BlindFrontEnd &front, int p, int &frequencyMHz)
{
    while (front.lastFrequency() >= frequencyMHz) {
        if (front.stopRequested())
            return false;
        receiver::Tuning point;
        point.frequencyMHz = frequencyMHz;
        point.polarization = p;
        point.lofMHz = receiver::lofFor(frequencyMHz, {receiver::LnbKind::UniversalKu, {}});

        if (front.singleRate()) {
            const int reading = measure(front, point, front.singleRateValue());
            // A stop handled during the point drops its reading.
            if (front.stopRequested())
                return false;
            letMessagesRun(front);
            note(front, point, reading);
        }

        if (front.rateList()) {
            QString rest = front.rateListText();
            while (scan::hasListSymbolRate(rest)) {
                if (front.stopRequested())
                    return false;
                const int reading = measure(front, point, *scan::takeListSymbolRate(rest));
                letMessagesRun(front);
                note(front, point, reading);
            }
        }

        if (front.rateRange()) {
            int symbolRateKs = front.firstRate();
            while (front.lastRate() >= symbolRateKs) {
                letMessagesRun(front);
                if (front.stopRequested())
                    return false;
                const int reading = measure(front, point, symbolRateKs);
                note(front, point, reading);
                if (!advance(symbolRateKs, front.rateStep()))
                    break;
            }
        }

        letMessagesRun(front);
        const bool more = advance(frequencyMHz, front.frequencyStep());
        if (front.stopRequested())
            return false;
        if (!more)
            break;
    }
    return true;
}

int BlindRunner::measure(BlindFrontEnd &front, receiver::Tuning &point, int symbolRateKs)
{
    point.symbolRateKs = symbolRateKs;
    point.fecCode = front.fecCode();
    const int reading = MeasurePoint(m_library, point);
    // A receiver that says where it locked: points around one carrier are
    // that carrier, listed once with its own frequency and symbol rate.
    if (reading > 0) {
        if (const auto ex = receiver::QuerySignalEx(m_library)) {
            constexpr unsigned kFound =
                ORVANTA_VALID_FOUND_FREQUENCY | ORVANTA_VALID_FOUND_SYMBOL_RATE;
            if ((ex->valid & kFound) == kFound && ex->foundFrequencyKHz > 0 &&
                ex->foundSymbolRateBd > 0) {
                scan::addFoundPoint(m_carriers, ex->foundFrequencyKHz, ex->foundSymbolRateBd,
                                    point.polarization, reading);
                front.carriersChanged(m_carriers);
            }
        }
    }
    return reading;
}

void BlindRunner::note(BlindFrontEnd &front, const receiver::Tuning &point, int reading)
{
    ++m_done;
    front.pointMeasured(point, reading);
}

void BlindRunner::letMessagesRun(BlindFrontEnd &front)
{
    // The clock is only asked when messages ran, at most once a millisecond.
    if (platform::processMessagesThrottled())
        front.messagesRan();
}

} // namespace runners
