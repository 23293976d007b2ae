#include "core/quoted_text.h"

#include "core/field_text.h"

namespace core {

namespace {

// Enough to recognise the input in a message, short enough for a line of the terminal.
constexpr std::size_t kQuotedBytes = 40;

bool IsPlain(unsigned char c) {
    constexpr unsigned char kFirstPrintable = 0x20;
    constexpr unsigned char kLastPrintable = 0x7E;
    return c >= kFirstPrintable && c <= kLastPrintable && c != '"' && c != '\\';
}

}  // namespace

std::string QuotedText(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text.substr(0, kQuotedBytes)) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsPlain(c)) {
            out += ch;
        } else {
            out += "\\x";
            out += ByteToHexPair(c);
        }
    }
    out += '"';
    if (text.size() > kQuotedBytes) {
        out += "...";
    }
    return out;
}

}  // namespace core
