// guess: every reading of a block of registers (each type and byte order whose width divides it)
// ranked by how much it looks like meter data, or by its closeness to a value the user knows.
#include <charconv>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>

#include "cli/ByteText.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/FrameText.h"
#include "cli/Options.h"
#include "core/field_text.h"
#include "core/value_messages.h"
#include "guess/guess.h"
#include "guess/reason.h"
#include "modbus/Frame.h"

namespace cli {

namespace {

enum : std::size_t {
    kLine,
    kRank,
    kType,
    kOrder,
    kValues,
    kScore,
    kMatchIndex,
    kMatchScale,
    kRelativeError,
    kSameAs,
    kAmbiguous,
    kReason,
    kError
};
constexpr Column kColumns[] = {
    {"line", "line", JsonKind::Number, Shown::MachineOnly},
    {"rank", "rank", JsonKind::Number},
    {"type", "type"},
    {"order", "order"},
    {"values", "values", JsonKind::List},
    {"score", "score", JsonKind::Number, Shown::MachineOnly},
    {"match_index", "match index", JsonKind::Number, Shown::MachineOnly},
    {"match_scale", "match scale", JsonKind::Number, Shown::MachineOnly},
    {"relative_error", "relative error", JsonKind::Number, Shown::MachineOnly},
    {"same_as", "same as", JsonKind::String, Shown::MachineOnly},
    {"ambiguous", "ambiguous", JsonKind::Bool, Shown::MachineOnly},
    {"reason", "reason"},
    {"error", "error", JsonKind::String, Shown::MachineOnly},
};
constexpr Schema kSchema{kColumns, TextLayout::Table, nullptr, {}};
constexpr OptionId kOptions[] = {OptionId::Expect,    OptionId::Top,           OptionId::Format,
                                 OptionId::Separator, OptionId::LocaleDecimal, OptionId::Frame,
                                 OptionId::Transport};

constexpr std::size_t kTextTop = 10;
constexpr std::size_t kTextValues = 4;       // the values text shows of each reading
constexpr std::size_t kTextValueBytes = 24;  // a longer value is cut there
constexpr int kScoreDecimals = 2;

// VALUE[@INDEX] of --expect, VALUE read with the decimal separator; its errors start so.
constexpr std::string_view kExpectTakes = "--expect takes VALUE[@INDEX], and ";

guess::Expectation ReadExpectation(std::string_view text) {
    guess::Expectation expect;
    std::string_view value = text;
    if (const std::size_t at = text.rfind('@'); at != std::string_view::npos) {
        value = text.substr(0, at);
        const std::string_view index = text.substr(at + 1);
        std::size_t read = 0;
        const auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), read);
        if (index.empty() || error != std::errc() || end != index.data() + index.size()) {
            throw UsageError(std::string(kExpectTakes) + Quoted(index) + " is no index from 0");
        }
        expect.index = read;
    }
    const core::TValueReading reading = core::ReadValueText(value);
    if (reading.kind == core::vtUnreadable) {
        throw UsageError(std::string(kExpectTakes) + core::NotANumberMessage(value));
    }
    if (reading.kind == core::vtBeyondRange) {
        throw UsageError(std::string(kExpectTakes) + core::BeyondDoubleMessage(value));
    }
    expect.value = reading.value;
    return expect;
}

std::string NumberText(double value, std::chars_format format, int precision) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision).ptr;
    return std::string(buffer, end);
}

class Guess : public Converter {
public:
    explicit Guess(const Options& options)
        : frame_(options.frame), transport_(options.transport), record_(kSchema) {
        if (!options.expect.empty()) {
            expect_ = ReadExpectation(options.expect);
        }
        const bool text = options.format->name == "text";
        top_ = options.top.value_or(text ? kTextTop : std::numeric_limits<std::size_t>::max());
    }

