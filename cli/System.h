// The program's edge to its platform: the arguments as UTF-8, standard input and output as bytes
// (UTF-8 text on a Windows console), the locale's decimal point.
#pragma once

namespace cli {

// Runs the program on the process's own arguments and standard streams and gives its exit code.
// Standard input is taken as it comes: the output of the lines read so far is written before a
// read that may wait, and else in blocks, standard output's and error's at the same points. An
// input that cannot be read, an output that can no longer be written, or memory that runs out,
// ends it with "zrv-cli: MESSAGE" and exit code 1, e.g. "zrv-cli: cannot write the output: Broken
// pipe" where SIGPIPE is ignored (by default it ends a Linux build as it does any program).
#ifdef _WIN32
int Main(int argc, wchar_t** argv);
#else
int Main(int argc, char** argv);
#endif

}  // namespace cli
