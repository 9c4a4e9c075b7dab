#include "runners/scanrunner.h"

#include "platform/wait.h"
#include "scan/scanmeasure.h"

namespace runners {

ScanRunner::ScanRunner(receiver::LibraryHandle library, int lineCount, int fecEntry)
    : m_library(library), m_lineCount(lineCount), m_fecEntry(fecEntry)
{}

void ScanRunner::run(ScanFrontEnd &front)
{
    for (int i = 0; i < m_lineCount; ++i) {
        if (front.stopRequested())
            break;
        const std::optional<QString> line = front.line(i);
        if (!line)
            break;
        front.lineStarted(i);

        int fecEntry = front.fecEntry(m_fecEntry);
        receiver::Tuning tuning;
        try {
            tuning = scan::scanLineTuning(*line, fecEntry, [&front] { return front.converter(); });
        } catch (...) {
            m_fecEntry = fecEntry;
            front.fecEntryChosen(fecEntry);
            throw;
        }
        m_fecEntry = fecEntry;
        front.fecEntryChosen(fecEntry);
        front.tuned(tuning);

        const receiver::Reading reading =
            scan::measureScanPoint(m_library, tuning, [&front] { return front.higherAccuracy(); });
        if (scan::listedInReport(reading.quality, front.caughtOnly()))
            front.reportLine(scan::resultLine(*line, reading.quality, reading.level));
        if (reading.quality > 0)
            m_caught.add(QString::number(tuning.frequencyMHz), reading.quality);
        ++m_measured;
        front.caughtCountChanged(m_caught.caught());
    }

    const QList<scan::CaughtTable::Entry> &entries = m_caught.entries();
    const QList<scan::BarPlace> places = scan::barPlaces(int(entries.size()));
    for (int j = 0; j < entries.size(); ++j) {
        platform::processMessages();
        front.bar(places[j], entries[j]);
    }
}

QStringList ScanRunner::reportBlock(const QString &satellite, const QString &comment) const
{
    QStringList block = scan::reportInformationBlock(satellite, QString::number(m_lineCount),
                                                     QString::number(m_caught.caught()), comment);
    // Totals of a scan cut short must not read as the satellite's: the block
    // says how far it went, after its "found" line.
    if (m_measured < m_lineCount)
        block.insert(5, QStringLiteral("Сканирование прервано: измерено %1 из %2")
                            .arg(m_measured)
                            .arg(m_lineCount));
    return block;
}

} // namespace runners
