// The function codes of the register functions, their limits, and the exception codes, with the
// names people read them by.
#pragma once

#include <cstdint>
#include <string_view>

namespace modbus {

inline constexpr std::uint8_t kReadHoldingRegisters = 0x03;
inline constexpr std::uint8_t kReadInputRegisters = 0x04;
inline constexpr std::uint8_t kWriteSingleRegister = 0x06;
inline constexpr std::uint8_t kWriteMultipleRegisters = 0x10;
// An exception response carries the function code of the request with this bit set.
inline constexpr std::uint8_t kExceptionBit = 0x80;

// The most registers one request may read or write: what fits in a response or a request of at
// most 253 bytes after the address.
inline constexpr std::uint16_t kMaxReadQuantity = 125;
inline constexpr std::uint16_t kMaxWriteQuantity = 123;

// "read holding registers" for 3, "read input registers" for 4, "write single register" for 6,
// "write multiple registers" for 16; "" for any other code, an exception's (0x83) included.
std::string_view FunctionName(std::uint8_t function);

// The meaning of an exception code: 2 gives "illegal data address"; "" for an unknown code.
std::string_view ExceptionMeaning(std::uint8_t code);

}  // namespace modbus
