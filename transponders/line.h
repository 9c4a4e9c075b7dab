#pragma once
// Splitting one transponder line ("11766,H,27500,34,DVB-S") into its fields.
#include <QString>
#include <optional>

namespace transponders {

struct TransponderLine
{
    QString frequency;    // text before the first comma; empty when there is none
    QString polarization; // the next field's text (empty when no comma follows)
    QString symbolRate;
    QString fec;    // empty when the line carries no FEC field
    QString system; // meaningful only with a non-empty fec
    // Text after the first ";": public lists put the modulation there
    // ("10714,H,22000,23,S2;8PSK"). The fields come from the text before it.
    QString comment;
};

TransponderLine splitTransponderLine(const QString &line);

// The FEC list entry of the fields a line writes after its symbol rate
// ("34,DVB-S", "23,S2", "23,S2;QPSK"); nothing when they choose none.
std::optional<int> fecEntryForFields(const QString &text);

// The polarization list index and converter list index for a letter V, H, R
// or L; nothing for any other text.
struct PolarizationChoice
{
    int polarizationIndex;
    int lnbIndex;
};
std::optional<PolarizationChoice> polarizationFor(const QString &letter);

// What choosing a line in the main window's transponder list puts into its
// fields: the frequency and symbol rate texts, and the polarization,
// converter and FEC entries where the line names them (nothing: the entry
// stays as it was).
struct LineFields
{
    QString frequency;
    QString symbolRate;
    std::optional<PolarizationChoice> polarization;
    std::optional<int> fecEntry;
    bool fecUnsaid = false; // hasNoFec: the entry becomes none, not "as it was"
};
LineFields fieldsForLine(const QString &line);

// The scan's rule: "V" or "R" gives 0, "H" or "L" gives 1, anything else 0.
int scanPolarizationIndex(const QString &letter);

// The FEC list entry that the FEC and system fields choose, or nothing when
// they leave the choice as it was. A DVB-S2 line whose comment names QPSK
// ("S2;QPSK") takes the QPSK entries instead of the 8PSK column.
std::optional<int> fecEntryFor(const QString &fec, const QString &system,
                               const QString &comment = QString());

// True when the line leaves its FEC unsaid: no fourth field, or an empty one
// ("11766,H,27500", "11766,H,27500;x", "11766,H,27500,,DVB-S", as tables write
// AUTO). A fourth field without a system ("10719,V,27500,34") counts as said.
bool hasNoFec(const TransponderLine &line);

// The FEC list entry once `line` is chosen, from the entry `current`: none
// (-1, so the code sent is 0 and the receiver finds the setting itself) for a
// line without FEC, the entry its FEC and system name, else `current`.
int fecIndexAfterLine(const TransponderLine &line, int current);
int fecIndexAfterLine(const LineFields &fields, int current);

} // namespace transponders
