#pragma once
// Converting dvbv5 scan tables (the "[CHANNEL]" blocks of KEY = VALUE lines
// that Linux DVB tools read) into satellite list files.
//
// Every entry written converts when a lock reads it. DVB-S2 entries carry
// their modulation after a ";" ("11362,H,22000,23,S2;8PSK", "…,S2;QPSK",
// "…,S2;16APSK"), as public lists write it. Channels with an FEC the program
// has no digits for are kept as comment lines without "=", which the list
// reader never offers.
#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

namespace transponders {

struct Dvbv5Conversion
{
    QByteArray listFile;  // the whole list file (CR LF lines); empty on error
    QByteArrayList lines; // the lines after the count: "N=entry" or ";comment"
    int channels = 0;     // entries written
    int commented = 0;    // DVB-S/S2 channels kept as comments
    int skipped = 0;      // blocks of other delivery systems
    int errorLine = 0;    // 1-based line of the first fault; 0 when none
    QString error;        // empty when the table converted
};

// Converts one table; on a malformed table nothing is converted and `error`
// says what is wrong at `errorLine`.
Dvbv5Conversion convertDvbv5Table(QByteArrayView table, QByteArrayView satelliteName);

// "Astra-19.2E" -> "Astra 19.2E": dashes and underscores become blanks.
QByteArray satelliteNameForTable(QByteArrayView tableFileName);

// The list files' orbital position in tenths of a degree east, "0192" for
// "19.2E" and "3550" for "5.0W", from the name's last word; empty when the
// name ends in no position.
QByteArray orbitalPositionOf(QByteArrayView satelliteName);

} // namespace transponders
