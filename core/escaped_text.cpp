#include "core/escaped_text.h"

#include <cstdint>

#include "core/field_text.h"
#include "core/hex_digits.h"
#include "core/utf8.h"

namespace core {

namespace {

constexpr int kNibbleBits = 4;
constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kLastAsciiPrintable = 0x7E;
// DEL and the C1 controls, U+007F-U+009F, do not print.
constexpr char32_t kFirstAfterControls = 0xA0;
// The byte order mark prints nothing, and a reader of the text may drop it at the start.
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr std::size_t kEscapeSize = 4;  // \xNN

}  // namespace

void AppendEscapedText(std::string_view bytes, std::string& out) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t begin = at;
        const char32_t code = NextCodePoint(bytes, at);
        if (code == U'\\') {
            out += "\\\\";
        } else if ((code >= kFirstPrintable && code <= kLastAsciiPrintable) ||
                   (code != kNotUtf8 && code >= kFirstAfterControls && code != kByteOrderMark)) {
            out.append(bytes.substr(begin, at - begin));
        } else {
            for (const char c : bytes.substr(begin, at - begin)) {
                out += "\\x";
                out += ByteToHexPair(static_cast<std::uint8_t>(c));
            }
        }
    }
}

bool ReadEscapedText(std::string_view text, std::string& bytes) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            bytes += text[at];
            continue;
        }
        if (at + 1 < text.size() && text[at + 1] == '\\') {
            bytes += '\\';
            ++at;
            continue;
        }
        if (at + kEscapeSize > text.size() || text[at + 1] != 'x') {
            return false;
        }
        const int high = HexDigitValue(text[at + 2]);
        const int low = HexDigitValue(text[at + 3]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes += static_cast<char>(static_cast<std::uint8_t>(high << kNibbleBits | low));
        at += kEscapeSize - 1;
    }
    return true;
}

}  // namespace core
