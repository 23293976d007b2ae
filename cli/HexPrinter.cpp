// Hex lines: the bytes of each record (or of its child records) a line, as the other commands
// read them back, so that `zrv-cli read ... -f hex | zrv-cli decode` works. A record without
// bytes, a failure and a blank input write nothing.
#include <string>

#include "cli/Printer.h"

namespace cli {

namespace {

class HexPrinter : public Printer {
public:
    HexPrinter(const Schema& schema, Sink& out) : Printer(schema, out) {
        bytes_ = schema.Find("bytes");
        for (std::size_t c = 0; c < schema.columns.size(); ++c) {
            writes_[c] = c == bytes_;
        }
        if (schema.children != nullptr) {
            childBytes_ = schema.children->Find("bytes");
        }
    }

    void Put(const Record& record) override {
        if (bytes_ < schema_.columns.size()) {
            Line(record.Get(bytes_));
        }
        for (const Record& child : record.Children()) {
            if (childBytes_ < child.schema().columns.size()) {
                Line(child.Get(childBytes_));
            }
        }
    }

    void Failure(const Record& /*record*/) override {}

private:
    void Line(std::string_view bytes) {
        if (bytes.empty()) {
            return;
        }
        line_.assign(bytes);
        line_ += '\n';
        out_.Write(line_);
    }

    std::size_t bytes_;
    std::size_t childBytes_ = static_cast<std::size_t>(-1);
    std::string line_;
};

}  // namespace

std::unique_ptr<Printer> MakeHexPrinter(const Schema& schema, Sink& out) {
    return std::make_unique<HexPrinter>(schema, out);
}

}  // namespace cli
