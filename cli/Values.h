// The value of bytes as a device sent them, as the core writes it: the one conversion that
// decode, frame, read and watch make of each interpretation, where one that cannot be read is a
// result too.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/byte_order.h"
#include "core/register_types.h"

namespace cli {

// The text of the value of `sent` (the type's bytes, any even number for str, in `order`) into
// `value`, reals written in `style`, or, when the core cannot convert it (a signalling NaN as f32
// or f64), its message into `error`; the other is left empty.
// ValueText(rtF32, boABCD, {40 49 99 9A}, rtWindow, v, e) gives v == "3.15000009536743", and
// with rtShortest v == "3.15".
void ValueText(core::TRegisterType type, core::TByteOrder order, std::span<const std::uint8_t> sent,
               core::TRealText style, std::string& value, std::string& error);

}  // namespace cli
