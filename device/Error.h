// A device could not be reached or gave no usable answer.
#pragma once

#include <stdexcept>

namespace device {

// what() names what failed and where: "cannot connect to 127.0.0.1:1502: the connection was
// refused", "no answer from unit 3 within 1000 ms". Never the library's own texts, which say
// "Unknown error" or "Success" for some failures on some platforms.
class DeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace device
