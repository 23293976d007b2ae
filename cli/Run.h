// The whole program over plain streams, so that the tests run it as the terminal does.
#pragma once

#include <span>
#include <string_view>

#include "cli/Streams.h"

namespace cli {

struct Console {
    Source& in;
    Sink& out;
    Sink& err;
    char32_t (*localeSeparator)();  // the user's locale's decimal separator, for -l
    // From the call of catchInterrupts on, Ctrl+C no longer ends the program but makes
    // interrupted() true, so that a watch ends between its polls; null where nothing interrupts.
    void (*catchInterrupts)() = nullptr;
    bool (*interrupted)() = nullptr;
    bool errIsTerminal = false;  // standard error is a terminal, which takes a progress line
};

// Runs the command line `args` (without the program's name): reads the operands, or the lines of
// console.in when there are none, writes the results to console.out and each failure to
// console.err as "zrv-cli: line N: MESSAGE" ("zrv-cli: MESSAGE" for operands). Returns the exit
// code: 0 when every input was converted, 1 when one failed, 2 for a usage error (nothing read).
// A StreamError of console.in or console.out ends the lines at once with "zrv-cli: " and its
// message, exit code 1.
// RunCli({"combine", "-t", "f32", "40", "49", "99", "9A"}, c) writes "3.15000009536743\n", gives 0.
int RunCli(std::span<const std::string_view> args, Console& console);

}  // namespace cli
