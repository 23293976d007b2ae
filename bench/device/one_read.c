/* The least program that does what a one-shot `zrv-cli read --tcp 127.0.0.1:PORT 0 10` does, the
 * peer of that read as a whole process: connect to a MODBUS TCP server on 127.0.0.1 with
 * libmodbus, read the 10 holding registers from 0 once, print each as address, bytes and value,
 * exit. In C, so that no C++ run-time is loaded: the floor of a process's start-up.
 * Usage: zrv_bench_device_read PORT
 *   Prints "ADDRESS  HI LO  VALUE" for each register, e.g. "3  00 03  3"; exit code 1 when the
 *   connection or the read fails. */
#include <errno.h>
#include <modbus.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

enum { kRegisters = 10, kMaxPort = 65535, kByteBits = 8, kByteMask = 0xFF };

static int Fail(const char* what) {
    fprintf(stderr, "zrv_bench_device_read: %s: %s\n", what, modbus_strerror(errno));
    return 1;
}

int main(int argc, char** argv) {
    char* end = NULL;
    const long port = argc == 2 ? strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || end == argv[1] || *end != '\0' || port < 1 || port > kMaxPort) {
        fputs("usage: zrv_bench_device_read PORT\n", stderr);
        return 2;
    }
    modbus_t* context = modbus_new_tcp("127.0.0.1", (int)port);
    if (context == NULL) {
        return Fail("modbus_new_tcp");
    }
    if (modbus_connect(context) == -1) {
        return Fail("modbus_connect");
    }
    uint16_t values[kRegisters];
    if (modbus_read_registers(context, 0, kRegisters, values) != kRegisters) {
        return Fail("modbus_read_registers");
    }
    for (int i = 0; i < kRegisters; ++i) {
        const unsigned value = values[i];
        printf("%d  %02X %02X  %u\n", i, value >> kByteBits, value & kByteMask, value);
    }
    modbus_close(context);
    modbus_free(context);
    return 0;
}