    void Convert(std::string_view input, std::size_t line, Printer& out,
                 Outcome& outcome) override {
        if (!ReadBytes(input, bytes_, outcome.failure)) {
            return;
        }
        std::span<const std::uint8_t> block(bytes_);
        modbus::Frame frame;
        if (frame_) {
            frame = modbus::ReadFrame(bytes_, transport_);
            if (frame.data.empty()) {
                throw InputError("the frame holds no register data");
            }
            if (std::string fault = CrcFault(frame); !fault.empty()) {
                outcome.faults.push_back(std::move(fault));
            }
            block = frame.data;
        }
        guess::Ranking ranking;
        try {
            ranking = guess::Rank(block, expect_);
        } catch (const std::invalid_argument& e) {
            throw InputError(e.what());
        }
        const std::size_t shown = std::min(top_, ranking.candidates.size());
        for (std::size_t i = 0; i < shown; ++i) {
            Put(line, ranking, ranking.candidates[i], out);
        }
    }

    // Frames come a line each, as frame takes them; register data may come a value a line.
    bool JoinsLines() const override { return !frame_; }

private:
    void Put(std::size_t line, const guess::Ranking& ranking, const guess::Candidate& c,
             Printer& out) {
        record_.Clear();
        record_.SetNumber(kLine, line);
        record_.SetNumber(kRank, static_cast<unsigned long long>(c.rank));
        record_.Set(kType, core::RegisterTypeName(c.type));
        const int registers = std::max(core::RegisterCount(c.type), 1);
        record_.Set(kOrder, core::OrderNameFor(c.order, registers));
        Values(c);
        if (out.Writes(kScore)) {
            record_.Set(kScore, NumberText(c.score, std::chars_format::fixed, kScoreDecimals));
        }
        if (c.match) {
            record_.SetNumber(kMatchIndex, c.match->index);
            record_.Set(kMatchScale, std::to_string(c.match->scale));
            record_.Set(kRelativeError, NumberText(c.match->relativeError,
                                                   std::chars_format::general, kErrorDigits));
        }
        if (c.sameAs) {
            record_.Set(kSameAs, guess::ReadingName(ranking.candidates[*c.sameAs]));
        }
        record_.Set(kAmbiguous, ranking.ambiguous ? "true" : "false");
        record_.Set(kReason, c.reason);
        out.Put(record_);
    }

    // Every value for the machine formats; the first few, each cut short, for text.
    void Values(const guess::Candidate& c) {
        std::string& all = record_[kValues];
        shown_.clear();
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            value_.clear();
            core::AppendRegisterValueText(c.values[i], core::rtShortest, value_);
            if (i > 0) {
                all += kListSeparator;
            }
            all += value_;
            if (i < kTextValues) {
                guess::ShortenText(value_, kTextValueBytes);
                shown_ += i > 0 ? " " : "";
                shown_ += value_.empty() ? "\"\"" : value_;
            } else if (i == kTextValues) {
                shown_ += " ...";
            }
        }
        record_.SetShown(kValues, shown_);
    }

    static constexpr int kErrorDigits = 3;

    bool frame_;
    modbus::Transport transport_;
    std::optional<guess::Expectation> expect_;
    std::size_t top_;
    Record record_;
    std::vector<std::uint8_t> bytes_;
    std::string value_;
    std::string shown_;
};

std::unique_ptr<Converter> Make(const Options& options) {
    if (options.format->name == "hex") {
        throw UsageError("guess writes no bytes: -f text, csv or json");
    }
    return std::make_unique<Guess>(options);
}

}  // namespace

extern const CommandDef kGuessCommand;
const CommandDef kGuessCommand{
    "guess",
    "[--expect VALUE[@INDEX]] [BYTES]...",
    "which type and byte order a block of registers is in: every reading\n"
    "ranked, the likeliest first",
    kOptions,
    Operands::OneInput,
    kSchema,
    &Make,
    nullptr};

}  // namespace cli
