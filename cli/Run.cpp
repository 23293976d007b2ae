#include "cli/Run.h"

#include <string>

#include "cli/Commands.h"
#include "cli/Errors.h"
#include "cli/Help.h"
#include "cli/Lines.h"
#include "cli/Options.h"
#include "core/data_types.h"
#include "core/field_text.h"

namespace cli {

namespace {

constexpr std::string_view kProgram = "zrv-cli: ";

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

class Batch {
public:
    Batch(const Options& options, Console& console)
        : console_(console), runner_(options, console.out) {}

    void Begin() { runner_.Begin(); }

    // One input, the `slot`-th; `line` is its line number, 0 for an operand (whose messages
    // quote it instead).
    void Convert(std::string_view input, std::size_t slot, std::size_t line) {
        try {
            const std::string fault = runner_.Run(input, slot);
            if (!fault.empty()) {
                Report(line, fault);
            }
        } catch (const InputError& e) {
            Report(line, e.what());
            runner_.WriteFailure(slot, e.what());
        } catch (const core::EMathError& e) {
            Report(line, e.what());
            runner_.WriteFailure(slot, e.what());
        }
    }

    void Fail(std::size_t line, std::string_view message) {
        Report(line, message);
        runner_.WriteFailure(line, message);
    }

    void Blank() { runner_.WriteBlank(); }

    bool Failed() const { return failed_; }

private:
    void Report(std::size_t line, std::string_view message) {
        failed_ = true;
        std::string text(kProgram);
        if (line != 0) {
            text += "line " + std::to_string(line) + ": ";
        }
        text += message;
        text += '\n';
        console_.err.Write(text);
    }

    Console& console_;
    CommandRunner runner_;
    bool failed_ = false;
};

}  // namespace

int RunCli(std::span<const std::string_view> args, Console& console) {
    constexpr int kUsageError = 2;
    Options options;
    try {
        options = ParseOptions(args);
    } catch (const UsageError& e) {
        console.err.Write(std::string(kProgram) + e.what() +
                          "\nTry 'zrv-cli --help' for more information.\n");
        return kUsageError;
    }
    if (options.command == Command::Help) {
        console.out.Write(kHelpText);
        return 0;
    }
    if (options.command == Command::Version) {
        console.out.Write(kVersionText);
        return 0;
    }
    core::SetDecimalSeparator(options.localeSeparator ? console.localeSeparator()
                                                      : options.separator.value_or(U'.'));

    Batch batch(options, console);
    batch.Begin();
    if (!options.operands.empty()) {
        if (options.command == Command::Split) {
            // Each operand is a value; a value text has no room for a second number.
            std::size_t slot = 0;
            for (const std::string_view operand : options.operands) {
                batch.Convert(operand, ++slot, 0);
            }
        } else {
            std::string joined;
            for (const std::string_view operand : options.operands) {
                joined += joined.empty() ? "" : " ";
                joined += operand;
            }
            batch.Convert(joined, 1, 0);
        }
        return batch.Failed() ? 1 : 0;
    }
    LineReader lines(console.in);
    std::string_view line;
    bool tooLong = false;
    try {
        while (lines.Next(line, tooLong)) {
            if (tooLong) {
                batch.Fail(lines.Number(), "the line is longer than " +
                                               std::to_string(LineReader::kMaxLine) + " bytes");
            } else if (IsBlank(line)) {
                batch.Blank();
            } else {
                batch.Convert(line, lines.Number(), lines.Number());
            }
        }
    } catch (const StreamError& e) {
        // The input or the output is gone: what was done stays, and nothing more can be.
        console.err.Write(std::string(kProgram) + e.what() + "\n");
        return 1;
    }
    return batch.Failed() ? 1 : 0;
}

}  // namespace cli
