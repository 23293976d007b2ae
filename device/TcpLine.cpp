// The TCP line: each address of the host tried in turn until one takes the connection.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "device/Port.h"
#include "device/StreamLine.h"
#include "modbus/Error.h"
#include "modbus/Fault.h"

namespace device {

namespace {

using asio::ip::tcp;

// How often a connect that waits looks whether a signal came.
constexpr auto kInterruptCheck = std::chrono::milliseconds(20);

// clang-format off
constexpr char kNameUnknown[] = "cannot connect to {}: the name {} is not known";
constexpr char kRefused[] = "cannot connect to {}: the connection was refused";
constexpr char kConnectTimeout[] = "cannot connect to {}: no answer within {} ms";
constexpr char kNetUnreachable[] = "cannot connect to {}: the network is unreachable";
constexpr char kHostUnreachable[] = "cannot connect to {}: the host is unreachable";
constexpr char kConnectFailed[] = "cannot connect to {}: error {}";
constexpr char kInterrupted[] = "interrupted";
// clang-format on

class TcpLine : public StreamLine<tcp::socket> {
public:
    TcpLine(const Settings& settings, bool (*interrupted)())
        : settings_(settings), interrupted_(interrupted) {}

    std::string Where() const override { return device::Where(settings_); }

    void DropInput() override {}

    void Open() override {
        asio::error_code error;
        // An address as it is needs no resolver, which reads the system's name settings.
        const asio::ip::address address = asio::ip::make_address(settings_.host, error);
        if (!error) {
            const std::string why = Connect(tcp::endpoint(address, Port()));
            if (why.empty()) {
                return;
            }
            Fail(why);
        }
        tcp::resolver resolver(io_);
        const tcp::resolver::results_type found =
            resolver.resolve(settings_.host, settings_.port, tcp::resolver::numeric_service, error);
        if (error || found.empty()) {
            Fail(modbus::Message(kNameUnknown, Where(), settings_.host));
        }
        std::string last;
        for (const auto& entry : found) {
            last = Connect(entry.endpoint());
            if (last.empty()) {
                return;
            }
        }
        Fail(last);
    }

private:
    // The port, checked 1-65535 when the options were read.
    std::uint16_t Port() const {
        unsigned port = 0;
        std::from_chars(settings_.port.data(), settings_.port.data() + settings_.port.size(), port);
        return static_cast<std::uint16_t>(port);
    }

    [[noreturn]] static void Fail(const std::string& message) {
        throw modbus::ExchangeError(modbus::Fault::kRefused, message);
    }

    // Connects to one address within the timeout: "" when connected, else why not.
    std::string Connect(const tcp::endpoint& endpoint) {
        Close();
        bool done = false;
        asio::error_code result;
        stream_.async_connect(endpoint, [&](const asio::error_code& error) {
            done = true;
            result = error;
        });
        const auto deadline = modbus::Clock::now() + settings_.timeout;
        while (!done) {
            if (interrupted_ != nullptr && interrupted_()) {
                Abandon(done);
                throw modbus::ExchangeError(modbus::Fault::kInterrupted, kInterrupted);
            }
            const auto now = modbus::Clock::now();
            if (now >= deadline) {
                Abandon(done);
                return modbus::Message(kConnectTimeout, Where(), settings_.timeout.count());
            }
            if (io_.stopped()) {
                io_.restart();
            }
            io_.run_one_until(std::min(deadline, now + kInterruptCheck));
        }
        io_.restart();
        if (!result) {
            asio::error_code ignored;
            stream_.set_option(tcp::no_delay(true), ignored);
            return "";
        }
        Close();
        if (result == asio::error::connection_refused) {
            return modbus::Message(kRefused, Where());
        }
        if (result == asio::error::network_unreachable) {
            return modbus::Message(kNetUnreachable, Where());
        }
        if (result == asio::error::host_unreachable) {
            return modbus::Message(kHostUnreachable, Where());
        }
        if (result == asio::error::timed_out) {
            return modbus::Message(kConnectTimeout, Where(), settings_.timeout.count());
        }
        return modbus::Message(kConnectFailed, Where(), result.value());
    }

    // Gives up a connect that still waits, running its handler.
    void Abandon(const bool& done) {
        asio::error_code ignored;
        stream_.close(ignored);
        RunUntil(done);
        io_.restart();
    }

    Settings settings_;
    bool (*interrupted_)();
};

}  // namespace

std::unique_ptr<modbus::Line> MakeTcpLine(const Settings& settings, bool (*interrupted)()) {
    return std::make_unique<TcpLine>(settings, interrupted);
}

}  // namespace device
