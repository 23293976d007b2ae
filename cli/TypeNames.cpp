#include "cli/TypeNames.h"

#include <algorithm>

namespace cli {

namespace {

constexpr std::string_view kShortNames[core::kDataTypeCount] = {"u16", "s16",  "u32", "s32",
                                                                "f32", "mu32", "ms32"};

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::string_view ShortName(core::TDataType type) {
    return core::IsDataType(type) ? kShortNames[type] : std::string_view{};
}

std::optional<core::TDataType> TypeFromName(std::string_view name) {
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        return core::DataTypeAt(name[0] - '0');
    }
    for (int index = 0; index < core::kDataTypeCount; ++index) {
        const core::TDataType type = *core::DataTypeAt(index);
        if (SameIgnoringAsciiCase(name, kShortNames[index]) || name == core::DataTypeText(type)) {
            return type;
        }
    }
    return std::nullopt;
}

std::optional<core::TByteOrder> OrderFromName(std::string_view name) {
    constexpr int kWide = 4;
    constexpr int kNarrow = 2;
    for (int index = 0; index < core::kByteOrderCount; ++index) {
        const auto order = static_cast<core::TByteOrder>(index);
        for (const int width : {kWide, kNarrow}) {
            const std::string_view known = core::ByteOrderName(order, width);
            if (!known.empty() && SameIgnoringAsciiCase(name, known)) {
                return order;
            }
        }
    }
    return std::nullopt;
}

}  // namespace cli
