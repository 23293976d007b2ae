// The seven register data types and the byte codec between four code bytes and a value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace core {

// The data types, numbered as the items of the window's data-type list.
enum TDataType {
    dtUInt16,
    dtInt16,
    dtUInt32,
    dtInt32,
    dtSingle,
    dtModbusUnsigned32,
    dtModbusSigned32
};

inline constexpr int kDataTypeCount = 7;

// Four code bytes; index 0 is the most significant. Bytes 0-1 form the high register, 2-3 the low.
using TCodeBytes = std::array<std::uint8_t, 4>;

// Base of the conversion failures: EInvalidOp and EOverflow here, ERegisterText of the wider
// register types.
class EMathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// what() == "Invalid floating point operation".
class EInvalidOp : public EMathError {
public:
    EInvalidOp();
};

// what() == "Floating point overflow".
class EOverflow : public EMathError {
public:
    EOverflow();
};

// True for an int that names a data type (0..6). IsDataType(7) == false.
bool IsDataType(int index);

// The type at list index `index`, or nothing for an index outside 0..6.
// DataTypeAt(4) == dtSingle, DataTypeAt(7) == std::nullopt.
std::optional<TDataType> DataTypeAt(int index);

// The number of code bytes the type uses: 2 for dtUInt16 and dtInt16, 4 for the others.
int ByteWidth(TDataType type);

// The type's text in the data-type list, UTF-8. DataTypeText(dtSingle) == "IEEE 单精度浮点数".
std::string_view DataTypeText(TDataType type);

// The value of the code bytes read as `type`; exact. Types of width 2 ignore bytes 2 and 3.
// Throws EInvalidOp for a signalling NaN of dtSingle (7F800001..7FBFFFFF and the same with the
// sign set). Example: CombineBytes(dtModbusSigned32, {0xFB, 0x2E, 0xE9, 0xD2}) == -12345678.
double CombineBytes(TDataType type, const TCodeBytes& bytes);

// Writes the code bytes of `value` as `type`: integers truncate toward zero and wrap, dtSingle
// rounds to nearest even. Throws EInvalidOp (NaN, infinity or |value| beyond int64 for the integer
// types; signalling NaN for dtSingle) or EOverflow (dtSingle, finite |value| >= 2^128 - 2^103);
// after a throw all four bytes are 0. Example: SplitValue(dtSingle, 0.1, b) gives 3D CC CC CD.
void SplitValue(TDataType type, double value, TCodeBytes& bytes);

}  // namespace core
