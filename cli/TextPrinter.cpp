// Text for people: the layouts of TextLayout, columns lined up by Table.
#include <string>

#include "cli/Printer.h"
#include "cli/Table.h"

namespace cli {

namespace {

constexpr std::string_view kGap = "  ";

class TextPrinter : public Printer {
public:
    TextPrinter(const Schema& schema, Sink& out) : Printer(schema, out) {
        for (std::size_t c = 0; c < schema.columns.size(); ++c) {
            writes_[c] = TextWrites(schema.columns[c]);
            if (writes_[c]) {
                shown_.push_back(c);
            }
        }
    }

    void BeginInput() override {
        if (schema_.layout == TextLayout::Table) {
            rows_.clear();
        }
    }

    void Put(const Record& record) override {
        switch (schema_.layout) {
            case TextLayout::Line:
                PutLine(record);
                return;
            case TextLayout::Table:
                AddRow(record);
                return;
            case TextLayout::Sheet:
                PutSheet(record);
                return;
        }
    }

    void EndInput() override {
        if (schema_.layout != TextLayout::Table || rows_.empty()) {
            return;
        }
        StartBlock();
        WriteTable();
    }

    void Failure(const Record& record) override {
        if (schema_.layout == TextLayout::Line) {
            out_.Write("\n");
            return;
        }
        StartBlock();
        line_.assign("error: ");
        line_ += record.Get(schema_.Find("error"));
        line_ += '\n';
        out_.Write(line_);
    }

    void Blank() override { out_.Write("\n"); }

private:
    // The block of each input after the first starts with an empty line.
    void StartBlock() {
        if (!firstBlock_) {
            out_.Write("\n");
        }
        firstBlock_ = false;
    }

    // A batch of millions of lines passes here: the columns to show are listed once, and the
    // line is written in place.
    void PutLine(const Record& record) {
        line_.clear();
        for (const std::size_t c : shown_) {
            const std::string_view text = record.Shown(c);
            if (!text.empty()) {
                if (!line_.empty()) {
                    line_ += kGap;
                }
                line_ += text;
            }
        }
        line_ += '\n';
        out_.Write(line_);
    }

    void AddRow(const Record& record) {
        if (rows_.empty()) {
            heading_ = Heading(schema_, &record);
            filled_.assign(heading_.size(), false);
        }
        std::vector<std::string> row;
        for (std::size_t c = 0; c < schema_.columns.size(); ++c) {
            if (writes_[c]) {
                filled_[row.size()] = filled_[row.size()] || !record.Shown(c).empty();
                row.emplace_back(record.Shown(c));
            }
        }
        rows_.push_back(std::move(row));
    }

    // The input's table under the first record's labels (a record may give its own: the type
    // and order of values read); a column that no record fills is left out.
    void WriteTable() {
        Table table;
        table.Add(Filled(heading_));
        for (const auto& row : rows_) {
            table.Add(Filled(row));
        }
        table.Write(out_);
    }

    std::vector<std::string> Filled(const std::vector<std::string>& row) const {
        std::vector<std::string> kept;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (filled_[c]) {
                kept.push_back(row[c]);
            }
        }
        return kept;
    }

    // The labels of the text columns, from `record` where it gives its own.
    static std::vector<std::string> Heading(const Schema& schema, const Record* record) {
        std::vector<std::string> row;
        for (std::size_t c = 0; c < schema.columns.size(); ++c) {
            if (TextWrites(schema.columns[c])) {
                row.emplace_back(record != nullptr ? record->Label(c) : schema.columns[c].label);
            }
        }
        return row;
    }

    void PutSheet(const Record& record) {
        StartBlock();
        Table fields;
        for (std::size_t c = 0; c < schema_.columns.size(); ++c) {
            if (writes_[c] && !record.Get(c).empty()) {
                fields.Add({std::string(record.Label(c)), std::string(record.Shown(c))});
            }
        }
        fields.Write(out_);
        const std::vector<Record>& children = record.Children();
        if (children.empty()) {
            return;
        }
        // A column that no child fills (the register of a response, which names none) is left out.
        const Schema& schema = *schema_.children;
        std::vector<bool> filled(schema.columns.size());
        for (const Record& child : children) {
            for (std::size_t c = 0; c < filled.size(); ++c) {
                filled[c] = filled[c] || !child.Shown(c).empty();
            }
        }
        Table values;
        for (std::size_t r = 0; r <= children.size(); ++r) {
            std::vector<std::string> row;
            for (std::size_t c = 0; c < filled.size(); ++c) {
                if (!filled[c] || !TextWrites(schema.columns[c])) {
                    continue;
                }
                row.emplace_back(r == 0 ? children[0].Label(c) : children[r - 1].Shown(c));
            }
            values.Add(std::move(row));
        }
        values.Write(out_);
    }

    std::vector<std::size_t> shown_;  // the columns that text shows
    std::vector<std::string> heading_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<bool> filled_;
    std::string line_;
    bool firstBlock_ = true;
};

}  // namespace

std::unique_ptr<Printer> MakeTextPrinter(const Schema& schema, Sink& out) {
    return std::make_unique<TextPrinter>(schema, out);
}

}  // namespace cli
