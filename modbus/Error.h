// Temporary stand-in until the protocol library lands.
#pragma once
#include <stdexcept>
namespace modbus {
class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
}  // namespace modbus
