#pragma once
// The FEC/modulation codes of DW_SetSatPatRate, named once for the program
// and every receiver library. The numbers are the library interface's own:
// the DVB-S rates as their digits, the DVB-S2 settings 101..114.
#include <stdint.h>

#ifdef __cplusplus
namespace orvanta::fec {

// The receiver finds the setting itself.
inline constexpr uint8_t Auto = 0;

inline constexpr uint8_t S_1_2 = 12;
inline constexpr uint8_t S_2_3 = 23;
inline constexpr uint8_t S_3_4 = 34;
inline constexpr uint8_t S_5_6 = 56;
inline constexpr uint8_t S_7_8 = 78;

inline constexpr uint8_t S2_Qpsk_1_2 = 101;
inline constexpr uint8_t S2_Qpsk_3_5 = 102;
inline constexpr uint8_t S2_Qpsk_2_3 = 103;
inline constexpr uint8_t S2_Qpsk_3_4 = 104;
inline constexpr uint8_t S2_Qpsk_4_5 = 105;
inline constexpr uint8_t S2_Qpsk_5_6 = 106;
inline constexpr uint8_t S2_Qpsk_8_9 = 107;
inline constexpr uint8_t S2_Qpsk_9_10 = 108;
inline constexpr uint8_t S2_8psk_3_5 = 109;
inline constexpr uint8_t S2_8psk_2_3 = 110;
inline constexpr uint8_t S2_8psk_3_4 = 111;
inline constexpr uint8_t S2_8psk_5_6 = 112;
inline constexpr uint8_t S2_8psk_8_9 = 113;
inline constexpr uint8_t S2_8psk_9_10 = 114;

inline constexpr uint8_t FirstS2 = S2_Qpsk_1_2;
inline constexpr uint8_t LastS2 = S2_8psk_9_10;

constexpr bool isDvbS(unsigned code)
{
    return code == S_1_2 || code == S_2_3 || code == S_3_4 || code == S_5_6 || code == S_7_8;
}

constexpr bool isDvbS2(unsigned code)
{
    return code >= FirstS2 && code <= LastS2;
}

constexpr bool isDvbS28psk(unsigned code)
{
    return code >= S2_8psk_3_5 && code <= LastS2;
}

} // namespace orvanta::fec
#endif
