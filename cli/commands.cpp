#include "cli/commands.h"

#include "cli/session.h"
#include "platform/convert.h"
#include "platform/errors.h"
#include "platform/textfile.h"
#include "platform/wait.h"
#include "receiver/fectable.h"
#include "receiver/polarization.h"
#include "runners/blindrunner.h"
#include "runners/fecrunner.h"
#include "runners/scanrunner.h"
#include "scan/blindrules.h"
#include "scan/blindsearch.h"
#include "scan/fecsearch.h"
#include "scan/progress.h"
#include "scan/scanmeasure.h"
#include "scan/scanrules.h"
#include "transponders/line.h"
#include "transponders/listfile.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <unistd.h>

namespace cli {
namespace {

using receiver::kStartFecIndex;

void out(const QString &line)
{
    const QByteArray b = line.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fflush(stdout);
}

QString transponderDir()
{
    return listFolder();
}

QStringList entriesOf(const Satellite &s)
{
    try {
        return transponders::readTransponderEntriesNative(s.nativePath);
    } catch (const platform::IoError &e) {
        throw Failure{QStringLiteral("%1: %2").arg(s.file, e.message())};
    }
}

const QString &lnbText(int index)
{
    static const QString texts[] = {receiver::kLnbLinear, receiver::kLnbCircular,
                                    receiver::kLnbOther};
    return texts[index];
}

// --lnb as the converter; without it the converter the line chose
// (`lnbIndex`, the converter list's entry).
receiver::Lnb chooseConverter(const Options &o, int lnbIndex)
{
    return o.lnb.value_or(receiver::Lnb{receiver::lnbKindForIndex(lnbIndex), std::nullopt});
}

} // namespace

QList<Satellite> satellites()
{
    const QString dir = transponderDir();
    if (const QString problem = transponders::listFolderProblem(dir); !problem.isEmpty())
        throw Failure{QStringLiteral("list folder %1: %2").arg(dir, problem)};
    transponders::SatelliteLists found = transponders::readSatelliteLists(dir);
    // One unreadable file costs its own satellite only, as in the program.
    for (const transponders::UnreadableList &bad : found.unreadable)
        std::fprintf(stderr, "orvanta-cli: warning: %s: %s (skipped)\n", qUtf8Printable(bad.file),
                     qUtf8Printable(bad.reason));
    QList<Satellite> out;
    for (transponders::SatelliteList &list : found.lists) {
        Satellite s;
        s.file = list.file.shown;
        s.nativePath = QFile::encodeName(dir) + list.file.native;
        s.name = std::move(list.name);
        out << s;
    }
    return out;
}

Satellite findSatellite(const QString &nameOrFile)
{
    const QList<Satellite> all = satellites();
    for (const Satellite &s : all)
        if (s.name == nameOrFile)
            return s;
    for (const Satellite &s : all)
        if (s.file == nameOrFile || QFileInfo(s.file).completeBaseName() == nameOrFile)
            return s;
    // Typed by hand on a phone's keyboard or in a unit file: the case may
    // differ, and a satellite that answers only to other case is still meant.
    for (const Satellite &s : all)
        if (s.name.compare(nameOrFile, Qt::CaseInsensitive) == 0 ||
            s.file.compare(nameOrFile, Qt::CaseInsensitive) == 0 ||
            QFileInfo(s.file).completeBaseName().compare(nameOrFile, Qt::CaseInsensitive) == 0)
            return s;
    throw UsageError{QStringLiteral("--sat: no satellite '%1' in %2 (see orvanta-cli lists)")
                         .arg(nameOrFile, transponderDir())};
}

ChosenTransponder chooseTransponder(const Options &o)
{
    ChosenTransponder t;
    QString line;
    if (!o.satellite.isEmpty()) {
        const Satellite s = findSatellite(o.satellite);
        const QStringList entries = entriesOf(s);
        if (*o.lineNumber > entries.size())
            throw UsageError{QStringLiteral("--line: %1 has %2 lines, not %3")
                                 .arg(s.name)
                                 .arg(entries.size())
                                 .arg(*o.lineNumber)};
        line = entries[*o.lineNumber - 1];
        t.satellite = s.name;
        t.orbitalTenthsEast = transponders::readOrbitalPositionNative(s.nativePath);
        t.lineNumber = *o.lineNumber;
        t.lineText = line;
        t.description = QStringLiteral("%1 #%2 %3").arg(s.name).arg(*o.lineNumber).arg(line);
    } else if (!o.transponder.isEmpty()) {
        line = o.transponder;
        // Typed by the person: a letter the window's list does not offer would
        // silently tune the vertical supply voltage.
        const QString letter = transponders::splitTransponderLine(line).polarization;
        if (!transponders::fieldsForLine(line).polarization)
            throw UsageError{
                QStringLiteral("--transponder: '%1' is not a polarization V, H, R or L")
                    .arg(letter)};
        t.lineText = line;
        t.description = line;
    }

    // As the main window fills its fields from the line, starting from its
    // own start values; typed fields are as a line of these values.
    transponders::LineFields f;
    if (line.isEmpty()) {
        f.frequency = QString::number(*o.frequency);
        f.symbolRate = QString::number(*o.symbolRate);
        const receiver::Polarization p = *receiver::polarizationFromLetter(o.polarization);
        f.polarization = transponders::PolarizationChoice{p.index, p.circular ? 1 : 0};
        f.fecUnsaid = true;
        t.description = QStringLiteral("%1,%2,%3").arg(f.frequency, o.polarization, f.symbolRate);
    } else {
        f = transponders::fieldsForLine(line);
    }
    t.frequencyText = f.frequency;
    t.symbolRateText = f.symbolRate;
    int lnbIndex = 0; // the converter list's entry at start
    if (f.polarization) {
        t.tuning.polarization = f.polarization->polarizationIndex;
        lnbIndex = f.polarization->lnbIndex;
    }
    int fecIndex = transponders::fecIndexAfterLine(f, kStartFecIndex);
    if (o.fecEntry)
        fecIndex = *o.fecEntry;

    t.fields.lnb = chooseConverter(o, lnbIndex);
    t.fields.diseqcPort = o.diseqcPort;
    t.fields.fecCode = receiver::fecCodeForIndex(fecIndex);

    // The window refuses to lock with an empty field; a number that does not
    // convert is the line's fault.
    if (!platform::tryStrToInt(t.frequencyText, t.tuning.frequencyMHz) ||
        !platform::tryStrToInt(t.symbolRateText, t.tuning.symbolRateKs))
        throw UsageError{
            QStringLiteral("transponder '%1' has no frequency and symbol rate that are whole "
                           "numbers")
                .arg(line)};
    t.tuning.lofMHz = 9750; // as the window's conversion leaves it
    return t;
}

std::optional<monitor::Site> chosenSite(const Options &o)
{
    if (o.site.isEmpty())
        return monitor::savedSite();
    const std::optional<monitor::Site> site = monitor::parseSite(o.site);
    monitor::saveSite(site);
    return site;
}

int runLists(const Options &o)
{
    const std::optional<monitor::Site> site = chosenSite(o);
    enterWorkdir(o);
    QList<Satellite> all = o.satellite.isEmpty() ? satellites() : QList{findSatellite(o.satellite)};
    for (const Satellite &s : all) {
        const QStringList entries = entriesOf(s);
        QString head = QStringLiteral("%1\t%2\t%3").arg(s.name, s.file).arg(entries.size());
        // The dish's angles where both the site and the list's position are known.
        if (const auto position = transponders::readOrbitalPositionNative(s.nativePath);
            site && position)
            head += QLatin1Char('\t') + monitor::pointingText(*site, *position);
        out(head);
        for (int i = 0; i < entries.size(); ++i) {
            const transponders::LineFields f = transponders::fieldsForLine(entries[i]);
            const QString dash = QStringLiteral("-");
            out(QStringLiteral("  %1\t%2\t%3\t%4\t%5\t%6\t%7")
                    .arg(i + 1)
                    .arg(entries[i], f.frequency,
                         f.polarization
                             ? receiver::kPolarizationTexts[f.polarization->polarizationIndex]
                             : dash,
                         f.symbolRate,
                         f.fecEntry ? receiver::fecEntries()[*f.fecEntry].trimmed() : dash,
                         f.polarization ? lnbText(f.polarization->lnbIndex) : dash));
        }
    }
    return 0;
}

int runScan(const Options &o)
{
    enterWorkdir(o);
    const Satellite sat = findSatellite(o.satellite);
    const QStringList entries = entriesOf(sat);
    Receiver rx(o);
    QStringList report;

    // The scan keeps the converter as it is: the first entry unless --lnb.
    struct Front : runners::ScanFrontEnd
    {
        const Options &o;
        const QStringList &entries;
        QStringList &report;
        Front(const Options &opts, const QStringList &e, QStringList &r)
            : o(opts), entries(e), report(r)
        {}
        bool stopRequested() override { return false; }
        std::optional<QString> line(int index) override { return entries.value(index); }
        receiver::Lnb converter() override { return chooseConverter(o, 0); }
        bool higherAccuracy() override { return o.accurate; }
        bool caughtOnly() override { return o.caughtOnly; }
        void reportLine(const QString &line) override
        {
            report << line;
            out(line);
        }
    } front(o, entries, report);
    runners::ScanRunner scan(rx.handle(), int(entries.size()), kStartFecIndex);

    const auto save = [&] {
        if (o.saveFile.isEmpty())
            return;
        try {
            platform::writeLinesCp1251(o.saveFile, report + scan.reportBlock(sat.name, o.comment));
        } catch (const platform::IoError &e) {
            throw Failure{QStringLiteral("--save: %1").arg(e.message())};
        }
    };
    try {
        scan.run(front);
    } catch (const platform::ConvertError &e) {
        save();
        throw Failure{QStringLiteral("%1: %2").arg(sat.file, e.message())};
    } catch (const platform::EndRequested &) {
        // What was measured is saved whole, as a cancelled scan's report can be.
        save();
        throw;
    }
    save();
    return 0;
}

int runFec(const Options &o)
{
    enterWorkdir(o);
    const ChosenTransponder t = chooseTransponder(o);
    Receiver rx(o);
    for (const QString &line :
         scan::fecSearchHeader(t.frequencyText, t.symbolRateText,
                               receiver::kPolarizationTexts[t.tuning.polarization]))
        out(line);
    receiver::Tuning tuning = t.tuning;
    // The time left goes to a terminal only, on one line that is rewritten.
    struct Front : runners::FecFrontEnd
    {
        bool terminal = ::isatty(STDERR_FILENO);
        void line(const QString &text) override
        {
            clearProgress();
            out(text);
        }
        void progress(int tried, int total) override
        {
            if (!terminal)
                return;
            if (tried >= total)
                return clearProgress();
            std::fputs(("\r\x1b[K" + scan::fecProgressText(tried, total).toUtf8()).constData(),
                       stderr);
        }
        void clearProgress()
        {
            if (terminal)
                std::fputs("\r\x1b[K", stderr);
        }
    } front;
    runners::runFecSearch(rx.handle(), t.fields, tuning, front);
    return 0;
}

int runBlind(const Options &o)
{
    enterWorkdir(o);
    Receiver rx(o);
    // The window's fields as the command's options give them, fixed for the
    // whole search.
    struct Front : runners::BlindFrontEnd
    {
        Front(const Options &opts, Receiver &r) : o(opts), rx(r) {}
        const Options &o;
        Receiver &rx;
        const bool terminal = ::isatty(STDOUT_FILENO);
        const runners::BlindRunner *search = nullptr;

        bool stopRequested() override { return false; }
        platform::LibraryHandle openReceiver() override { return rx.handle(); }
        runners::BlindPolarizations polarizations() override { return o.blindPolarization; }
        int firstFrequency() override { return o.from; }
        int lastFrequency() override { return o.to; }
        int frequencyStep() override { return o.step; }
        bool singleRate() override { return o.rates.mode == BlindRates::Mode::Single; }
        int singleRateValue() override { return o.rates.first; }
        bool rateList() override { return o.rates.mode == BlindRates::Mode::List; }
        QString rateListText() override { return o.rates.list; }
        bool rateRange() override { return o.rates.mode == BlindRates::Mode::Range; }
        int firstRate() override { return o.rates.first; }
        int lastRate() override { return o.rates.last; }
        int rateStep() override { return o.rateStep; }
        // A fresh program's main window has sent no FEC code yet: 0.
        std::uint8_t fecCode() override
        {
            return o.fecEntry ? receiver::fecCodeForIndex(*o.fecEntry) : 0;
        }
        void pointMeasured(const receiver::Tuning &point, int reading) override
        {
            if (terminal) {
                // The current point and how far the search is, on one line
                // that is rewritten.
                QString text = scan::blindPointText(point);
                if (search)
                    text += QStringLiteral("   ") + scan::blindProgressText(search->pointsDone(),
                                                                            search->pointsTotal(),
                                                                            search->elapsedMs());
                const QByteArray bytes = "\r\x1b[K" + text.toUtf8();
                std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
            }
            if (reading > 0) {
                if (terminal)
                    std::fputs("\r\x1b[K", stdout);
                out(scan::blindFoundLine(point, reading));
            }
        }
    } front(o, rx);
    QList<scan::FoundCarrier> carriers;
    runners::BlindRunner search(carriers);
    front.search = &search;
    search.run(front);
    if (front.terminal)
        std::fputs("\r\x1b[K", stdout);
    // A receiver that says where it locked: the points above were these
    // carriers, as the window's list shows them at the end.
    if (!carriers.isEmpty()) {
        out(QStringLiteral("Найденные несущие:"));
        for (const scan::FoundCarrier &c : std::as_const(carriers))
            out(scan::foundCarrierLine(c));
    }
    return 0;
}

} // namespace cli
