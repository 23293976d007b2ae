// The texts of --help and --version. The commands and options of --help are those of the command
// table, each with its own lines.
#pragma once

#include <modbus-version.h>

#include <string>
#include <string_view>

namespace cli {

// The program's version, then the library it talks to devices through and its licence, which
// the LGPL has it name: "zrv-cli 1.0.0.0\nuses libmodbus 3.1.6 (LGPL-2.1-or-later)\n".
inline constexpr std::string_view kVersionText =
    "zrv-cli 1.0.0.0\nuses libmodbus " LIBMODBUS_VERSION_STRING " (LGPL-2.1-or-later)\n";

// The whole of --help.
std::string HelpText();

}  // namespace cli
