// Text in registers as a line of text: bytes that print kept, every other byte escaped.
#pragma once

#include <string>
#include <string_view>

namespace core {

// `bytes` appended to `out` with printable characters as they are (ASCII 20-7E and valid UTF-8
// sequences of U+00A0 and above), a backslash as "\\", and every other byte as "\xNN" with two
// upper-case hex digits: control characters and NUL, DEL, the C1 controls U+0080-U+009F and the
// byte order mark U+FEFF (each byte of their sequence; a reader of text may drop a leading mark),
// and bytes of no valid UTF-8 sequence.
// AppendEscapedText("a\\b\x01\xC3\xA4\xFF") appends "a\\\\b\\x01\xC3\xA4\\xFF".
void AppendEscapedText(std::string_view bytes, std::string& out);

// The bytes of an escaped text, appended to `bytes`: "\\" gives a backslash, "\xNN" (either case)
// the byte NN, every other byte itself. False for a backslash followed by anything else (bytes
// then holds what was read before it). ReadEscapedText("a\\x00b", bytes) appends "a\0b".
bool ReadEscapedText(std::string_view text, std::string& bytes);

}  // namespace core
