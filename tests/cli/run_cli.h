// Runs the command line in the test's process, on strings in place of the standard streams.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Run.h"
#include "cli/Streams.h"

namespace testing_cli {

struct Result {
    int status;
    std::string out;
    std::string err;
};

inline char32_t CommaLocale() {
    return U',';
}

inline Result RunCli(std::vector<std::string_view> args, std::string_view input = {}) {
    cli::StringSource in(input);
    cli::StringSink out;
    cli::StringSink err;
    cli::Console console{in, out, err, &CommaLocale};
    const int status = cli::RunCli(args, console);
    return {status, out.Text(), err.Text()};
}

}  // namespace testing_cli
