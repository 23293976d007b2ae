#include "cli/Escape.h"

#include "core/utf8.h"

namespace cli {

namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr char32_t kLastC1Control = 0x9F;
constexpr char kHex[] = "0123456789abcdef";
constexpr int kNibbleBits = 4;
constexpr unsigned kNibbleMask = 0x0F;
// U+FFFD, the replacement character, in place of each byte of no valid UTF-8 sequence.
constexpr std::string_view kReplacement = "\\ufffd";

// "\u00XX" for a control character of U+0000-U+00FF.
void AppendControl(char32_t code, std::string& out) {
    out += "\\u00";
    out += kHex[(code >> kNibbleBits) & kNibbleMask];
    out += kHex[code & kNibbleMask];
}

}  // namespace

void AppendJsonString(std::string_view text, std::string& out) {
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        const char ch = text[at];
        const auto c = static_cast<unsigned char>(ch);
        if (c < kDelete) {
            ++at;
            if (ch == '"' || ch == '\\') {
                out += '\\';
                out += ch;
            } else if (c < kFirstPrintable) {
                AppendControl(c, out);
            } else {
                out += ch;
            }
            continue;
        }
        const std::size_t start = at;
        const char32_t code = core::NextCodePoint(text, at);
        if (code == core::kNotUtf8) {
            out += kReplacement;
        } else if (code <= kLastC1Control) {
            AppendControl(code, out);
        } else {
            out += text.substr(start, at - start);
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
