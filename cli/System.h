// The program's edge to its platform: the arguments as UTF-8, standard input and output as bytes
// (UTF-8 text on a Windows console), the locale's decimal point.
#pragma once

namespace cli {

// Runs the program on the process's own arguments and standard streams and gives its exit code.
// A failure to write the output, or to allocate, ends it with a message and exit code 1.
#ifdef _WIN32
int Main(int argc, wchar_t** argv);
#else
int Main(int argc, char** argv);
#endif

}  // namespace cli
