#include "modbus/Error.h"

namespace modbus {

namespace detail {

std::string Fill(std::string_view pattern, std::span<const std::string> pieces) {
    std::string text;
    std::size_t next = 0;
    for (const std::string& piece : pieces) {
        const std::size_t at = pattern.find(kPlaceholder, next);
        if (at == std::string_view::npos) {
            break;  // Message checks the count where it is called
        }
        text.append(pattern.substr(next, at - next));
        text += piece;
        next = at + kPlaceholder.size();
    }
    text.append(pattern.substr(next));
    return text;
}

}  // namespace detail

std::string Counted(std::size_t count, std::string_view noun) {
    std::string text = std::to_string(count);
    text += ' ';
    text += noun;
    if (count != 1) {
        text += 's';
    }
    return text;
}

}  // namespace modbus
