#include "core/shortest_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/data_types.h"
#include "core/field_text.h"
#include "core/value_layout.h"

namespace core {

namespace {

// The significant digits of the window's texts, the first tried for a double.
constexpr int kWindowDigits = 15;
// The most significant digits either type needs to be told from its neighbours.
constexpr int kSingleDigits = std::numeric_limits<float>::max_digits10;
constexpr int kDoubleDigits = std::numeric_limits<double>::max_digits10;

// Significant digits without a point and the decimal exponent of the first one; the slack is
// AppendLaidOut's.
struct Decimal {
    std::array<char, kDoubleDigits + 1 + kLayoutSlack> digits{};
    std::size_t count = 0;
    int exponent = 0;
};

// The digits of std::to_chars' scientific form "d.ddde[+-]XX", without trailing zeros.
template <typename Real>
Decimal ScientificDigits(Real magnitude, int precision) {
    std::array<char, 64> buffer{};
    const auto result = precision < 0 ? std::to_chars(buffer.begin(), buffer.end(), magnitude,
                                                      std::chars_format::scientific)
                                      : std::to_chars(buffer.begin(), buffer.end(), magnitude,
                                                      std::chars_format::scientific, precision);
    const std::string_view text(buffer.data(),
                                static_cast<std::size_t>(result.ptr - buffer.data()));
    Decimal decimal;
    const std::size_t marker = text.find('e');
    for (const char c : text.substr(0, marker)) {
        if (c != '.') {
            decimal.digits[decimal.count++] = c;
        }
    }
    while (decimal.count > 1 && decimal.digits[decimal.count - 1] == '0') {
        --decimal.count;
    }
    const std::string_view exponent = text.substr(marker + 1);
    const std::size_t start = exponent.front() == '+' ? 1 : 0;
    std::from_chars(exponent.data() + start, exponent.data() + exponent.size(), decimal.exponent);
    return decimal;
}

void AppendDecimal(bool negative, const Decimal& decimal, std::string& out) {
    AppendLaidOut(negative, decimal.digits.data(), decimal.count, decimal.exponent, out);
}

// Whether `text` reads back to the very single, by the reading the header promises.
bool ReadsBackAsSingle(std::string_view text, double value) {
    const double read = TextToValue(text);
    TCodeBytes back{};
    TCodeBytes wanted{};
    try {
        SplitValue(dtSingle, read, back);
        SplitValue(dtSingle, value, wanted);
    } catch (const EMathError&) {
        return false;
    }
    return back == wanted;
}

// Whether `text` reads back to the very double.
bool ReadsBackAsDouble(std::string_view text, double value) {
    return std::bit_cast<std::uint64_t>(TextToValue(text)) == std::bit_cast<std::uint64_t>(value);
}

}  // namespace

void AppendShortestText(double value, bool single, std::string& out) {
    if (std::isnan(value)) {
        out += "NAN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    const bool negative = std::signbit(value);
    if (value == 0) {
        out += negative ? "-0" : "0";
        return;
    }
    const double magnitude = std::fabs(value);
    // A double beyond the singles is no single: its cast would be undefined.
    single = single && magnitude <= double{std::numeric_limits<float>::max()};
    // The shortest digits of the standard library read back when rounded once, to the type itself:
    // a double's always do.
    if (!single) {
        AppendDecimal(negative, ScientificDigits(magnitude, -1), out);
        return;
    }
    // A single read as a double first is rounded twice, so each text is checked, and a digit more
    // taken where the double lands on a tie between two singles (of all positive singles, only
    // 15AE43FD: 7.038531E-26 reads back as 15AE43FE, 7.0385307E-26 as itself).
    const auto singleMagnitude = static_cast<float>(magnitude);
    Decimal decimal = ScientificDigits(singleMagnitude, -1);
    std::string text;
    for (int precision = static_cast<int>(decimal.count);; ++precision) {
        text.clear();
        AppendDecimal(negative, decimal, text);
        if (precision >= kSingleDigits || ReadsBackAsSingle(text, value)) {
            break;
        }
        decimal = ScientificDigits(singleMagnitude, precision);
    }
    out += text;
}

void AppendReadBackText(double value, std::string& out) {
    if (value == 0) {
        out += std::signbit(value) ? "-0" : "0";
        return;
    }
    if (!std::isfinite(value)) {
        AppendValueText(value, out);
        return;
    }
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    // The shortest digits of the standard library read back, and no text of fewer digits does, so
    // of 16 or 17 they are the text. Of at most 15 they are the window's 15 digits too for a
    // normal double: within half an ulp of it (2^-53 of it at most) lies one text of 15 digits at
    // most, and the window's rounding, on a 16th digit of 0, 1, 8 or 9, finds that one.
    const Decimal shortest = ScientificDigits(magnitude, -1);
    if (shortest.count > kWindowDigits || magnitude >= std::numeric_limits<double>::min()) {
        AppendDecimal(negative, shortest, out);
        return;
    }
    // A subnormal has fewer bits, and texts of 15 digits lie closer together than its
    // neighbours: the window's 15 digits are taken as they are where they read back.
    const std::size_t at = out.size();
    AppendValueText(value, out);
    if (ReadsBackAsDouble(std::string_view(out).substr(at), value)) {
        return;
    }
    out.resize(at);
    std::string text;
    for (int digits = kWindowDigits + 1;; ++digits) {
        text.clear();
        AppendDecimal(negative, ScientificDigits(magnitude, digits - 1), text);  // p + 1 digits
        if (digits >= kDoubleDigits || ReadsBackAsDouble(text, value)) {
            break;
        }
    }
    out += text;
}

}  // namespace core
