// The value of bytes as a device sent them, as the core writes it: the one conversion that
// decode and frame make of each interpretation.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_order.h"
#include "core/data_types.h"

namespace cli {

// The text of the value of `sent` (the type's width of bytes, in `order`) into `value`, or, when
// the core cannot convert it (a signalling NaN as f32), its message into `error`; the other is
// left empty. ValueText(dtSingle, boABCD, {40 49 99 9A}, v, e) gives v == "3.15000009536743".
void ValueText(core::TDataType type, core::TByteOrder order, std::span<const std::uint8_t> sent,
               std::string& value, std::string& error);

// The bytes of the value text `text` as split makes them, `type` wide in `order`, appended to
// `bytes`: ReadValueTextOrSpecial's reading (INF, -INF and NAN included), the core's SplitValue.
// Throws InputError for a text that is no number or beyond the range of a double, and the core's
// EMathError for a value that the type cannot take. AppendValueBytes("3.15", dtSingle, boCDAB, b)
// appends 99 9A 40 49.
void AppendValueBytes(std::string_view text, core::TDataType type, core::TByteOrder order,
                      std::vector<std::uint8_t>& bytes);

// The same, but a text that is no number gives false with the message in `error` where the other
// throws InputError; the core's EMathError is still thrown.
bool AppendValueBytes(std::string_view text, core::TDataType type, core::TByteOrder order,
                      std::vector<std::uint8_t>& bytes, std::string& error);

// The name of `order` for the type's width: "CDAB", or "BA" for a 2-byte type.
std::string_view OrderName(core::TByteOrder order, core::TDataType type);

}  // namespace cli
