// The orders in which devices put the four code bytes of a 32-bit value on the wire. The letters
// name the code bytes, A the most significant: ABCD is the order of TCodeBytes itself (high
// register first, each register most significant byte first), CDAB sends the low register first,
// BADC swaps the bytes of each register, DCBA reverses all four. A type of width 2 knows only AB
// (boABCD) and BA (boBADC), the two orders of its one register. The functions are those of
// core/register_types.h, taken to the window's four code bytes.
#pragma once

#include "core/data_types.h"

namespace core {

enum TByteOrder { boABCD, boCDAB, boBADC, boDCBA };

inline constexpr int kByteOrderCount = 4;

// Code bytes from bytes as sent in `order`, and the other way round (ReorderRegisters of two
// registers): each of the four orders is its own inverse, so the same call does both. Bytes 2 and
// 3 of a 2-byte value stay in place for boABCD and boBADC.
// ReorderBytes(boCDAB, {0x99, 0x9A, 0x40, 0x49}) == {0x40, 0x49, 0x99, 0x9A}.
TCodeBytes ReorderBytes(TByteOrder order, const TCodeBytes& bytes);

// True when `order` applies to a type of `width` code bytes (OrderNameFor has a name for it): all
// four for width 4, boABCD and boBADC (AB and BA) for width 2.
bool OrderFitsWidth(TByteOrder order, int width);

// The order's name for the type's width, OrderNameFor of 2 or 1 registers: "ABCD", "CDAB", "BADC",
// "DCBA"; for width 2, "AB" for boABCD and "BA" for boBADC (and "" for the orders that width has
// not).
std::string_view ByteOrderName(TByteOrder order, int width);

}  // namespace core
