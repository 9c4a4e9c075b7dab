#pragma once
// Optional exports of our own receiver libraries, beside the six operations
// every library offers. The program looks each up when it is needed and never
// requires it; a library without them changes nothing. Plain C so that any
// library, ours or not, can implement them.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Layout version of struct OrvantaSignalEx. A new version only appends
// fields; `size` tells a library how much of the struct the caller has, and
// `version` tells the caller how much of it the library filled.
#define ORVANTA_SIGNAL_EX_VERSION 2
#define ORVANTA_SIGNAL_EX_V1_SIZE 40 // up to uncorrectedBlocks
#define ORVANTA_SIGNAL_EX_V2_SIZE 48 // up to foundSymbolRateBd

// Bits of OrvantaSignalEx::lockFlags (the kernel's FE_HAS_* in the same order).
#define ORVANTA_LOCK_SIGNAL 0x01u
#define ORVANTA_LOCK_CARRIER 0x02u
#define ORVANTA_LOCK_VITERBI 0x04u
#define ORVANTA_LOCK_SYNC 0x08u
#define ORVANTA_LOCK_LOCK 0x10u

// Bits of OrvantaSignalEx::valid: which figures the library really knows.
#define ORVANTA_VALID_LOCK_FLAGS 0x01u
#define ORVANTA_VALID_CN 0x02u
#define ORVANTA_VALID_LEVEL_DBM 0x04u
#define ORVANTA_VALID_BER 0x08u
#define ORVANTA_VALID_UNCORRECTED 0x10u
#define ORVANTA_VALID_FOUND_FREQUENCY 0x20u   // version 2
#define ORVANTA_VALID_FOUND_SYMBOL_RATE 0x40u // version 2

struct OrvantaSignalEx
{
    uint32_t size;              // set by the caller: sizeof(struct OrvantaSignalEx)
    uint32_t version;           // set by the library: the version it filled in
    uint32_t valid;             // ORVANTA_VALID_* bits; a field without its bit is unknown
    uint32_t lockFlags;         // ORVANTA_LOCK_* bits
    int32_t cnDeciDb;           // carrier to noise, 0.1 dB
    int32_t levelDeciDbm;       // signal level, 0.1 dBm (only where the driver gives dBm)
    double ber;                 // bit error ratio, 0..1
    uint64_t uncorrectedBlocks; // count since the last tune
    // Version 2: where the receiver really found the carrier it locked, as a
    // list would write it (the LOF already applied), when the driver says so.
    int32_t foundFrequencyKHz;
    int32_t foundSymbolRateBd;
};

// Fills *out with the latest figures. Returns 1 when filled, 0 when out is null
// or out->size is smaller than the version 1 layout (then nothing is written
// beyond what size allows). A caller with the version 1 layout (size 40) gets
// version 1 and nothing written past it. Must return at once: it never waits
// for hardware.
int DW_QuerySignalEx(struct OrvantaSignalEx *out);

// A short UTF-8 text saying what is wrong with the receiver (no receiver, no
// permission, busy, unplugged), empty when all is well. The text stays valid
// until the next call into the library.
const char *DW_GetStatusText(void);

#ifdef __cplusplus
}
#endif
