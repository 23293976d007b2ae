#include "cli/Printer.h"

namespace cli {

namespace {

constexpr FormatDef kFormats[] = {
    {"text", &MakeTextPrinter},
    {"csv", &MakeCsvPrinter},
    {"json", &MakeJsonPrinter},
    {"hex", &MakeHexPrinter},
};

}  // namespace

Printer::Printer(const Schema& schema, Sink& out)
    : schema_(schema), out_(out), writes_(schema.columns.size()) {}

std::span<const FormatDef> Formats() {
    return kFormats;
}

const FormatDef* FindFormat(std::string_view name) {
    for (const FormatDef& format : kFormats) {
        if (format.name == name) {
            return &format;
        }
    }
    return nullptr;
}

}  // namespace cli
