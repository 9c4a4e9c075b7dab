// The C entry points of the receiver library, over the real system: the six
// operations and our optional status text. Nothing may escape as an
// exception into the program.
#include "devices/include/orvanta_receiver_ext.h"
#include "devices/linuxdvb/receiver.h"
#include "devices/linuxdvb/system_io.h"

#include <cstdlib>
#include <cstring>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
linuxdvb::Receiver &receiver()
{
    static linuxdvb::SystemIo io;
    // Figures are refreshed by a thread of the library's own, so a query
    // never waits for a slow receiver.
    static linuxdvb::Receiver instance(io, [] {
        linuxdvb::Receiver::Options options;
        options.background = true;
        options.settingsCachePath = linuxdvb::SettingsCache::defaultPath();
        return options;
    }());
    return instance;
}
} // namespace

EXPORT int DW_InitDevCtl(void)
{
    try {
        return receiver().init(std::getenv("ORVANTA_DVB_FRONTEND")) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

EXPORT void DW_ReleaseDevCtl(void)
{
    try {
        receiver().release();
    } catch (...) {
    }
}

EXPORT int DW_SetDiSEqCSwitchPort(int port)
{
    try {
        return receiver().setDiseqcPort(port) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

EXPORT int DW_SetSatPatRate(unsigned char fecCode)
{
    try {
        return receiver().setFecCode(fecCode) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

EXPORT int DW_TuneSatChannel(int symbolRateKs, int *frequencyMHz, int polarization, int lofMHz)
{
    if (!frequencyMHz)
        return 0;
    try {
        const bool issued = receiver().tune(symbolRateKs, *frequencyMHz, polarization, lofMHz);
        // Where the driver says where it found the carrier, the caller gets
        // that frequency back.
        if (const auto found = receiver().foundFrequencyMHz())
            *frequencyMHz = *found;
        return issued ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

EXPORT int DW_QuerySignal(int *quality, int *level, int *)
{
    int q = 0, l = 0;
    try {
        receiver().query(q, l);
    } catch (...) {
        q = l = 0;
    }
    if (quality)
        *quality = q;
    if (level)
        *level = l;
    return 1;
}

EXPORT int DW_QuerySignalEx(struct OrvantaSignalEx *out)
{
    if (!out || out->size < ORVANTA_SIGNAL_EX_V1_SIZE)
        return 0;
    const bool version2 = out->size >= ORVANTA_SIGNAL_EX_V2_SIZE;
    linuxdvb::Receiver::RealFigures real;
    try {
        real = receiver().queryReal();
    } catch (...) {
        real = {};
    }
    OrvantaSignalEx f{};
    f.size = out->size;
    f.version = version2 ? 2 : 1;
    if (real.tuned) {
        // The kernel's FE_HAS_* bits are ours, in the same order.
        f.valid |= ORVANTA_VALID_LOCK_FLAGS;
        f.lockFlags = real.status & 0x1Fu;
        if (real.cnDeciDb) {
            f.valid |= ORVANTA_VALID_CN;
            f.cnDeciDb = *real.cnDeciDb;
        }
        if (real.levelDeciDbm) {
            f.valid |= ORVANTA_VALID_LEVEL_DBM;
            f.levelDeciDbm = *real.levelDeciDbm;
        }
        if (version2 && real.foundFrequencyKHz) {
            f.valid |= ORVANTA_VALID_FOUND_FREQUENCY;
            f.foundFrequencyKHz = *real.foundFrequencyKHz;
        }
        if (version2 && real.foundSymbolRateBd) {
            f.valid |= ORVANTA_VALID_FOUND_SYMBOL_RATE;
            f.foundSymbolRateBd = *real.foundSymbolRateBd;
        }
    }
    // A caller with the version 1 layout has nothing past it.
    std::memcpy(out, &f, version2 ? ORVANTA_SIGNAL_EX_V2_SIZE : ORVANTA_SIGNAL_EX_V1_SIZE);
    return 1;
}

EXPORT const char *DW_GetStatusText(void)
{
    // Valid until the next call, as the header promises.
    static std::string text;
    try {
        text = receiver().statusText();
    } catch (...) {
        text.clear();
    }
    return text.c_str();
}
