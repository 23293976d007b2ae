// What carries an exchange's bytes: a TCP connection or a serial port, opened, written, read with a
// time limit and closed. It knows nothing of frames; the exchange (modbus/Exchange.h) does.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace modbus {

using Clock = std::chrono::steady_clock;

// What a read found.
enum class Got {
    kBytes,    // at least one byte, appended
    kNothing,  // the time limit passed first
    kClosed    // the other end closed the connection (or it broke)
};

class Line {
public:
    virtual ~Line() = default;

    // Connects or opens the port. Throws ExchangeError of Fault::kRefused whose message names the
    // place and the reason: "cannot connect to 127.0.0.1:1502: the connection was refused".
    virtual void Open() = 0;
    // Closes it, if open; never fails.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Writes all of `bytes`; false when the connection is gone.
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
    // Waits until bytes arrive or `until` passes, and appends what arrived to `into`.
    virtual Got Read(std::vector<std::uint8_t>& into, Clock::time_point until) = 0;
    // Drops what waits to be read: what a serial port's driver holds from before.
    virtual void DropInput() = 0;

    // Where it leads, as messages name it: "127.0.0.1:502", "[::1]:502" or "/dev/ttyUSB0".
    virtual std::string Where() const = 0;
};

}  // namespace modbus
