#include "cli/Escape.h"

namespace cli {

namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr char kHex[] = "0123456789abcdef";
constexpr int kNibbleBits = 4;
constexpr unsigned kNibbleMask = 0x0F;

}  // namespace

void AppendJsonString(std::string_view text, std::string& out) {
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
}

std::string JsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    AppendJsonString(text, out);
    return out;
}

void AppendCsvField(std::string_view text, std::string& out) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char ch : text) {
        if (ch == '"') {
            out += '"';
        }
        out += ch;
    }
    out += '"';
}

std::string CsvField(std::string_view text) {
    std::string out;
    AppendCsvField(text, out);
    return out;
}

}  // namespace cli
