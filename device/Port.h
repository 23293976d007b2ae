// The lines that carry an exchange's bytes to a device: a TCP connection or a serial port, over
// standalone Asio on Linux and Windows alike. They open, carry bytes and close; the frames and the
// waiting for an answer are the exchange's (modbus/Exchange.h).
#pragma once

#include <memory>

#include "device/Settings.h"
#include "modbus/Exchange.h"
#include "modbus/Line.h"

namespace device {

// The line of the settings' transport, not yet open. `interrupted` (may be null) ends a wait to
// connect with Fault::kInterrupted. Open() throws ExchangeError of Fault::kRefused:
// - TCP, each address of the host in turn: "cannot connect to 127.0.0.1:1502: the connection was
//   refused", "... no answer within 1000 ms", "... the name nohost is not known";
// - serial: "cannot open the serial port /dev/ttyUSB7: it does not exist", "... it is in use"
//   (another program holds it: the port is locked while open), "... it is not a serial port",
//   "... permission denied", "... it does not take 19200 baud, parity even, 8 data bits and 1 stop
//   bit". The whole configuration is set in one call (a pty's driver resets parity on each).
std::unique_ptr<modbus::Line> MakeLine(const Settings& settings, bool (*interrupted)());

// The exchange's part of the settings.
modbus::ExchangeSettings ExchangeSettingsOf(const Settings& settings);

}  // namespace device
