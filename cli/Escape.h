// Texts as fields of the machine formats.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// A JSON string, always valid UTF-8: the text between quotes, the quote and the backslash escaped
// by a backslash, the control characters (U+0000-U+001F, DEL and U+0080-U+009F) as "\u00xx", each
// byte of no valid UTF-8 sequence (a stray, cut, overlong or surrogate one; a path in a message
// may hold any bytes) as "\ufffd", the replacement character, and valid UTF-8 as it is.
// JsonString("a\"b") == "\"a\\\"b\"", JsonString("\x1F\xC3\xA4\xFF") ==
// "\"\\u001f\xC3\xA4\\ufffd\"".
std::string JsonString(std::string_view text);
void AppendJsonString(std::string_view text, std::string& out);

// A CSV field (RFC 4180): as it is, or between quotes with quotes doubled when it holds a comma, a
// quote or a line end. CsvField("0,5") == "\"0,5\"".
std::string CsvField(std::string_view text);
void AppendCsvField(std::string_view text, std::string& out);

}  // namespace cli
