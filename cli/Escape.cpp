#include "cli/Escape.h"

namespace cli {

namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr char kHex[] = "0123456789abcdef";
constexpr int kNibbleBits = 4;
constexpr unsigned kNibbleMask = 0x0F;

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (c < kFirstPrintable) {
            out += "\\u00";
            out += kHex[c >> kNibbleBits];
            out += kHex[c & kNibbleMask];
        } else {
            out += ch;
        }
    }
    out += '"';
    return out;
}

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '"') {
            out += '"';
        }
        out += ch;
    }
    out += '"';
    return out;
}

}  // namespace cli
