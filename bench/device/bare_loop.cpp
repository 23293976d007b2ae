// The least a client can do for `zrv-cli watch --interval 0`: read REGISTERS holding registers
// (10 unless told) from register 0 of a MODBUS TCP server on 127.0.0.1 COUNT times over one
// connection with libmodbus, nothing else.
// Usage: zrv_bench_device_loop PORT COUNT [REGISTERS]
//   REGISTERS 1..125, one request's worth. Prints "COUNT reads of REGISTERS registers in S s:
//   R reads/s"; exit code 1 on the first failed read.
#include <modbus.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace {

constexpr int kDefaultRegisters = 10;
constexpr int kMaxPort = 65535;
constexpr int kMaxCount = 10'000'000;
constexpr int kMaxRegisters = MODBUS_MAX_READ_REGISTERS;
constexpr uint32_t kTimeoutSeconds = 1;

bool ReadInt(std::string_view text, int low, int high, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value >= low &&
           value <= high;
}

int Fail(const char* what) {
    std::fprintf(stderr, "zrv_bench_device_loop: %s: %s\n", what, modbus_strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    int count = 0;
    int registers = kDefaultRegisters;
    if (argc < 3 || argc > 4 || !ReadInt(argv[1], 1, kMaxPort, port) ||
        !ReadInt(argv[2], 1, kMaxCount, count) ||
        (argc > 3 && !ReadInt(argv[3], 1, kMaxRegisters, registers))) {
        std::fputs("usage: zrv_bench_device_loop PORT COUNT [REGISTERS]\n", stderr);
        return 2;
    }
    modbus_t* context = modbus_new_tcp("127.0.0.1", port);
    if (context == nullptr) {
        return Fail("modbus_new_tcp");
    }
    modbus_set_response_timeout(context, kTimeoutSeconds, 0);
    if (modbus_connect(context) == -1) {
        return Fail("modbus_connect");
    }
    std::array<uint16_t, kMaxRegisters> values{};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        if (modbus_read_registers(context, 0, registers, values.data()) != registers) {
            return Fail("modbus_read_registers");
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%d reads of %d registers in %.3f s: %.0f reads/s\n", count, registers,
                took.count(), count / took.count());
    modbus_close(context);
    modbus_free(context);
    return 0;
}
