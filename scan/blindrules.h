#pragma once
// The blind search's text rules: the symbol-rate list of the "Несколько" mode
// and the texts of a point.
#include "receiver/tuningvalue.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace scan {

// Takes the next entry of a symbol-rate list: the text in front of the first
// comma, read as a whole number (leading blanks allowed), and leaves the text
// behind that comma in `rest`. A last entry without a comma after it counts
// too; blank text after the last comma is nothing. Nothing, with `rest`
// unchanged, once no entry is left. An entry that is not a number, an empty
// one between two commas included, raises platform::ConvertError.
std::optional<int> takeListSymbolRate(QString &rest);
// True while `rest` holds another entry for takeListSymbolRate.
bool hasListSymbolRate(const QString &rest);

// "11766--27500--H": frequency, symbol rate and letter of a point.
QString blindPointText(const receiver::Tuning &point);
// The point followed by " качество сигнала : " and the reading.
QString blindFoundLine(const receiver::Tuning &point, int reading);

// The 42 entries of both step lists.
QStringList blindStepItems();

} // namespace scan
