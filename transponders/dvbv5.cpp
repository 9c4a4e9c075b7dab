#include "transponders/dvbv5.h"

#include <QMap>
#include <algorithm>

#include <optional>

namespace transponders {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

QByteArrayView trimmed(QByteArrayView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

// Whole units from a count of thousandths, rounded half up; nothing for text
// that is not plain digits or does not fit.
std::optional<int> thousandthsToUnits(QByteArrayView digits)
{
    if (digits.isEmpty() || digits.size() > 12)
        return std::nullopt;
    qint64 value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    const qint64 units = (value + 500) / 1000;
    if (units > 0x7fffffff)
        return std::nullopt;
    return int(units);
}

std::optional<char> letterOfPolarizationValue(QByteArrayView value)
{
    static const QMap<QByteArray, char> letters = {
        {"VERTICAL", 'V'}, {"HORIZONTAL", 'H'}, {"LEFT", 'L'}, {"RIGHT", 'R'}};
    const auto it = letters.find(value.toByteArray().toUpper());
    if (it == letters.end())
        return std::nullopt;
    return *it;
}

// "2/3" -> "23", "9/10" -> "91" as the list files write 9/10; AUTO and NONE
// leave the field empty so the FEC choice stays the user's.
std::optional<QByteArray> fecDigits(QByteArrayView value)
{
    const QByteArray v = value.toByteArray().toUpper();
    if (v == "AUTO" || v == "NONE" || v.isEmpty())
        return QByteArray();
    if (v == "9/10")
        return QByteArray("91");
    if (v.size() == 3 && v[1] == '/' && v[0] >= '1' && v[0] <= '9' && v[2] >= '1' && v[2] <= '9')
        return QByteArray() + v[0] + v[2];
    return std::nullopt;
}

// Text from the table repeated in a comment: only characters that cannot
// turn the comment into an entry or close the list's region.
QByteArray commentSafe(QByteArrayView value)
{
    QByteArray out;
    for (char c : value) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_';
        out += plain ? c : '?';
    }
    return out;
}

struct Block
{
    int headerLine = 0;
    QMap<QByteArray, QByteArray> values; // keys in capitals
    QMap<QByteArray, int> lineOf;
};

struct Fault
{
    int line;
    QString text;
};

// The list line for one block, or nothing for a block of another delivery
// system; raises Fault for a DVB-S/S2 block that lacks what a line needs.
struct Line
{
    QByteArray text;
    bool comment = false;
};

std::optional<Line> lineForBlock(const Block &b)
{
    const auto value = [&](const char *key) -> std::optional<QByteArray> {
        const auto it = b.values.find(key);
        if (it == b.values.end())
            return std::nullopt;
        return *it;
    };
    const auto lineOf = [&](const char *key) { return b.lineOf.value(key, b.headerLine); };
    const auto system = value("DELIVERY_SYSTEM");
    if (!system)
        throw Fault{b.headerLine, QStringLiteral("channel block without DELIVERY_SYSTEM")};
    const QByteArray sys = system->toUpper();
    if (sys != "DVBS" && sys != "DVBS2")
        return std::nullopt;

    for (const char *key : {"FREQUENCY", "SYMBOL_RATE", "POLARIZATION"})
        if (!value(key))
            throw Fault{b.headerLine, QStringLiteral("%1 channel block without %2")
                                          .arg(QString::fromLatin1(sys), QLatin1String(key))};
    const auto frequencyMHz = thousandthsToUnits(*value("FREQUENCY"));
    if (!frequencyMHz)
        throw Fault{lineOf("FREQUENCY"), QStringLiteral("FREQUENCY is not a number of kHz")};
    const auto symbolRateKs = thousandthsToUnits(*value("SYMBOL_RATE"));
    if (!symbolRateKs)
        throw Fault{lineOf("SYMBOL_RATE"),
                    QStringLiteral("SYMBOL_RATE is not a number of symbols/s")};
    const auto polarization = letterOfPolarizationValue(*value("POLARIZATION"));
    if (!polarization)
        throw Fault{lineOf("POLARIZATION"),
                    QStringLiteral("POLARIZATION is not VERTICAL, HORIZONTAL, LEFT or RIGHT")};

    QByteArray head = QByteArray::number(*frequencyMHz) + ',' + *polarization + ',' +
                      QByteArray::number(*symbolRateKs) + ',';
    const QByteArray fecValue = value("INNER_FEC").value_or(QByteArray());
    const auto fec = fecDigits(fecValue);
    const QByteArray modulation = value("MODULATION").value_or(QByteArray()).toUpper();

    Line line;
    if (sys == "DVBS") {
        const bool qpsk = modulation.isEmpty() || modulation == "QPSK" || modulation == "AUTO";
        if (fec && qpsk) {
            line.text = head + *fec + ",DVB-S";
            return line;
        }
        line.comment = true;
        line.text = head + (fec ? *fec : commentSafe(fecValue)) + ",DVB-S";
        if (!qpsk)
            line.text += ',' + commentSafe(modulation);
        return line;
    }
    // DVB-S2: the modulation follows a ";" as public lists write it
    // ("S2;8PSK", "S2;QPSK"); the program takes the QPSK entries for "S2;QPSK"
    // and the 8PSK ones otherwise. 16/32APSK and unknown modulations stay in
    // that comment for the user to see.
    QByteArray shown = modulation;
    if (modulation == "PSK/8")
        shown = "8PSK";
    else if (modulation == "APSK/16")
        shown = "16APSK";
    else if (modulation == "APSK/32")
        shown = "32APSK";
    else if (modulation == "AUTO")
        shown.clear();
    const QByteArray comment = shown.isEmpty() ? QByteArray() : ';' + commentSafe(shown);
    if (fec) {
        line.text = head + *fec + ",S2" + comment;
        return line;
    }
    line.comment = true;
    line.text = head + commentSafe(fecValue) + ",S2" + comment;
    return line;
}

} // namespace

