#include "cli/System.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    return cli::Main(argc, argv);
}
#else
int main(int argc, char** argv) {
    return cli::Main(argc, argv);
}
#endif
