// Runs the core's tests under the C library locale named by ZRV_TEST_LOCALE, if any: the window
// toolkit sets the process locale from the user's environment, and the core must not follow it.
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (const char* name = std::getenv("ZRV_TEST_LOCALE")) {
        if (std::setlocale(LC_ALL, name) == nullptr) {
            std::fprintf(stderr, "locale %s is not available\n", name);
            return EXIT_FAILURE;
        }
        std::printf("C library locale %s, decimal point \"%s\"\n", name,
                    std::localeconv()->decimal_point);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
