#pragma once

#include <cstdint>

// The controller's byte codes, as the simulated pump sees them. The host side
// has its own names for the same numbers; these stay in their own namespace so
// that both can be included together.
namespace simcodes {

// Host to pump.
inline constexpr std::uint8_t CMD_CONNECT = 5;
inline constexpr std::uint8_t CMD_SELECT_A = 10;
inline constexpr std::uint8_t CMD_START = 15;
inline constexpr std::uint8_t CMD_STOP = 20;
inline constexpr std::uint8_t CMD_HOME_BOTH = 25;
inline constexpr std::uint8_t CMD_HOME_A = 26;
inline constexpr std::uint8_t CMD_HOME_B = 27;
inline constexpr std::uint8_t CMD_SELECT_B = 40;

// Pump to host. Parameter positions 1..8 are acknowledged with their number.
inline constexpr std::uint8_t REPLY_PARAM_1 = 1;
inline constexpr std::uint8_t REPLY_CONNECTED = 10;
inline constexpr std::uint8_t REPLY_SELECTED_A = 20;
inline constexpr std::uint8_t REPLY_RUN_END = 30;
inline constexpr std::uint8_t REPLY_DONE_A = 31;
inline constexpr std::uint8_t REPLY_DONE_B = 32;
inline constexpr std::uint8_t REPLY_FAR_LIMIT_A = 35;
inline constexpr std::uint8_t REPLY_FAR_LIMIT_B = 36;
inline constexpr std::uint8_t REPLY_HOME_DONE = 50;
inline constexpr std::uint8_t REPLY_SELECTED_B = 80;

// Bytes that mean nothing in the protocol: a noisy line sends these.
inline constexpr std::uint8_t NOISE_BYTES[] = {0x55, 0xAA, 0x99};

} // namespace simcodes
