// The names by which the command line takes a data type and a byte order.
#pragma once

#include <optional>
#include <string_view>

#include "core/byte_order.h"
#include "core/data_types.h"

namespace cli {

// The type's short name: u16 s16 u32 s32 f32 mu32 ms32, in list order. ShortName(dtSingle) ==
// "f32".
std::string_view ShortName(core::TDataType type);

// The type named by its short name (ASCII case ignored), its list index "0" to "6", or its list
// text exactly as the window shows it. TypeFromName("F32"), TypeFromName("4") and
// TypeFromName("IEEE 单精度浮点数") all give dtSingle; an unknown name gives nothing.
std::optional<core::TDataType> TypeFromName(std::string_view name);

// The byte order named ABCD, CDAB, BADC or DCBA, or AB or BA (the orders of a 2-byte type, as
// boABCD and boBADC); ASCII case ignored. OrderFromName("ba") == boBADC.
std::optional<core::TByteOrder> OrderFromName(std::string_view name);

}  // namespace cli
