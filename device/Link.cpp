#include "device/Link.h"

#include <cerrno>
#include <memory>
#include <string>

#include <modbus.h>

#include "device/Error.h"
#include "modbus/Codes.h"
#include "modbus/Error.h"

#ifdef _WIN32
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

namespace device {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMicrosecondsPerSecond = 1000000;
constexpr std::size_t kMaxFrame = 260;  // the longest TCP frame; an RTU frame is shorter

// clang-format off
constexpr char kNameUnknown[] = "cannot connect to {}: the name {} is not known";
constexpr char kRefused[] = "cannot connect to {}: the connection was refused";
constexpr char kConnectTimeout[] = "cannot connect to {}: no answer within {} ms";
constexpr char kNetUnreachable[] = "cannot connect to {}: the network is unreachable";
constexpr char kHostUnreachable[] = "cannot connect to {}: the host is unreachable";
constexpr char kConnectFailed[] = "cannot connect to {}: error {}";
constexpr char kPortMissing[] = "cannot open the serial port {}: it does not exist";
constexpr char kPortDenied[] = "cannot open the serial port {}: permission denied";
constexpr char kPortBusy[] = "cannot open the serial port {}: it is in use";
constexpr char kPortNoTty[] = "cannot open the serial port {}: it is not a serial port";
constexpr char kPortSettings[] = "cannot open the serial port {}: it does not take {} baud, parity {}, {} data bits and {}";
constexpr char kPortFailed[] = "cannot open the serial port {}: error {}";
constexpr char kNoAnswer[] = "no answer from unit {} within {} ms";
constexpr char kCut[] = "the answer from unit {} stopped before it was whole";
constexpr char kBadCrc[] = "the answer from unit {} has a wrong CRC";
constexpr char kClosed[] = "the connection to {} was closed before unit {} answered";
constexpr char kOtherUnit[] = "the answer came from another unit than unit {}";
constexpr char kNotSent[] = "cannot send the request to unit {}: error {}";
constexpr char kNoReason[] = "no good answer from unit {}: error {}";
constexpr char kCannotStart[] = "cannot set up the connection to {}";
// clang-format on

std::string Ms(std::chrono::milliseconds ms) {
    return std::to_string(ms.count());
}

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

struct FreeAddresses {
    void operator()(addrinfo* found) const { freeaddrinfo(found); }
};
using Addresses = std::unique_ptr<addrinfo, FreeAddresses>;

// The addresses of the settings' host and port, so that a name that is not known is told from a
// refused connection (the library reports both alike). Throws DeviceError.
Addresses Resolve(const Settings& settings) {
#ifdef _WIN32
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
#endif
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(settings.host.c_str(), settings.port.c_str(), &hints, &found) != 0 ||
        found == nullptr) {
        throw DeviceError(modbus::Message(kNameUnknown, Where(settings), settings.host));
    }
    return Addresses(found);
}

// The first address of the host as the library takes it: numeric, so that it looks up nothing.
std::string NumericHost(const Settings& settings) {
    const Addresses found = Resolve(settings);
    char text[NI_MAXHOST] = {};
    const int rc = getnameinfo(found->ai_addr, static_cast<socklen_t>(found->ai_addrlen), text,
                               sizeof text, nullptr, 0, NI_NUMERICHOST);
    return rc == 0 ? std::string(text) : settings.host;
}

#ifdef _WIN32

