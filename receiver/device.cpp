#include "receiver/device.h"

#include "platform/dialogs.h"

namespace receiver {
namespace {

template <typename Fn> Fn lookup(LibraryHandle library, const char *exportName)
{
    return reinterpret_cast<Fn>(platform::findExport(library, exportName));
}

void notFound()
{
    platform::dialogs().showMessage(functionNotFoundText());
}

// The status text as last seen, once start-up has shown it.
struct StatusAnnouncements
{
    bool started = false;
    QString last;
    LibraryHandle queryLibrary = nullptr; // where the last query was looked up
    // Asked after every query, so looked up once per library: a library is
    // never unloaded.
    LibraryHandle textLibrary = nullptr;
    GetStatusTextFn textFn = nullptr;
};

StatusAnnouncements &announcements()
{
    static StatusAnnouncements a;
    return a;
}

} // namespace

QString functionNotFoundText()
{
    return QStringLiteral("Функция не найдена");
}

void InitDevCtl(LibraryHandle library)
{
    if (auto fn = lookup<InitDevCtlFn>(library, exports::InitDevCtl))
        fn();
    else
        notFound();
}

void ReleaseDevCtl(LibraryHandle library)
{
    if (auto fn = lookup<ReleaseDevCtlFn>(library, exports::ReleaseDevCtl))
        fn();
    else
        notFound();
}

void SetDiSEqCSwitchPortThrice(LibraryHandle library, int port)
{
    if (auto fn = lookup<SetDiSEqCSwitchPortFn>(library, exports::SetDiSEqCSwitchPort)) {
        fn(port);
        fn(port);
        fn(port);
    }
}

void SetSatPatRate(LibraryHandle library, const Tuning &tuning)
{
    if (auto fn = lookup<SetSatPatRateFn>(library, exports::SetSatPatRate))
        fn(tuning.fecCode);
    else
        notFound();
}

void TuneSatChannel(LibraryHandle library, Tuning &tuning)
{
    if (auto fn = lookup<TuneSatChannelFn>(library, exports::TuneSatChannel))
        fn(tuning.symbolRateKs, &tuning.frequencyMHz, tuning.polarization, tuning.lofMHz);
    else
        notFound();
}

QuerySignalFn resolveQuerySignal(LibraryHandle library)
{
    announcements().queryLibrary = library;
    return lookup<QuerySignalFn>(library, exports::QuerySignal);
}

bool QuerySignalWith(QuerySignalFn fn, Reading &reading)
{
    if (!fn) {
        notFound();
        return false;
    }
    fn(&reading.quality, &reading.level, &reading.unused);
    announceStatusChange(announcements().queryLibrary);
    return true;
}

std::optional<OrvantaSignalEx> QuerySignalEx(LibraryHandle library)
{
    const auto fn = reinterpret_cast<QuerySignalExFn>(
        platform::findOptionalExport(library, exports::QuerySignalEx));
    if (!fn)
        return std::nullopt;
    OrvantaSignalEx figures{};
    figures.size = sizeof figures;
    if (fn(&figures) != 1 || figures.version < 1)
        return std::nullopt;
    // A version 1 library knows nothing of the found carrier.
    if (figures.version < 2) {
        figures.valid &= ~(ORVANTA_VALID_FOUND_FREQUENCY | ORVANTA_VALID_FOUND_SYMBOL_RATE);
        figures.foundFrequencyKHz = 0;
        figures.foundSymbolRateBd = 0;
    }
    return figures;
}

std::optional<QString> statusText(LibraryHandle library)
{
    StatusAnnouncements &a = announcements();
    if (library != a.textLibrary) {
        a.textLibrary = library;
        a.textFn = lookup<GetStatusTextFn>(library, exports::GetStatusText);
    }
    const GetStatusTextFn fn = a.textFn;
    if (!fn)
        return std::nullopt;
    const char *text = fn();
    return text ? QString::fromUtf8(text) : QString();
}

QString startupStatusMessage(const QString &libraryText)
{
    return libraryText +
           QStringLiteral("\n\nЧто проверить: кабель и питание приёмника; драйвер (есть ли "
                          "папка %1); входит ли пользователь в группу video (после "
                          "добавления войдите в систему заново).\n"
                          "Опробовать программу без приёмника: orvanta --demo")
               // Word joiners: the path is never broken at its slashes.
               .arg(QStringLiteral("/\u2060dev/\u2060dvb"));
}

void announceStatusAtStart(LibraryHandle library)
{
    StatusAnnouncements &a = announcements();
    a.started = true;
    const auto text = statusText(library);
    if (!text)
        return;
    a.last = *text;
    if (!text->isEmpty())
        platform::dialogs().showMessage(startupStatusMessage(*text));
}

void announceStatusChange(LibraryHandle library)
{
    StatusAnnouncements &a = announcements();
    if (!a.started)
        return;
    const auto text = statusText(library);
    if (!text)
        return;
    // Once per trouble: a receiver still missing says so only the first time.
    const bool appeared = a.last.isEmpty() && !text->isEmpty();
    a.last = *text;
    if (appeared)
        platform::dialogs().showMessage(*text);
}

void resetStatusAnnouncements()
{
    announcements() = {};
}

bool QuerySignal(LibraryHandle library, Reading &reading)
{
    return QuerySignalWith(resolveQuerySignal(library), reading);
}

} // namespace receiver
