#include "ui/common/FieldTexts.h"

#include <cstddef>

#include "core/field_text.h"

namespace ui {

namespace {

// HexPairToByte reads two characters; upper-casing more of the text could not change the byte.
constexpr std::size_t kHexPairLength = 2;

}  // namespace

std::string CombineTexts(core::TDataType type, const std::array<std::string_view, 4>& byteTexts) {
    core::TCodeBytes bytes{};
    for (std::size_t i = bytes.size(); i-- > 0;)
        bytes[i] = core::HexPairToByte(core::UpperCase(byteTexts[i].substr(0, kHexPairLength)));
    return core::ValueToText(core::CombineBytes(type, bytes));
}

std::array<std::string, 4> SplitText(core::TDataType type, std::string_view valueText) {
    core::TCodeBytes bytes{};
    core::SplitValue(type, core::TextToValue(valueText), bytes);
    std::array<std::string, 4> texts;
    for (std::size_t i = 0; i < bytes.size(); ++i) texts[i] = core::ByteToHexPair(bytes[i]);
    return texts;
}

}  // namespace ui
