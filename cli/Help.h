// The texts of --help and --version. The commands and options of --help are those of the command
// table, each with its own lines.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// The program's version: "zrv-cli 1.0.0.0\n".
inline constexpr std::string_view kVersionText = "zrv-cli 1.0.0.0\n";

// The whole of --help.
std::string HelpText();

}  // namespace cli
