// A MODBUS TCP server on 127.0.0.1 that answers as fast as libmodbus can: one client at a time,
// every register 0..REGISTERS-1 holding its own address, holding and input alike. The device end
// of the `watch --interval 0` benchmark, so that the time measured is the client's.
// Usage: zrv_bench_device_server PORT [SECONDS [REGISTERS]]
//   PORT 0 lets the system choose; the first line printed is "listening on 127.0.0.1:PORT". The
//   server ends by itself, with exit code 0, after SECONDS (60 by default), whatever it is doing.
#include <arpa/inet.h>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <system_error>

namespace {

constexpr int kDefaultSeconds = 60;
constexpr int kDefaultRegisters = 1000;
constexpr int kMaxPort = 65535;
constexpr int kMaxRegisters = 65536;
constexpr int kMaxSeconds = 3600;

bool ReadInt(std::string_view text, int low, int high, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value >= low &&
           value <= high;
}

int Fail(const char* what) {
    std::fprintf(stderr, "zrv_bench_device_server: %s: %s\n", what, modbus_strerror(errno));
    return 1;
}

// The port the listening socket got, which differs from the one asked for when that was 0.
int BoundPort(int socket) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return -1;
    }
    return ntohs(address.sin_port);
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    int seconds = kDefaultSeconds;
    int registers = kDefaultRegisters;
    if (argc < 2 || argc > 4 || !ReadInt(argv[1], 0, kMaxPort, port) ||
        (argc > 2 && !ReadInt(argv[2], 1, kMaxSeconds, seconds)) ||
        (argc > 3 && !ReadInt(argv[3], 1, kMaxRegisters, registers))) {
        std::fputs("usage: zrv_bench_device_server PORT [SECONDS [REGISTERS]]\n", stderr);
        return 2;
    }
    // The server stops by itself, as a successful run.
    std::signal(SIGALRM, [](int) { _exit(0); });
    alarm(static_cast<unsigned>(seconds));

    modbus_t* context = modbus_new_tcp("127.0.0.1", port);
    if (context == nullptr) {
        return Fail("modbus_new_tcp");
    }
    modbus_mapping_t* mapping = modbus_mapping_new(0, 0, registers, registers);
    if (mapping == nullptr) {
        return Fail("modbus_mapping_new");
    }
    for (int i = 0; i < registers; ++i) {
        mapping->tab_registers[i] = static_cast<uint16_t>(i);
        mapping->tab_input_registers[i] = static_cast<uint16_t>(i);
    }
    int listener = modbus_tcp_listen(context, 1);
    if (listener == -1) {
        return Fail("modbus_tcp_listen");
    }
    std::printf("listening on 127.0.0.1:%d\n", BoundPort(listener));
    std::fflush(stdout);

    std::array<uint8_t, MODBUS_TCP_MAX_ADU_LENGTH> query{};
    for (;;) {
        if (modbus_tcp_accept(context, &listener) == -1) {
            return Fail("modbus_tcp_accept");
        }
        // One client until it closes the connection; then the next one.
        for (;;) {
            const int size = modbus_receive(context, query.data());
            if (size == -1) {
                break;
            }
            if (size > 0 && modbus_reply(context, query.data(), size, mapping) == -1) {
                break;
            }
        }
        modbus_close(context);
    }
}
