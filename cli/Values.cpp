#include "cli/Values.h"

namespace cli {

void ValueText(core::TRegisterType type, core::TByteOrder order, std::span<const std::uint8_t> sent,
               core::TRealText style, std::string& value, std::string& error) {
    value.clear();
    error.clear();
    try {
        core::AppendDecodedText(type, order, sent, style, value);
    } catch (const core::EMathError& e) {
        error = e.what();
    }
}

}  // namespace cli