Dvbv5Conversion convertDvbv5Table(QByteArrayView table, QByteArrayView satelliteName)
{
    Dvbv5Conversion out;
    QList<Block> blocks;
    try {
        int lineNo = 0;
        qsizetype pos = 0;
        while (pos < table.size()) {
            qsizetype end = table.indexOf('\n', pos);
            if (end < 0)
                end = table.size();
            const QByteArrayView line = trimmed(table.sliced(pos, end - pos));
            pos = end + 1;
            ++lineNo;
            if (line.isEmpty() || line.front() == '#')
                continue;
            if (line.front() == '[') {
                if (line.back() != ']' || line.size() < 3)
                    throw Fault{lineNo, QStringLiteral("a block name must be closed by \"]\"")};
                blocks.append(Block{lineNo, {}, {}});
                continue;
            }
            const qsizetype eq = line.indexOf('=');
            if (eq <= 0)
                throw Fault{lineNo, QStringLiteral("expected [NAME] or KEY = VALUE")};
            if (blocks.isEmpty())
                throw Fault{lineNo, QStringLiteral("KEY = VALUE before the first [NAME] block")};
            const QByteArray key = trimmed(line.first(eq)).toByteArray().toUpper();
            if (key.isEmpty() || key.contains(' ') || key.contains('\t'))
                throw Fault{lineNo, QStringLiteral("expected [NAME] or KEY = VALUE")};
            blocks.last().values[key] = trimmed(line.sliced(eq + 1)).toByteArray();
            blocks.last().lineOf[key] = lineNo;
        }

        for (const Block &b : blocks) {
            const auto line = lineForBlock(b);
            if (!line) {
                ++out.skipped;
                continue;
            }
            if (line->comment) {
                ++out.commented;
                out.lines << ';' + line->text;
            } else {
                ++out.channels;
                out.lines << QByteArray::number(out.channels) + '=' + line->text;
            }
        }
    } catch (const Fault &f) {
        Dvbv5Conversion failed;
        failed.errorLine = f.line;
        failed.error = f.text;
        return failed;
    }

    QByteArray &file = out.listFile;
    file += "[SATTYPE]\r\n";
    const QByteArray position = orbitalPositionOf(satelliteName);
    if (!position.isEmpty())
        file += "1=" + position + "\r\n";
    file += "2=" + satelliteName.toByteArray() + "\r\n\r\n[DVB]\r\n";
    file += "0=" + QByteArray::number(out.channels) + "\r\n";
    for (const QByteArray &l : std::as_const(out.lines))
        file += l + "\r\n";
    return out;
}

QByteArray satelliteNameForTable(QByteArrayView tableFileName)
{
    QByteArray name = tableFileName.toByteArray();
    name.replace('-', ' ').replace('_', ' ');
    return name.trimmed();
}

QByteArray orbitalPositionOf(QByteArrayView satelliteName)
{
    QByteArrayView s = trimmed(satelliteName);
    const qsizetype blank = s.lastIndexOf(' ');
    if (blank >= 0)
        s = s.sliced(blank + 1);
    // The older tables' names: "S19E2" is 19.2 east, "S5W" 5 west.
    if (s.size() >= 3 && s.front() == 'S' && s[1] >= '0' && s[1] <= '9') {
        const qsizetype at = std::max(s.indexOf('E'), s.indexOf('W'));
        if (at > 1 && s.indexOf('E') * s.indexOf('W') < 0) {
            const QByteArray degrees = s.sliced(1, at - 1).toByteArray();
            const QByteArray fraction = s.sliced(at + 1).toByteArray();
            if (fraction.size() <= 1)
                return orbitalPositionOf(degrees + (fraction.isEmpty() ? "" : "." + fraction) +
                                         s[at]);
        }
    }
    if (s.size() < 2)
        return {};
    const char side = s.back();
    if (side != 'E' && side != 'W')
        return {};
    s.chop(1);
    int tenths = 0;
    int decimals = -1; // digits seen after the point
    for (char c : s) {
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9' || decimals >= 1 || tenths > 1800)
            return {};
        tenths = tenths * 10 + (c - '0');
        if (decimals >= 0)
            ++decimals;
    }
    if (decimals <= 0)
        tenths *= 10;
    if (s.isEmpty() || s.front() == '.' || tenths > 1800)
        return {};
    const int east = side == 'E' ? tenths : (3600 - tenths) % 3600;
    return QByteArray::number(east).rightJustified(4, '0');
}

} // namespace transponders
