// The serial line: the port opened by Asio, then locked, configured in one call and its input
// dropped with the platform's own calls, which Asio lacks.
#include <cerrno>
#include <string>

#include "device/Port.h"
#include "device/StreamLine.h"
#include "modbus/Error.h"
#include "modbus/Fault.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#endif

namespace device {

namespace {

// clang-format off
constexpr char kPortMissing[] = "cannot open the serial port {}: it does not exist";
constexpr char kPortDenied[] = "cannot open the serial port {}: permission denied";
constexpr char kPortBusy[] = "cannot open the serial port {}: it is in use";
constexpr char kPortNoTty[] = "cannot open the serial port {}: it is not a serial port";
constexpr char kPortSettings[] = "cannot open the serial port {}: it does not take {} baud, parity {}, 8 data bits and {}";
constexpr char kPortFailed[] = "cannot open the serial port {}: error {}";
// clang-format on

std::string ParityName(char parity) {
    switch (parity) {
        case 'N':
            return "none";
        case 'O':
            return "odd";
        default:
            return "even";
    }
}

// The port's name as the system opens it: on Windows COM10 and above open only by their device
// name, which every COM port has.
std::string SystemPath(const std::string& path) {
#ifdef _WIN32
    return path.starts_with("\\\\.\\") ? path : "\\\\.\\" + path;
#else
    return path;
#endif
}

class SerialLine : public StreamLine<asio::serial_port> {
public:
    explicit SerialLine(const Settings& settings) : settings_(settings) {}

    std::string Where() const override { return settings_.path; }

    void Open() override {
        asio::error_code error;
        stream_.open(SystemPath(settings_.path), error);
        if (error) {
            Fail(OpenMessage(error.value()));
        }
        if (const std::string why = LockAndConfigure(); !why.empty()) {
            Close();
            Fail(why);
        }
    }

    void DropInput() override {
        Settle();
        if (!stream_.is_open()) {
            return;
        }
#ifdef _WIN32
        PurgeComm(stream_.native_handle(), PURGE_RXCLEAR);
#else
        tcflush(stream_.native_handle(), TCIFLUSH);
#endif
    }

private:
    [[noreturn]] static void Fail(const std::string& message) {
        throw modbus::ExchangeError(modbus::Fault::kRefused, message);
    }

    std::string SettingsMessage() const {
        return modbus::Message(
            kPortSettings, Where(), settings_.baud, ParityName(settings_.parity),
            modbus::Counted(static_cast<std::size_t>(settings_.stopBits), "stop bit"));
    }

#ifdef _WIN32
    std::string OpenMessage(int code) const {
        switch (static_cast<DWORD>(code)) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
                return modbus::Message(kPortMissing, Where());
            case ERROR_ACCESS_DENIED:
                // Also what opening a directory gives.
                if (IsDirectory()) {
                    return modbus::Message(kPortNoTty, Where());
                }
                return modbus::Message(kPortBusy, Where());
            case ERROR_SHARING_VIOLATION:
                return modbus::Message(kPortBusy, Where());
            case ERROR_INVALID_HANDLE:
            case ERROR_INVALID_FUNCTION:
            case ERROR_NOT_READY:
            case ERROR_NOT_SUPPORTED:
            case ERROR_DIRECTORY:
            case ERROR_GEN_FAILURE:
                // Handles that take no comm state: a file, a directory, another device.
                return modbus::Message(kPortNoTty, Where());
            case ERROR_INVALID_PARAMETER:
                return SettingsMessage();
            default:
                return modbus::Message(kPortFailed, Where(), static_cast<unsigned long>(code));
        }
    }

    bool IsDirectory() const {
        const DWORD attributes = GetFileAttributesA(SystemPath(settings_.path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    // Windows opens a port for one program only; the state is set whole.
    std::string LockAndConfigure() {
        const HANDLE port = stream_.native_handle();
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(port, &dcb)) {
            return OpenMessage(static_cast<int>(GetLastError()));
        }
        constexpr BYTE kDataBits = 8;
        dcb.BaudRate = static_cast<DWORD>(settings_.baud);
        dcb.ByteSize = kDataBits;
        dcb.fBinary = TRUE;
        dcb.fParity = settings_.parity == 'N' ? FALSE : TRUE;
        dcb.Parity = settings_.parity == 'N'   ? NOPARITY
                     : settings_.parity == 'O' ? ODDPARITY
                                               : EVENPARITY;
        dcb.StopBits = settings_.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        if (!SetCommState(port, &dcb)) {
            const DWORD last = GetLastError();
            return last == ERROR_INVALID_PARAMETER ? SettingsMessage()
                                                   : OpenMessage(static_cast<int>(last));
        }
        PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
        return "";
    }
#else
    std::string OpenMessage(int code) const {
        switch (code) {
            case ENOENT:
            case ENODEV:
            case ENXIO:
                return modbus::Message(kPortMissing, Where());
            case EACCES:
            case EPERM:
                return modbus::Message(kPortDenied, Where());
            case EBUSY:
            case EWOULDBLOCK:
                return modbus::Message(kPortBusy, Where());
            case ENOTTY:
            case EISDIR:
            case EINVAL:
                // A file, a directory or a device that takes no terminal settings.
                return modbus::Message(kPortNoTty, Where());
            default:
                return modbus::Message(kPortFailed, Where(), code);
        }
    }

    static speed_t Speed(int baud) {
        switch (baud) {
            case 1200:
                return B1200;
            case 2400:
                return B2400;
            case 4800:
                return B4800;
            case 9600:
                return B9600;
            case 19200:
                return B19200;
            case 38400:
                return B38400;
            case 57600:
                return B57600;
            case 115200:
                return B115200;
            case 230400:
                return B230400;
            case 460800:
                return B460800;
            default:
                return B921600;
        }
    }

    // Locked as poll programs lock a port, so that two never share a line; then every setting in
    // one tcsetattr.
    std::string LockAndConfigure() {
        const int fd = stream_.native_handle();
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            return errno == EWOULDBLOCK ? modbus::Message(kPortBusy, Where()) : "";
        }
        ioctl(fd, TIOCEXCL);
        termios tty{};
        if (tcgetattr(fd, &tty) != 0) {
            return OpenMessage(errno);
        }
        cfmakeraw(&tty);
        cfsetispeed(&tty, Speed(settings_.baud));
        cfsetospeed(&tty, Speed(settings_.baud));
        tty.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
        tty.c_cflag |= CS8 | CLOCAL | CREAD;
        if (settings_.parity != 'N') {
            tty.c_cflag |= PARENB;
            tty.c_iflag |= INPCK;
        }
        if (settings_.parity == 'O') {
            tty.c_cflag |= PARODD;
        }
        if (settings_.stopBits == 2) {
            tty.c_cflag |= CSTOPB;
        }
        // A read gives what has come as soon as a byte has; with VMIN 0 it would give 0 bytes when
        // nothing has, which reads as the end of the line.
        tty.c_cc[VMIN] = 1;
        tty.c_cc[VTIME] = 0;
        if (tcsetattr(fd, TCSANOW, &tty) != 0) {
            return errno == EINVAL ? SettingsMessage() : OpenMessage(errno);
        }
        tcflush(fd, TCIOFLUSH);
        return "";
    }
#endif

    Settings settings_;
};

}  // namespace

std::unique_ptr<modbus::Line> MakeSerialLine(const Settings& settings) {
    return std::make_unique<SerialLine>(settings);
}

}  // namespace device