// The library's connect on Windows watches the socket for writing only, and Winsock tells a
// refused connection as an exception, so it waits the whole timeout and gives no reason. The
// connection is made here instead, as the library makes it (non-blocking, no delay), and handed
// to it; everything on it then is the library's.
SOCKET Connect(const Settings& settings) {
    const Addresses found = Resolve(settings);
    const SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    if (s == INVALID_SOCKET) {
        throw DeviceError(modbus::Message(kConnectFailed, Where(settings), WSAGetLastError()));
    }
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    BOOL noDelay = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof noDelay);
    const int rc = connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen));
    if (rc != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
        const int error = WSAGetLastError();
        closesocket(s);
        throw DeviceError(error == WSAECONNREFUSED
                              ? modbus::Message(kRefused, Where(settings))
                              : modbus::Message(kConnectFailed, Where(settings), error));
    }
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    const auto ms = settings.timeout.count();
    timeval wait{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000 * 1000)};
    const int ready = select(0, nullptr, &writable, &failed, &wait);
    if (ready > 0 && FD_ISSET(s, &writable)) {
        return s;
    }
    int error = 0;
    int size = sizeof error;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
    closesocket(s);
    if (ready == 0) {
        throw DeviceError(modbus::Message(kConnectTimeout, Where(settings), Ms(settings.timeout)));
    }
    switch (error) {
        case WSAECONNREFUSED:
            throw DeviceError(modbus::Message(kRefused, Where(settings)));
        case WSAENETUNREACH:
            throw DeviceError(modbus::Message(kNetUnreachable, Where(settings)));
        case WSAEHOSTUNREACH:
            throw DeviceError(modbus::Message(kHostUnreachable, Where(settings)));
        default:
            throw DeviceError(modbus::Message(kConnectFailed, Where(settings), error));
    }
}

#endif

}  // namespace

struct Link::Context {
    modbus_t* ctx = nullptr;
    ~Context() {
        if (ctx != nullptr) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
};

std::string Where(const Settings& settings) {
    if (settings.transport == modbus::Transport::Rtu) {
        return settings.path;
    }
    if (settings.host.find(':') != std::string::npos) {
        return "[" + settings.host + "]:" + settings.port;
    }
    return settings.host + ":" + settings.port;
}

Link::Link(const Settings& settings) : settings_(settings), context_(std::make_unique<Context>()) {
    const bool rtu = settings.transport == modbus::Transport::Rtu;
    if (rtu) {
#ifdef _WIN32
        // COM10 and above open only by their device name; every COM port has one.
        const std::string path =
            settings.path.starts_with("\\\\.\\") ? settings.path : "\\\\.\\" + settings.path;
#else
        const std::string& path = settings.path;
#endif
        context_->ctx = modbus_new_rtu(path.c_str(), settings.baud, settings.parity,
                                       settings.dataBits, settings.stopBits);
    } else {
        const std::string host = NumericHost(settings);
        context_->ctx = modbus_new_tcp_pi(host.c_str(), settings.port.c_str());
    }
    if (context_->ctx == nullptr) {
        throw DeviceError(modbus::Message(kCannotStart, Where(settings)));
    }
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(settings.timeout).count();
    modbus_set_response_timeout(context_->ctx,
                                static_cast<std::uint32_t>(us / kMicrosecondsPerSecond),
                                static_cast<std::uint32_t>(us % kMicrosecondsPerSecond));
    errno = 0;
#ifdef _WIN32
    if (!rtu) {
        // The socket's number fits the library's int, as its own connect assumes.
        modbus_set_socket(context_->ctx, static_cast<int>(Connect(settings)));
        return;
    }
    SetLastError(0);
#endif
    if (modbus_connect(context_->ctx) == 0) {
        return;
    }
    const int error = errno;
    const std::string where = Where(settings);
    if (!rtu) {
        switch (error) {
            case ECONNREFUSED:
                throw DeviceError(modbus::Message(kRefused, where));
            case ENETUNREACH:
                throw DeviceError(modbus::Message(kNetUnreachable, where));
            case EHOSTUNREACH:
                throw DeviceError(modbus::Message(kHostUnreachable, where));
            case 0:
            case EINPROGRESS:
            case ETIMEDOUT:
                // A connect that timed out leaves errno as it was before the wait.
                throw DeviceError(modbus::Message(kConnectTimeout, where, Ms(settings.timeout)));
            default:
                throw DeviceError(modbus::Message(kConnectFailed, where, error));
        }
    }
#ifdef _WIN32
    const DWORD last = GetLastError();
    if (last == ERROR_FILE_NOT_FOUND || last == ERROR_PATH_NOT_FOUND) {
        throw DeviceError(modbus::Message(kPortMissing, where));
    }
    if (last == ERROR_ACCESS_DENIED) {
        throw DeviceError(modbus::Message(kPortBusy, where));
    }
    if (last == ERROR_INVALID_PARAMETER) {
        throw DeviceError(modbus::Message(
            kPortSettings, where, settings.baud, ParityName(settings.parity), settings.dataBits,
            modbus::Counted(static_cast<std::size_t>(settings.stopBits), "stop bit")));
    }
    throw DeviceError(modbus::Message(kPortFailed, where, static_cast<unsigned long>(last)));
#else
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            throw DeviceError(modbus::Message(kPortMissing, where));
        case EACCES:
        case EPERM:
            throw DeviceError(modbus::Message(kPortDenied, where));
        case EBUSY:
            throw DeviceError(modbus::Message(kPortBusy, where));
        case ENOTTY:
            throw DeviceError(modbus::Message(kPortNoTty, where));
        case EINVAL:
            throw DeviceError(modbus::Message(
                kPortSettings, where, settings.baud, ParityName(settings.parity), settings.dataBits,
                modbus::Counted(static_cast<std::size_t>(settings.stopBits), "stop bit")));
        default:
            throw DeviceError(modbus::Message(kPortFailed, where, error));
    }
#endif
}

