// A text quoted for a message: how every message of the core and the command line names its input.
#pragma once

#include <string>
#include <string_view>

namespace core {

// `text` between double quotes, safe to print and to put in JSON: printable ASCII as it is; the
// quote, the backslash and every other byte (UTF-8 sequences included) as \xNN with upper-case hex
// digits; cut after 40 bytes, the closing quote followed by "...". QuotedText("4G") == "\"4G\"",
// QuotedText(std::string_view("\0", 1)) == "\"\\x00\"", QuotedText("a\"b") == "\"a\\x22b\"".
std::string QuotedText(std::string_view text);

}  // namespace core
