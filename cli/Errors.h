// The two ways an input of the command line fails, apart from the core's conversion failures.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace cli {

// One input (an operand or a line) cannot be read: the program reports it and goes on with the
// next. what() names the part it could not read, e.g. "\"4G\" is not hex".
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command line itself is wrong: the program stops with exit code 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// core::QuotedText: `text` between double quotes for a message, safe to print and to put in JSON.
// Quoted("4G") == "\"4G\"".
std::string Quoted(std::string_view text);

}  // namespace cli
