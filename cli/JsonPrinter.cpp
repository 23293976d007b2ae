// JSON lines: one object for each record, of the fields it has (an empty field is left out), its
// child records as an array of objects under the schema's key; a number or a truth value as it
// is, every other field a string.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cli/Escape.h"
#include "cli/Printer.h"

namespace cli {

namespace {

class JsonPrinter : public Printer {
public:
    JsonPrinter(const Schema& schema, Sink& out) : Printer(schema, out) {
        for (const Schema* level = &schema; level != nullptr; level = level->children) {
            keys_.emplace_back(*level);
        }
        for (std::size_t c = 0; c < schema.columns.size(); ++c) {
            writes_[c] = MachineWrites(schema.columns[c]);
        }
    }

    void Put(const Record& record) override {
        line_.clear();
        AppendObject(record, 0, line_);
        line_ += '\n';
        out_.Write(line_);
    }

    void Failure(const Record& record) override { Put(record); }

private:
    // The keys of a schema's columns as written, "\"name\":", made once: a poll's every value
    // writes them all.
    struct Keys {
        explicit Keys(const Schema& schema) : of(&schema) {
            for (const Column& column : schema.columns) {
                columns.push_back(JsonString(column.name) + ':');
            }
            if (schema.children != nullptr) {
                children = JsonString(schema.childrenKey) + ":[";
            }
        }
        const Schema* of;
        std::vector<std::string> columns;
        std::string children;  // and the array's start
    };

    // A record `level` deep below the printer's schema (0: of it, 1: a child, ...).
    void AppendObject(const Record& record, std::size_t level, std::string& out) const {
        const Schema& schema = record.schema();
        // A record of a schema not the printer's has its keys made here.
        const bool made = level < keys_.size() && keys_[level].of == &schema;
        std::optional<Keys> own;
        if (!made) {
            own.emplace(schema);
        }
        const Keys& keys = made ? keys_[level] : *own;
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
            out += keys.columns[c];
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
            out += keys.children;
            bool firstChild = true;
            for (const Record& child : record.Children()) {
                if (!firstChild) {
                    out += ',';
                }
                firstChild = false;
                AppendObject(child, level + 1, out);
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

    std::vector<Keys> keys_;  // of the schema and of its children's, deeper and deeper
    std::string line_;
};

}  // namespace

std::unique_ptr<Printer> MakeJsonPrinter(const Schema& schema, Sink& out) {
    return std::make_unique<JsonPrinter>(schema, out);
}

}  // namespace cli
