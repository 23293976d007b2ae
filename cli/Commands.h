// The four commands on one input each: read it, convert it with the core, write the result in the
// chosen format. The texts of values are the core's own (ValueToText, ReadValueText).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Options.h"
#include "cli/Streams.h"

namespace cli {

struct Frame;

class CommandRunner {
public:
    CommandRunner(const Options& options, Sink& out);

    // What comes before the first input: the CSV header.
    void Begin();

    // Converts one input, the operands or line `line` of the standard input, and writes its output.
    // Throws InputError or core::EMathError before it writes anything. Returns a fault found in
    // an input that was still written out (a frame's wrong CRC), or "".
    // With combine -t f32, Run("40 49 99 9A", 1) writes "3.15000009536743\n".
    std::string Run(std::string_view input, std::size_t line);

    // The output of an input that failed with `message`, so that no later output shifts: an empty
    // line in text (for decode and frame "error: " and the message), a row or object with the
    // error in CSV and JSON.
    void WriteFailure(std::size_t line, std::string_view message);

    // The output of a blank line: an empty line in text, nothing in CSV and JSON.
    void WriteBlank();

private:
    void Combine(std::size_t line);
    void Split(std::string_view input, std::size_t line);
    void Decode(std::size_t line);
    std::string DecodeFrame(std::size_t line);
    void WriteFrame(const Frame& frame, std::size_t line);
    void WriteRecord(std::size_t line, core::TDataType type, core::TByteOrder order,
                     std::string_view bytes, std::string_view value, std::string_view error);

    Options options_;
    Sink& out_;
    std::vector<std::uint8_t> bytes_;
    std::string buffer_;
    bool firstBlock_ = true;
};

}  // namespace cli
