#include "cli/Values.h"

#include <algorithm>

#include "core/field_text.h"

namespace cli {

void ValueText(core::TDataType type, core::TByteOrder order, std::span<const std::uint8_t> sent,
               std::string& value, std::string& error) {
    value.clear();
    error.clear();
    core::TCodeBytes code{};
    std::copy_n(sent.begin(), std::min(sent.size(), code.size()), code.begin());
    try {
        core::AppendValueText(core::CombineBytes(type, core::ReorderBytes(order, code)), value);
    } catch (const core::EMathError& e) {
        error = e.what();
    }
}

std::string_view OrderName(core::TByteOrder order, core::TDataType type) {
    return core::ByteOrderName(order, core::ByteWidth(type));
}

}  // namespace cli
