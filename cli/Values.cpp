#include "cli/Values.h"

#include <algorithm>

#include "cli/Errors.h"
#include "core/field_text.h"
#include "core/value_messages.h"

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

void AppendValueBytes(std::string_view text, core::TDataType type, core::TByteOrder order,
                      std::vector<std::uint8_t>& bytes) {
    std::string error;
    if (!AppendValueBytes(text, type, order, bytes, error)) {
        throw InputError(error);
    }
}

bool AppendValueBytes(std::string_view text, core::TDataType type, core::TByteOrder order,
                      std::vector<std::uint8_t>& bytes, std::string& error) {
    // The texts that combine writes for what is no finite number read back here.
    const core::TValueReading reading = core::ReadValueTextOrSpecial(text);
    if (reading.kind == core::vtUnreadable) {
        error = core::NotANumberMessage(text);
        return false;
    }
    if (reading.kind == core::vtBeyondRange) {
        error = core::BeyondDoubleMessage(text);
        return false;
    }
    core::TCodeBytes code{};
    core::SplitValue(type, reading.value, code);
    const core::TCodeBytes sent = core::ReorderBytes(order, code);
    bytes.insert(bytes.end(), sent.begin(), sent.begin() + core::ByteWidth(type));
    return true;
}

std::string_view OrderName(core::TByteOrder order, core::TDataType type) {
    return core::ByteOrderName(order, core::ByteWidth(type));
}

}  // namespace cli
