// What the TCP and the serial line share: an Asio stream read with a time limit. One read is kept
// waiting across calls, so that a time limit that passes loses no byte and costs no new read.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <asio.hpp>

#include "modbus/Line.h"

namespace device {

template <typename Stream>
class StreamLine : public modbus::Line {
public:
    // One thread only: the context takes no locks.
    StreamLine() : io_(ASIO_CONCURRENCY_HINT_UNSAFE), stream_(io_) {}
    ~StreamLine() override { StreamLine::Close(); }

    bool IsOpen() const override { return stream_.is_open(); }

    void Close() override {
        if (!stream_.is_open()) {
            return;
        }
        asio::error_code ignored;
        stream_.close(ignored);
        Settle();
    }

    bool Write(std::span<const std::uint8_t> bytes) override {
        asio::error_code error;
        asio::write(stream_, asio::buffer(bytes.data(), bytes.size()), error);
        return !error;
    }

    modbus::Got Read(std::vector<std::uint8_t>& into, modbus::Clock::time_point until) override {
        if (!reading_) {
            reading_ = true;
            done_ = false;
            stream_.async_read_some(asio::buffer(chunk_),
                                    [this](const asio::error_code& error, std::size_t size) {
                                        done_ = true;
                                        error_ = error;
                                        got_ = size;
                                    });
        }
        while (!done_) {
            if (io_.stopped()) {
                io_.restart();
            }
            if (io_.run_one_until(until) == 0 && !done_) {
                return modbus::Got::kNothing;
            }
        }
        reading_ = false;
        if (got_ == 0) {
            return error_ ? modbus::Got::kClosed : modbus::Got::kNothing;
        }
        into.insert(into.end(), chunk_.begin(), chunk_.begin() + static_cast<std::ptrdiff_t>(got_));
        return modbus::Got::kBytes;
    }

protected:
    // Runs handlers until `done`: the handler of an operation given up, which runs all the same.
    void RunUntil(const bool& done) {
        while (!done) {
            if (io_.stopped()) {
                io_.restart();
            }
            io_.run_one();
        }
    }

    // Ends the read that waits, dropping what it got, and runs its handler.
    void Settle() {
        if (reading_) {
            asio::error_code ignored;
            stream_.cancel(ignored);
            RunUntil(done_);
            reading_ = false;
        }
        io_.restart();
    }

    asio::io_context io_;
    Stream stream_;

private:
    static constexpr std::size_t kChunk = 512;  // two of the longest frames
    std::array<std::uint8_t, kChunk> chunk_{};
    bool reading_ = false;
    bool done_ = false;
    asio::error_code error_;
    std::size_t got_ = 0;
};

}  // namespace device
