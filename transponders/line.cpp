#include "transponders/line.h"

#include "receiver/polarization.h"

#include "receiver/fectable.h"

namespace transponders {

namespace {

// What follows the symbol rate: the FEC field, then the system.
void splitFecFields(const QString &rest, TransponderLine &out)
{
    const qsizetype next = rest.indexOf(QLatin1Char(','));
    if (next >= 0) {
        out.fec = rest.left(next);
        out.system = rest.mid(next + 1);
    } else {
        out.system = rest;
    }
}

} // namespace

TransponderLine splitTransponderLine(const QString &line)
{
    TransponderLine out;
    QString s = line;
    const qsizetype semicolon = s.indexOf(QLatin1Char(';'));
    if (semicolon >= 0) {
        out.comment = s.mid(semicolon + 1);
        s.truncate(semicolon);
    }
    qsizetype comma = s.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        out.frequency = s.left(comma);
        s = s.mid(comma + 1);
    }
    comma = s.indexOf(QLatin1Char(','));
    if (comma >= 0)
        out.polarization = s.left(comma);
    // The letter and its comma go, whatever the field's length.
    s = s.mid(2);

    comma = s.indexOf(QLatin1Char(','));
    if (comma < 0) {
        out.symbolRate = s;
        return out;
    }
    out.symbolRate = s.left(comma);
    splitFecFields(s.mid(comma + 1), out);
    return out;
}

std::optional<int> fecEntryForFields(const QString &text)
{
    TransponderLine fields;
    QString s = text;
    if (const qsizetype semicolon = s.indexOf(QLatin1Char(';')); semicolon >= 0) {
        fields.comment = s.mid(semicolon + 1);
        s.truncate(semicolon);
    }
    splitFecFields(s, fields);
    return fecEntryFor(fields.fec, fields.system, fields.comment);
}

std::optional<PolarizationChoice> polarizationFor(const QString &letter)
{
    const std::optional<receiver::Polarization> p = receiver::polarizationFromLetter(letter);
    if (!p)
        return std::nullopt;
    // The converter list's entry: linear, or circular.
    return PolarizationChoice{p->index, p->circular ? 1 : 0};
}

LineFields fieldsForLine(const QString &line)
{
    const TransponderLine split = splitTransponderLine(line);
    LineFields f;
    f.frequency = split.frequency;
    f.symbolRate = split.symbolRate;
    f.polarization = polarizationFor(split.polarization);
    f.fecEntry = fecEntryFor(split.fec, split.system, split.comment);
    f.fecUnsaid = hasNoFec(split);
    return f;
}

int scanPolarizationIndex(const QString &letter)
{
    return receiver::polarizationFromLetter(letter).value_or(receiver::Polarization{}).index;
}

std::optional<int> fecEntryFor(const QString &fec, const QString &system, const QString &comment)
{
    using receiver::fecIndexForDigits;
    using receiver::FecSystem;
    if (fec.isEmpty())
        return std::nullopt;
    if (system == QLatin1String("S2") || system == QLatin1String("s2")) {
        const bool qpsk = comment.startsWith(QLatin1String("QPSK"), Qt::CaseInsensitive);
        return fecIndexForDigits(fec, qpsk ? FecSystem::DvbS2Qpsk : FecSystem::DvbS28psk);
    }
    if (system == QLatin1String("DVB-S")) {
        // DVB-S code rates first; the ones only DVB-S2 has name its QPSK entry;
        // anything else "DVB-S 3/4".
        if (const auto entry = fecIndexForDigits(fec, FecSystem::DvbS))
            return entry;
        return fecIndexForDigits(fec, FecSystem::DvbS2Qpsk).value_or(2);
    }
    return std::nullopt;
}

bool hasNoFec(const TransponderLine &line)
{
    if (!line.fec.trimmed().isEmpty())
        return false;
    // Four fields put the fourth into `system`: digits there are a FEC.
    const QString system = line.system.trimmed();
    return system.isEmpty() || system.contains(QLatin1String("DVB"), Qt::CaseInsensitive) ||
           system.contains(QLatin1String("S2"), Qt::CaseInsensitive);
}

int fecIndexAfterLine(const TransponderLine &line, int current)
{
    if (hasNoFec(line))
        return -1;
    return fecEntryFor(line.fec, line.system, line.comment).value_or(current);
}

int fecIndexAfterLine(const LineFields &fields, int current)
{
    if (fields.fecUnsaid)
        return -1;
    return fields.fecEntry.value_or(current);
}

} // namespace transponders
