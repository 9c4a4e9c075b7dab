#pragma once
// The live phone page: the latest meter reading as JSON for /live.json, the
// page itself for /live, and the level window's status line from the
// receiver's own figures. Plain rules, no widgets.
#include "devices/include/orvanta_receiver_ext.h"
#include "monitor/pointing.h"
#include "receiver/tuningvalue.h"

#include <QJsonObject>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace monitor {

// Which transponder the meter is locked on, where the front end knows it: the
// satellite and the line of its list, or a line typed.
struct LiveTransponder
{
    QString satellite;
    int lineNumber = 0; // from 1; 0 when not from a list
    QString line;
    // The satellite's orbital position from its list, where the list has one.
    std::optional<int> orbitalTenthsEast;
};

// One meter tick as the live page sees it.
struct LiveReading
{
    int quality = 0;
    int level = 0;
    qint64 timeMs = 0;                       // when the tick read it, ms since the epoch (UTC)
    std::uint64_t tick = 0;                  // counts the ticks handed over, from 1
    receiver::Tuning tuning;                 // the tuning the meter runs on
    std::optional<OrvantaSignalEx> extended; // when the library offers its own figures
    LiveTransponder transponder;
    std::optional<Site> site; // where the dish is, when the user said so
};

// A tick's reading on `tuning`, timed now; the tick number is the server's.
LiveReading liveReadingFor(int quality, int level, const receiver::Tuning &tuning,
                           const std::optional<OrvantaSignalEx> &figures);

// Locked as far as we can tell: the library's lock flag when it gives its
// flags, else a quality above 0 (a signal found).
bool isLocked(const LiveReading &reading);
bool isLocked(int quality, const std::optional<OrvantaSignalEx> &figures);

// The reading as one JSON object, and as its compact text. The extended figures appear only where
// the library marked them valid: an unknown figure is absent, never zero. With the site and the
// satellite's position known, "pointing" gives the dish's angles.
QJsonObject liveObject(const LiveReading &reading);
QByteArray liveJson(const LiveReading &reading);

// The "transponder" member of the JSON; empty when nothing is known of it.
QJsonObject transponderObject(const LiveTransponder &t);

// What /live.json answers before the first reading.
QByteArray noReadingJson();

// What /live.json answers once the meter has stopped (Stop, the level
// window's close, a log start): no figures and no lock, so that a phone never
// shows an old reading as a live one.
QByteArray stoppedJson(std::uint64_t tick, qint64 timeMs);

// The self-contained page for /live (UTF-8 HTML, no external resources).
const QByteArray &livePageBytes();

// The level window's status line: lock state, C/N, level in dBm and BER where
// known, then the LNB supply voltage, the 22 kHz tone and the LOF from our own
// tuning, in the phone page's words (дБ, дБм, МГц). Fields are three spaces
// apart.
// The words for the lock state: the level window's own, or the command's,
// whose text lines scripts read.
struct LockWords
{
    QString locked;
    QString unlocked;
};
inline const LockWords kWindowLockWords{QStringLiteral("ЗАХВАТ"), QStringLiteral("НЕТ ЗАХВАТА")};
inline const LockWords kCommandLockWords{QStringLiteral("LOCK"), QStringLiteral("NO LOCK")};
QString statusLineText(const OrvantaSignalEx &figures, int polarization, int lofMHz,
                       const LockWords &words);

} // namespace monitor
