// The messages of an answer that is wrong, which both the check of a whole answer (Response) and
// the exchange that skips frames while it waits (Exchange) give, so that a fault reads the same
// on every transport.
#pragma once

namespace modbus::messages {

// clang-format off
inline constexpr char kUnreadable[] = "the answer from unit {} cannot be read: {}";
inline constexpr char kOtherTransaction[] = "the answer is for transaction {}, not for transaction {}";
inline constexpr char kOtherUnit[] = "the answer came from unit {}, not from unit {}";
inline constexpr char kOtherFunction[] = "the answer from unit {} is to function {}, not to function {}";
// clang-format on

}  // namespace modbus::messages
