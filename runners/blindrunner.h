#pragma once
// The blind search as one runner for every front end: polarizations,
// frequencies and, at each frequency, the symbol rates of the chosen mode,
// each point measured and the carriers a receiver says it found grouped.
//
// The front end answers what the search asks at the moment it asks: the
// window's fields stay live while it runs (the last frequency is read at
// every frequency, the modes at every frequency, the steps at every step),
// and a field that is no number raises ConvertError there.
#include "platform/library.h"
#include "receiver/tuningvalue.h"
#include "scan/foundcarriers.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

namespace runners {

// Which polarizations a search passes, in order.
enum class BlindPolarizations { None, Vertical, Horizontal, Both };

class BlindFrontEnd
{
public:
    virtual ~BlindFrontEnd() = default;

    virtual bool stopRequested() = 0;
    // The receiver, asked once the first frequency converted.
    virtual platform::LibraryHandle openReceiver() = 0;
    virtual BlindPolarizations polarizations() = 0; // asked once, at the start

    virtual int firstFrequency() = 0; // at the start and after each polarization
    virtual int lastFrequency() = 0;  // before each frequency
    virtual int frequencyStep() = 0;  // after each frequency

    // The symbol-rate modes, each asked at its place at every frequency.
    virtual bool singleRate() = 0;
    virtual int singleRateValue() = 0;
    virtual bool rateList() = 0;
    // "27500,22000,…": entries taken one at a time as they are measured.
    virtual QString rateListText() = 0;
    virtual bool rateRange() = 0;
    virtual int firstRate() = 0; // at each frequency
    virtual int lastRate() = 0;  // before each rate
    virtual int rateStep() = 0;  // after each rate

    // The FEC/modulation code sent with the point, asked at every point.
    virtual std::uint8_t fecCode() = 0;

    // Messages ran at one of the search's message points.
    virtual void messagesRan() {}
    // A point measured (its reading 0 when nothing was there).
    virtual void pointMeasured(const receiver::Tuning &point, int reading) = 0;
    // A receiver that says where it locked added a point to a carrier.
    virtual void carriersChanged(const QList<scan::FoundCarrier> & /*carriers*/) {}
};

class BlindRunner
{
public:
    // `carriers`: the carriers found so far, which the search adds to.
    explicit BlindRunner(QList<scan::FoundCarrier> &carriers);

    // The points the search will measure with the answers as they stand
    // now; 0 when unknown (a field no number, a range that never ends).
    static qint64 pointTotal(BlindFrontEnd &front);

    // Passes every point until the ranges end or a stop is asked.
    void run(BlindFrontEnd &front);

    bool started() const { return m_clock.isValid(); }
    qint64 pointsDone() const { return m_done; }
    qint64 pointsTotal() const { return m_total; }
    qint64 elapsedMs() const { return m_clock.isValid() ? m_clock.elapsed() : 0; }

private:
    bool searchFrequencies(BlindFrontEnd &front, int polarization, int &frequencyMHz);
    int measure(BlindFrontEnd &front, receiver::Tuning &point, int symbolRateKs);
    void note(BlindFrontEnd &front, const receiver::Tuning &point, int reading);
    void letMessagesRun(BlindFrontEnd &front);

    platform::LibraryHandle m_library = nullptr;
    QList<scan::FoundCarrier> &m_carriers;
    qint64 m_done = 0;
    qint64 m_total = 0;
    QElapsedTimer m_clock;
};

} // namespace runners
