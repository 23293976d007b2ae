/*
 * Implements the toolkit-free rules that the header declares. FirstCharacterLength lets
 * SeparatorFrom accept exactly one character and decode a surrogate pair into its code point.
 */
#include "ui/common/AppRules.h"

namespace ui {

namespace {

// The UTF-16 surrogate ranges: a high unit followed by a low unit encodes one character above
// U+FFFF.
constexpr char16_t kHighSurrogateFirst = 0xD800;
constexpr char16_t kHighSurrogateLast = 0xDBFF;
constexpr char16_t kLowSurrogateFirst = 0xDC00;
constexpr char16_t kLowSurrogateLast = 0xDFFF;
constexpr int kSurrogateBits = 10;
constexpr char32_t kSurrogateMask = 0x3FF;
constexpr char32_t kSupplementaryBase = 0x10000;

bool IsHighSurrogate(char16_t unit) {
    return unit >= kHighSurrogateFirst && unit <= kHighSurrogateLast;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= kLowSurrogateFirst && unit <= kLowSurrogateLast;
}

}  // namespace

std::u16string_view FileStem(std::u16string_view path, std::u16string_view separators) {
    const std::size_t slash = path.find_last_of(separators);
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    // Without a dot, find gives npos and the whole name stays; ".profile" gives an empty stem.
    return name.substr(0, name.find(u'.'));
}

std::size_t FirstCharacterLength(std::u16string_view text) {
    if (text.empty())
        return 0;
    return text.size() > 1 && IsHighSurrogate(text[0]) && IsLowSurrogate(text[1]) ? 2 : 1;
}

std::string ReportText(std::string_view message) {
    std::string text(message);
    // The casts matter where char is signed: a UTF-8 byte would otherwise compare as negative and
    // get no full stop.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
        text += '.';
    return text;
}

char32_t SeparatorFrom(std::u16string_view decimalPoint) {
    const std::size_t length = FirstCharacterLength(decimalPoint);
    if (length == 0 || length != decimalPoint.size())
        return U'.';
    if (length == 1)
        return IsLowSurrogate(decimalPoint[0]) || IsHighSurrogate(decimalPoint[0])
                   ? U'.'
                   : char32_t{decimalPoint[0]};
    const char32_t high = decimalPoint[0] - kHighSurrogateFirst;
    const char32_t low = decimalPoint[1] - kLowSurrogateFirst;
    // D835 DFCE: high 0x35, low 0x3CE, (0x35 << 10) | 0x3CE = 0xD7CE, plus 0x10000 gives U+1D7CE.
    return kSupplementaryBase + ((high << kSurrogateBits) | (low & kSurrogateMask));
}

}  // namespace ui