Link::~Link() = default;

void Link::SetTrace(std::function<void(bool, std::span<const std::uint8_t>)> trace) {
    trace_ = std::move(trace);
}

std::vector<std::uint8_t> Link::Exchange(const modbus::Request& request,
                                         std::chrono::microseconds& elapsed) {
    for (int attempt = 0;; ++attempt) {
        try {
            return Once(request, elapsed);
        } catch (const modbus::ExceptionResponse&) {
            throw;
        } catch (const modbus::ResponseError&) {
            modbus_flush(context_->ctx);
            if (attempt >= settings_.retries) {
                throw;
            }
        } catch (const DeviceError&) {
            modbus_flush(context_->ctx);
            if (attempt >= settings_.retries) {
                throw;
            }
        }
    }
}

std::vector<std::uint8_t> Link::Once(const modbus::Request& request,
                                     std::chrono::microseconds& elapsed) {
    modbus_t* ctx = context_->ctx;
    // The library sends a request of its own making with transaction 0, and frames it itself.
    modbus::Request sent = request;
    sent.transaction = 0;
    std::vector<std::uint8_t> raw = {request.unit};
    const std::vector<std::uint8_t> pdu = modbus::RequestPdu(sent);
    raw.insert(raw.end(), pdu.begin(), pdu.end());
    modbus_set_slave(ctx, request.unit);
    if (trace_) {
        trace_(true, modbus::RequestFrame(sent));
    }
    const Clock::time_point start = Clock::now();
    errno = 0;
    if (modbus_send_raw_request(ctx, raw.data(), static_cast<int>(raw.size())) < 0) {
        throw DeviceError(modbus::Message(kNotSent, request.unit, errno));
    }
    const bool broadcast = request.unit == 0 && settings_.transport == modbus::Transport::Rtu;
    if (broadcast) {
        elapsed = {};
        return {};
    }
    std::uint8_t answer[kMaxFrame] = {};
    errno = 0;
    const int rc = modbus_receive_confirmation(ctx, answer);
    const int error = errno;
    elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    if (rc < 0) {
        switch (error) {
            case ETIMEDOUT:
            case 0:
                // The first byte may take the whole timeout; after it the library waits a
                // shorter time for each next byte, so an earlier timeout means a cut answer.
                if (elapsed < settings_.timeout) {
                    throw DeviceError(modbus::Message(kCut, request.unit));
                }
                throw DeviceError(modbus::Message(kNoAnswer, request.unit, Ms(settings_.timeout)));
            case EMBBADCRC:
                throw modbus::ResponseError(modbus::Message(kBadCrc, request.unit));
            case ECONNRESET:
            case EPIPE:
                throw DeviceError(modbus::Message(kClosed, Where(settings_), request.unit));
            default:
                throw DeviceError(modbus::Message(kNoReason, request.unit, error));
        }
    }
    if (rc == 0) {
        // A serial answer from another address, which the library drops unread.
        throw modbus::ResponseError(modbus::Message(kOtherUnit, request.unit));
    }
    const std::span<const std::uint8_t> frame(answer, static_cast<std::size_t>(rc));
    if (trace_) {
        trace_(false, frame);
    }
    return modbus::CheckResponse(sent, frame);
}

}  // namespace device
