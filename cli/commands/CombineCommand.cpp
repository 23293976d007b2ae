// combine: the value of the bytes, in the type and order given.
#include <string>

#include "cli/ByteText.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/Options.h"
#include "cli/TypeNames.h"
#include "core/register_types.h"

namespace cli {

namespace {

enum : std::size_t { kLine, kType, kOrder, kBytes, kValue, kError };
constexpr Column kColumns[] = {
    {"line", "line", JsonKind::Number, Shown::MachineOnly},
    {"type", "type", JsonKind::String, Shown::MachineOnly},
    {"order", "order", JsonKind::String, Shown::MachineOnly},
    {"bytes", "bytes", JsonKind::String, Shown::MachineOnly},
    {"value", "value"},
    {"error", "error", JsonKind::String, Shown::MachineOnly},
};
constexpr Schema kSchema{kColumns, TextLayout::Line, nullptr, {}};
constexpr OptionId kOptions[] = {OptionId::Type,         OptionId::Order,  OptionId::Width,
                                 OptionId::Shortest,     OptionId::Format, OptionId::Separator,
                                 OptionId::LocaleDecimal};

class Combine : public Converter {
public:
    explicit Combine(const Options& options)
        : type_(*options.type),
          order_(options.order),
          style_(options.realText),
          wantedBytes_(static_cast<std::size_t>(core::kRegisterBytes) *
                       static_cast<std::size_t>(type_ == core::rtStr ? options.width
                                                                     : core::RegisterCount(type_))),
          record_(kSchema) {
        Common(record_);
    }

    void Convert(std::string_view input, std::size_t line, Printer& out,
                 Outcome& outcome) override {
        if (!ReadBytes(input, bytes_, outcome.failure)) {
            return;
        }
        if (wantedBytes_ == 0 ? bytes_.size() % core::kRegisterBytes != 0
                              : bytes_.size() != wantedBytes_) {
            outcome.failure = std::string(ShortName(type_)) + " takes " +
                              (wantedBytes_ == 0 ? std::string("an even number of")
                                                 : std::to_string(wantedBytes_)) +
                              " bytes, not " + std::to_string(bytes_.size());
            return;
        }
        const core::TRegisterValue value = core::DecodeRegisters(type_, order_, bytes_);
        if (out.Writes(kLine)) {
            record_.SetNumber(kLine, line);
        }
        if (out.Writes(kBytes)) {
            record_.Set(kBytes, BytesText(bytes_));
        }
        record_[kValue].clear();
        core::AppendRegisterValueText(value, style_, record_[kValue]);
        out.Put(record_);
    }

    void Common(Record& record) const override {
        record.Set(kType, ShortName(type_));
        record.Set(kOrder, OrderName(order_, type_));
    }

private:
    core::TRegisterType type_;
    core::TByteOrder order_;
    core::TRealText style_;
    std::size_t wantedBytes_;  // 0: any even number (a str without --width)
    Record record_;
    std::vector<std::uint8_t> bytes_;
};

std::unique_ptr<Converter> Make(const Options& options) {
    NeedType(options);
    return std::make_unique<Combine>(options);
}

}  // namespace

extern const CommandDef kCombineCommand;
const CommandDef kCombineCommand{"combine",
                                 "-t TYPE [BYTES]...",
                                 "the value of the bytes",
                                 kOptions,
                                 Operands::OneInput,
                                 kSchema,
                                 &Make,
                                 nullptr};

}  // namespace cli
