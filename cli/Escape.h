// Texts as fields of the machine formats.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// A JSON string: the text between quotes, with the quote, the backslash and the control characters
// escaped; other bytes, UTF-8 included, as they are. JsonString("a\"b") == "\"a\\\"b\"".
std::string JsonString(std::string_view text);
void AppendJsonString(std::string_view text, std::string& out);

// A CSV field (RFC 4180): as it is, or between quotes with quotes doubled when it holds a comma, a
// quote or a line end. CsvField("0,5") == "\"0,5\"".
std::string CsvField(std::string_view text);
void AppendCsvField(std::string_view text, std::string& out);

}  // namespace cli
