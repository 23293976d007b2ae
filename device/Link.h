// The connection to one device, through libmodbus: it sends each request as the library frames it
// (the CRC of RTU, the MBAP header of TCP) and hands back the answer, which modbus::CheckResponse
// reads. The library is the transport; the requests, answers and messages are ours.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "device/Settings.h"
#include "modbus/Response.h"

namespace device {

class Link {
public:
    // Opens the connection or the serial port. Throws DeviceError: "cannot connect to
    // 127.0.0.1:1502: the connection was refused", "cannot open the serial port /dev/ttyUSB7: it
    // does not exist".
    explicit Link(const Settings& settings);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Each frame sent and received, for --trace: `sent` true for a request.
    void SetTrace(std::function<void(bool sent, std::span<const std::uint8_t> frame)> trace);

    // Sends `request` and gives the register data of its answer (empty for a write), trying again
    // up to the settings' retries when no good answer came. `elapsed` is the time from sending to
    // the answer of the last try. A broadcast (unit 0 on a serial line) gets no answer and gives
    // nothing at once. Throws DeviceError for no answer ("no answer from unit 3 within 1000 ms")
    // or a broken connection, modbus::ExceptionResponse when the device answered with an
    // exception (never tried again: it is an answer), modbus::ResponseError for an answer that is
    // wrong. After any fault what is left on the line is flushed, so the next request starts
    // clean.
    std::vector<std::uint8_t> Exchange(const modbus::Request& request,
                                       std::chrono::microseconds& elapsed);

private:
    struct Context;
    std::vector<std::uint8_t> Once(const modbus::Request& request,
                                   std::chrono::microseconds& elapsed);

    Settings settings_;
    std::unique_ptr<Context> context_;
    std::function<void(bool, std::span<const std::uint8_t>)> trace_;
};

}  // namespace device
