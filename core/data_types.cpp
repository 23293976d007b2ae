#include "core/data_types.h"

#include <bit>
#include <cmath>
#include <limits>

#include "core/ieee_bits.h"

namespace core {

namespace {

constexpr const char* kInvalidOpMessage = "Invalid floating point operation";
constexpr const char* kOverflowMessage = "Floating point overflow";

constexpr std::string_view kDataTypeTexts[kDataTypeCount] = {
    "无符号16位整数",    "有符号16位整数",          "无符号32位整数",          "有符号32位整数",
    "IEEE 单精度浮点数", "MODBUS 无符号32位浮点数", "MODBUS 有符号32位浮点数",
};

using ieee::kDoubleExponent;
using ieee::kDoubleFraction;
using ieee::kDoubleQuiet;
using ieee::kDoubleSign;
using ieee::kSingleExponent;
using ieee::kSingleFraction;
using ieee::kSingleQuiet;
using ieee::kSingleSign;

constexpr int kFractionShift = 52 - 23;  // aligns the single's fraction with the double's
constexpr int kSignShift = 64 - 32;

// Finite magnitudes from here on round past the largest single: its value plus half an ulp.
constexpr double kSingleOverflow = 0x1p128 - 0x1p103;
constexpr double kTwoTo63 = 0x1p63;

// MODBUS joins two registers as high * 10000 + low.
constexpr std::int64_t kModbusBase = 10000;

constexpr std::uint32_t kByteMask = 0xFF;
constexpr int kByteBits = 8;
constexpr int kRegisterBits = 16;

std::uint32_t Register(std::uint8_t high, std::uint8_t low) {
    return (std::uint32_t{high} << kByteBits) | low;
}

// A 16-bit register read as two's complement.
std::int32_t Signed16(std::uint32_t reg) {
    return static_cast<std::int32_t>(static_cast<std::int16_t>(static_cast<std::uint16_t>(reg)));
}

double SingleToDouble(std::uint32_t bits) {
    const bool isNan = (bits & kSingleExponent) == kSingleExponent && (bits & kSingleFraction) != 0;
    if (!isNan) {
        return static_cast<double>(std::bit_cast<float>(bits));  // exact for every non-NaN
    }
    if ((bits & kSingleQuiet) == 0) {
        throw EInvalidOp();
    }
    // Built by hand: how a conversion carries a payload is not ours to rely on.
    const std::uint64_t sign = std::uint64_t{bits & kSingleSign} << kSignShift;
    const std::uint64_t fraction = std::uint64_t{bits & kSingleFraction} << kFractionShift;
    return std::bit_cast<double>(sign | kDoubleExponent | fraction);
}

std::uint32_t DoubleToSingle(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    if (std::isnan(value)) {
        if ((bits & kDoubleQuiet) == 0) {
            throw EInvalidOp();
        }
        const auto sign = static_cast<std::uint32_t>((bits & kDoubleSign) >> kSignShift);
        const auto fraction =
            static_cast<std::uint32_t>((bits & kDoubleFraction) >> kFractionShift);
        return sign | kSingleExponent | fraction;
    }
    if (std::isinf(value)) {
        return std::bit_cast<std::uint32_t>(static_cast<float>(value));
    }
    if (std::fabs(value) >= kSingleOverflow) {
        throw EOverflow();
    }
    // Between the largest single and the overflow bound the nearest single is the largest one;
    // a cast there would be outside the range that the language defines.
    constexpr float kMaxSingle = std::numeric_limits<float>::max();
    if (std::fabs(value) > double{kMaxSingle}) {
        return std::bit_cast<std::uint32_t>(std::signbit(value) ? -kMaxSingle : kMaxSingle);
    }
    return std::bit_cast<std::uint32_t>(static_cast<float>(value));  // rounds to nearest even
}

std::int64_t TruncateToInt64(double value) {
    // NaN fails both comparisons, the infinities one of them.
    if (!(value >= -kTwoTo63 && value < kTwoTo63)) {
        throw EInvalidOp();
    }
    return static_cast<std::int64_t>(value);  // in range, so defined: drops the fraction
}

void PutRegister(TCodeBytes& bytes, int index, std::uint64_t bits) {
    const auto i = static_cast<std::size_t>(index);
    bytes[i] = static_cast<std::uint8_t>((bits >> kByteBits) & kByteMask);
    bytes[i + 1] = static_cast<std::uint8_t>(bits & kByteMask);
}

}  // namespace

EInvalidOp::EInvalidOp() : EMathError(kInvalidOpMessage) {}

EOverflow::EOverflow() : EMathError(kOverflowMessage) {}

bool IsDataType(int index) {
    return index >= 0 && index < kDataTypeCount;
}

std::optional<TDataType> DataTypeAt(int index) {
    if (!IsDataType(index)) {
        return std::nullopt;
    }
    return static_cast<TDataType>(index);
}

int ByteWidth(TDataType type) {
    constexpr int kOneRegister = 2;
    constexpr int kTwoRegisters = 4;
    return type == dtUInt16 || type == dtInt16 ? kOneRegister : kTwoRegisters;
}

std::string_view DataTypeText(TDataType type) {
    return IsDataType(type) ? kDataTypeTexts[type] : std::string_view{};
}

double CombineBytes(TDataType type, const TCodeBytes& bytes) {
    // 1. The two registers, each most significant byte first.
    const std::uint32_t high = Register(bytes[0], bytes[1]);
    const std::uint32_t low = Register(bytes[2], bytes[3]);
    const std::uint32_t pattern = (high << kRegisterBits) | low;
    // 2. Read them as the type asks; every result is a whole number within +-2^32 or a single.
    switch (type) {
        case dtUInt16:
            return high;
        case dtInt16:
            return Signed16(high);
        case dtUInt32:
            return pattern;
        case dtInt32:
            return std::bit_cast<std::int32_t>(pattern);
        case dtSingle:
            return SingleToDouble(pattern);
        case dtModbusUnsigned32:
            return static_cast<double>(std::int64_t{high} * kModbusBase + low);
        case dtModbusSigned32:
            return static_cast<double>(std::int64_t{Signed16(high)} * kModbusBase + Signed16(low));
    }
    return 0;
}

void SplitValue(TDataType type, double value, TCodeBytes& bytes) {
    // 1. Nothing of an earlier code survives, not even when the conversion fails.
    bytes.fill(0);
    // 2. Compute the whole code before writing any of it.
    TCodeBytes code{};
    switch (type) {
        case dtUInt16:
        case dtInt16:
            PutRegister(code, 0, static_cast<std::uint64_t>(TruncateToInt64(value)));
            break;
        case dtUInt32:
        case dtInt32: {
            const auto bits = static_cast<std::uint64_t>(TruncateToInt64(value));
            PutRegister(code, 0, bits >> kRegisterBits);
            PutRegister(code, 2, bits);
            break;
        }
        case dtSingle: {
            const std::uint32_t bits = DoubleToSingle(value);
            PutRegister(code, 0, bits >> kRegisterBits);
            PutRegister(code, 2, bits);
            break;
        }
        case dtModbusUnsigned32:
        case dtModbusSigned32: {
            // Both truncate toward zero, so the remainder takes the sign of the value.
            const std::int64_t whole = TruncateToInt64(value);
            PutRegister(code, 0, static_cast<std::uint64_t>(whole / kModbusBase));
            PutRegister(code, 2, static_cast<std::uint64_t>(whole % kModbusBase));
            break;
        }
    }
    // 3. Write it.
    bytes = code;
}

}  // namespace core
