#pragma once
// The satellite scan as one runner for every front end: each line of the
// satellite's list tuned and measured in turn, the report's lines and the
// caught transponders. The front end answers what the scan asks at each line
// (it may change between lines: the window's fields stay live) and shows
// what it hears.
#include "receiver/tuning.h"
#include "scan/scanrules.h"

#include <QString>
#include <optional>

namespace runners {

class ScanFrontEnd
{
public:
    virtual ~ScanFrontEnd() = default;

    // Asked before each line: true ends the scan there.
    virtual bool stopRequested() = 0;
    // The list's line `index`, read when it is measured; nothing once the
    // list has fewer lines (another satellite chosen meanwhile).
    virtual std::optional<QString> line(int index) = 0;
    // The FEC entry the line starts from: the one the last line left
    // (`kept`) unless the front end lets the person choose between lines.
    virtual int fecEntry(int kept) { return kept; }
    // The converter for the line, asked once its frequency and symbol rate
    // converted (a typed LOF that is no number raises ConvertError then).
    virtual receiver::Lnb converter() = 0;
    // Asked while the line is measured, after its first reading.
    virtual bool higherAccuracy() = 0;
    // Only lines with a signal go into the report.
    virtual bool caughtOnly() = 0;

    // Events, in this order for each line.
    virtual void lineStarted(int /*index*/) {}
    // The line's FEC entry, also when the line did not convert.
    virtual void fecEntryChosen(int /*entry*/) {}
    virtual void tuned(const receiver::Tuning & /*tuning*/) {}
    virtual void reportLine(const QString &line) = 0;
    virtual void caughtCountChanged(int /*caught*/) {}
    // Once the lines are done: each caught transponder's bar, in the order
    // caught, at its chart and place; messages run before each.
    virtual void bar(const scan::BarPlace & /*place*/, const scan::CaughtTable::Entry & /*entry*/)
    {}
};

class ScanRunner
{
public:
    // `fecEntry`: the FEC entry before the first line (-1: none chosen).
    ScanRunner(receiver::LibraryHandle library, int lineCount, int fecEntry);

    // Measures every line until the list ends or a stop is asked, then hands
    // out the caught transponders' bars. Raises
    // ConvertError at a line that does not convert and EndRequested when the
    // program ends; what was measured stays in caught() and measured().
    void run(ScanFrontEnd &front);

    int lineCount() const { return m_lineCount; }
    int measured() const { return m_measured; }
    const scan::CaughtTable &caught() const { return m_caught; }
    // The report's information block for a save: the totals, and for a scan
    // that did not reach the end how far it went.
    QStringList reportBlock(const QString &satellite, const QString &comment) const;

private:
    receiver::LibraryHandle m_library;
    int m_lineCount;
    int m_fecEntry;
    int m_measured = 0;
    scan::CaughtTable m_caught;
};

} // namespace runners
