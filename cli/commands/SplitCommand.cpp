// split: the bytes of a value, in the type and order given.
#include <span>
#include <string>

#include "cli/ByteText.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/Options.h"
#include "cli/TypeNames.h"
#include "core/field_text.h"
#include "core/register_types.h"

namespace cli {

namespace {

// The value is the window's text of the number read, the input the text as it came.
enum : std::size_t { kLine, kType, kOrder, kInput, kBytes, kValue, kError };
constexpr Column kColumns[] = {
    {"line", "line", JsonKind::Number, Shown::MachineOnly},
    {"type", "type", JsonKind::String, Shown::MachineOnly},
    {"order", "order", JsonKind::String, Shown::MachineOnly},
    {"input", "input", JsonKind::String, Shown::MachineOnly},
    {"bytes", "bytes"},
    {"value", "value", JsonKind::String, Shown::MachineOnly},
    {"error", "error", JsonKind::String, Shown::MachineOnly},
};
constexpr Schema kSchema{kColumns, TextLayout::Line, nullptr, {}};
constexpr OptionId kOptions[] = {OptionId::Type,   OptionId::Order,     OptionId::Width,
                                 OptionId::Format, OptionId::Separator, OptionId::LocaleDecimal};

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') + 1 - first);
}

class Split : public Converter {
public:
    explicit Split(const Options& options)
        : type_(*options.type),
          order_(options.order),
          width_(options.width),
          window_(core::WindowType(type_).has_value()),
          record_(kSchema) {
        Common(record_);
    }

    void Convert(std::string_view input, std::size_t line, Printer& out,
                 Outcome& outcome) override {
        bytes_.clear();
        if (!core::EncodeRegisters(type_, order_, input, width_, bytes_, outcome.failure)) {
            return;
        }
        if (out.Writes(kLine)) {
            record_.SetNumber(kLine, line);
            record_.Set(kInput, Trimmed(input));
            record_[kValue].clear();
            if (window_) {
                // The window's text of the number read, before the type truncates or wraps it.
                core::AppendValueText(core::ReadValueTextOrSpecial(input).value, record_[kValue]);
            } else {
                // The value the bytes carry: exact, its fraction cut as the type cuts it.
                core::AppendRegisterValueText(core::DecodeRegisters(type_, order_, bytes_),
                                              core::rtWindow, record_[kValue]);
            }
        }
        record_.Set(kBytes, BytesText(bytes_));
        out.Put(record_);
    }

    void Common(Record& record) const override {
        record.Set(kType, ShortName(type_));
        record.Set(kOrder, OrderName(order_, type_));
    }

private:
    core::TRegisterType type_;
    core::TByteOrder order_;
    int width_;    // registers of a str; 0: as many as the text needs
    bool window_;  // one of the window's seven types
    Record record_;
    std::vector<std::uint8_t> bytes_;
};

std::unique_ptr<Converter> Make(const Options& options) {
    NeedType(options);
    return std::make_unique<Split>(options);
}

}  // namespace

extern const CommandDef kSplitCommand;
const CommandDef kSplitCommand{"split",
                               "-t TYPE [VALUE]...",
                               "the bytes of each value, as upper-case hex pairs",
                               kOptions,
                               Operands::EachAnInput,
                               kSchema,
                               &Make,
                               nullptr};

}  // namespace cli
