// decode: 2 or 4 bytes read as every type in every order of its width, each register also as the
// 2-byte types.
#include <span>
#include <string>

#include "cli/ByteText.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/Options.h"
#include "cli/TypeNames.h"
#include "cli/Values.h"

namespace cli {

namespace {

enum : std::size_t { kLine, kType, kName, kOrder, kBytes, kValue, kError };
constexpr Column kColumns[] = {
    {"line", "line", JsonKind::Number, Shown::MachineOnly},
    {"type", "type"},
    {"name", "name", JsonKind::String, Shown::TextOnly},
    {"order", "order"},
    {"bytes", "bytes"},
    {"value", "value"},
    {"error", "error", JsonKind::String, Shown::MachineOnly},
};
constexpr Schema kSchema{kColumns, TextLayout::Table, nullptr, {}};
constexpr OptionId kOptions[] = {OptionId::Format, OptionId::Separator, OptionId::LocaleDecimal};

constexpr std::size_t kNarrow = 2;
constexpr std::size_t kWide = 4;
constexpr std::size_t kRegisterBytes = 2;
constexpr core::TDataType kWideTypes[] = {core::dtUInt32, core::dtInt32, core::dtSingle,
                                          core::dtModbusUnsigned32, core::dtModbusSigned32};
constexpr core::TDataType kNarrowTypes[] = {core::dtUInt16, core::dtInt16};
constexpr core::TByteOrder kWideOrders[] = {core::boABCD, core::boCDAB, core::boBADC, core::boDCBA};
constexpr core::TByteOrder kNarrowOrders[] = {core::boABCD, core::boBADC};

class Decode : public Converter {
public:
    Decode() : record_(kSchema) {}

    void Convert(std::string_view input, std::size_t line, Printer& out,
                 Outcome& outcome) override {
        if (!ReadBytes(input, bytes_, outcome.failure)) {
            return;
        }
        if (bytes_.size() != kNarrow && bytes_.size() != kWide) {
            throw InputError("decode takes 2 or 4 bytes, not " + std::to_string(bytes_.size()));
        }
        const std::span<const std::uint8_t> all(bytes_);
        if (bytes_.size() == kWide) {
            for (const core::TDataType type : kWideTypes) {
                for (const core::TByteOrder order : kWideOrders) {
                    Put(line, type, order, all, out);
                }
            }
        }
        for (std::size_t reg = 0; reg < bytes_.size(); reg += kRegisterBytes) {
            for (const core::TDataType type : kNarrowTypes) {
                for (const core::TByteOrder order : kNarrowOrders) {
                    Put(line, type, order, all.subspan(reg, kRegisterBytes), out);
                }
            }
        }
    }

private:
    // An interpretation that cannot be read is a result too: its message stands for its value.
    void Put(std::size_t line, core::TDataType type, core::TByteOrder order,
             std::span<const std::uint8_t> sent, Printer& out) {
        record_.Clear();
        record_.SetNumber(kLine, line);
        record_.Set(kType, ShortName(type));
        record_.Set(kName, core::DataTypeText(type));
        record_.Set(kOrder, OrderName(order, type));
        record_.Set(kBytes, BytesText(sent));
        ValueText(type, order, sent, record_[kValue], record_[kError]);
        record_.SetShown(kValue, record_.Get(kError));
        out.Put(record_);
    }

    Record record_;
    std::vector<std::uint8_t> bytes_;
};

std::unique_ptr<Converter> Make(const Options& /*options*/) {
    return std::make_unique<Decode>();
}

}  // namespace

extern const CommandDef kDecodeCommand;
const CommandDef kDecodeCommand{"decode",
                                "[BYTES]...",
                                "2 or 4 bytes read as every type in every byte order",
                                kOptions,
                                Operands::OneInput,
                                kSchema,
                                &Make,
                                nullptr};

}  // namespace cli
