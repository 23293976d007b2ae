#include "core/quoted_text.h"

namespace core {

namespace {

// Enough to recognise the input in a message, short enough for a line of the terminal.
constexpr std::size_t kQuotedBytes = 40;
constexpr char kHex[] = "0123456789ABCDEF";
constexpr int kNibbleBits = 4;
constexpr unsigned kNibbleMask = 0x0F;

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
            out += kHex[c >> kNibbleBits];
            out += kHex[c & kNibbleMask];
        }
    }
    out += '"';
    if (text.size() > kQuotedBytes) {
        out += "...";
    }
    return out;
}

}  // namespace core
