// JSON lines: one object for each record, of the fields it has (an empty field is left out), its
// child records as an array of objects under the schema's key; a number or a truth value as it
// is, every other field a string.
#include <algorithm>
#include <string>

#include "cli/Escape.h"
#include "cli/Printer.h"

namespace cli {

namespace {

class JsonPrinter : public Printer {
public:
    JsonPrinter(const Schema& schema, Sink& out) : Printer(schema, out) {
        for (std::size_t c = 0; c < schema.columns.size(); ++c) {
            writes_[c] = MachineWrites(schema.columns[c]);
        }
    }

    void Put(const Record& record) override {
        line_.clear();
        AppendObject(record, line_);
        line_ += '\n';
        out_.Write(line_);
    }

    void Failure(const Record& record) override { Put(record); }

private:
    static void AppendObject(const Record& record, std::string& out) {
        const Schema& schema = record.schema();
        out += '{';
        bool first = true;
        for (std::size_t c = 0; c < schema.columns.size(); ++c) {
            const Column& column = schema.columns[c];
            const std::string_view value = record.Get(c);
            if (!MachineWrites(column) || value.empty()) {
                continue;
            }
            if (!first) {
                out += ',';
            }
            first = false;
            AppendJsonString(column.name, out);
            out += ':';
            if (column.json == JsonKind::String) {
                AppendJsonString(value, out);
            } else if (column.json == JsonKind::List) {
                AppendList(value, out);
            } else {
                out += value;
            }
        }
        if (!record.Children().empty()) {
            if (!first) {
                out += ',';
            }
            AppendJsonString(schema.childrenKey, out);
            out += ":[";
            bool firstChild = true;
            for (const Record& child : record.Children()) {
                if (!firstChild) {
                    out += ',';
                }
                firstChild = false;
                AppendObject(child, out);
            }
            out += ']';
        }
        out += '}';
    }

    static void AppendList(std::string_view items, std::string& out) {
        out += '[';
        for (std::size_t at = 0;;) {
            const std::size_t end = std::min(items.find(kListSeparator, at), items.size());
            AppendJsonString(items.substr(at, end - at), out);
            if (end == items.size()) {
                break;
            }
            out += ',';
            at = end + 1;
        }
        out += ']';
    }

    std::string line_;
};

}  // namespace

std::unique_ptr<Printer> MakeJsonPrinter(const Schema& schema, Sink& out) {
    return std::make_unique<JsonPrinter>(schema, out);
}

}  // namespace cli
