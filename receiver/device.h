#pragma once
// The six operations of the receiver library. Each call looks its export up
// again; a missing export shows "Функция не найдена" (the DiSEqC port alone is
// skipped silently) and the caller goes on. Results are never looked at.
#include "devices/include/orvanta_receiver_ext.h"
#include "platform/library.h"
#include "receiver/tuningvalue.h"

#include <cstdint>
#include <optional>

namespace receiver {

using platform::LibraryHandle;

// The library's file name, found beside the program first (platform::loadLibrary).
inline const QString kLibraryFileName = QStringLiteral("DWUSBAPI.dll");

// Export names as the library publishes them.
namespace exports {
inline constexpr const char *InitDevCtl = "?DW_InitDevCtl@@YGHXZ";
inline constexpr const char *ReleaseDevCtl = "?DW_ReleaseDevCtl@@YGXXZ";
inline constexpr const char *SetDiSEqCSwitchPort = "?DW_SetDiSEqCSwitchPort@@YGHH@Z";
inline constexpr const char *SetSatPatRate = "?DW_SetSatPatRate@@YGHE@Z";
inline constexpr const char *TuneSatChannel = "?DW_TuneSatChannel@@YGHJPAJHH@Z";
inline constexpr const char *QuerySignal = "?DW_QuerySignal@@YGHPAH00@Z";
// Optional exports of our own libraries, plain C names.
inline constexpr const char *QuerySignalEx = "DW_QuerySignalEx";
// Optional, our own: what is wrong with the receiver, in UTF-8.
inline constexpr const char *GetStatusText = "DW_GetStatusText";
} // namespace exports

using InitDevCtlFn = int (*)();
using ReleaseDevCtlFn = void (*)();
using SetDiSEqCSwitchPortFn = int (*)(int port);
using SetSatPatRateFn = int (*)(unsigned char fecCode);
using TuneSatChannelFn = int (*)(int symbolRateKs, int *frequencyMHz, int polarization, int lofMHz);
using QuerySignalFn = int (*)(int *quality, int *level, int *unused);
using QuerySignalExFn = int (*)(OrvantaSignalEx *out);
using GetStatusTextFn = const char *(*)();

// The message shown for a missing operation.
QString functionNotFoundText();

// One signal reading: quality Q, level L and the third value nobody reads.
struct Reading
{
    int quality = 0;
    int level = 0;
    int unused = 0;
};

void InitDevCtl(LibraryHandle library);
void ReleaseDevCtl(LibraryHandle library);
// Sends the port three times in a row; nothing at all when the export is missing.
void SetDiSEqCSwitchPortThrice(LibraryHandle library, int port);
// Sends the tuning's FEC code.
void SetSatPatRate(LibraryHandle library, const Tuning &tuning);
// Tunes to the tuning's symbol rate, frequency, polarization and LOF; the
// frequency the library writes back lands in `tuning`.
void TuneSatChannel(LibraryHandle library, Tuning &tuning);
// Calls the query with the reading's three addresses (their values are not
// reset here). False, after the message, when the export is missing.
bool QuerySignal(LibraryHandle library, Reading &reading);
// Query that was looked up earlier (the FEC search resolves before its wait);
// shows the message when `fn` is null.
bool QuerySignalWith(QuerySignalFn fn, Reading &reading);
QuerySignalFn resolveQuerySignal(LibraryHandle library);

// The library's own figures, when it offers them: nothing, and no message,
// when the export is missing or the library did not fill the struct.
std::optional<OrvantaSignalEx> QuerySignalEx(LibraryHandle library);
// The library's own account of what is wrong with the receiver; nothing when
// it does not offer one (then nothing below ever shows a message).
std::optional<QString> statusText(LibraryHandle library);
// The start-up box for the library's status text: the text, then what to
// check (cable, driver, the video group) and how to try the program without a
// receiver.
QString startupStatusMessage(const QString &libraryText);
// Once the main window is on screen: shows the status text in the message
// box, with startupStatusMessage's advice, when there is one.
void announceStatusAtStart(LibraryHandle library);
// After each query from then on: shows the text once whenever it turns from
// empty to something, as when the receiver is unplugged.
void announceStatusChange(LibraryHandle library);
// A new program life (tests).
void resetStatusAnnouncements();

} // namespace receiver
