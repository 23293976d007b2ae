#include "cli/Record.h"

#include <charconv>

namespace cli {

std::size_t Schema::Find(std::string_view name) const {
    std::size_t at = 0;
    while (at < columns.size() && columns[at].name != name) {
        ++at;
    }
    return at;
}

Record::Record(const Schema& schema) : schema_(&schema), fields_(schema.columns.size()) {}

void Record::SetNumber(std::size_t column, unsigned long long value) {
    // Each value of a poll gives its address here. The digits are written into the field's own
    // room, which has their number already when the value before had as many: a copy of a few
    // bytes costs more than the digits.
    constexpr unsigned long long kBase = 10;
    std::size_t digits = 1;
    for (unsigned long long rest = value; rest >= kBase; rest /= kBase) {
        ++digits;
    }
    std::string& text = fields_[column].value;
    if (text.size() != digits) {
        text.resize(digits);
    }
    std::to_chars(text.data(), text.data() + digits, value);
}

std::string_view Record::Label(std::size_t column) const {
    const Field& field = fields_[column];
    return field.label.empty() ? schema_->columns[column].label : std::string_view(field.label);
}

Record& Record::AddChild() {
    return children_.emplace_back(*schema_->children);
}

void Record::Clear() {
    for (Field& field : fields_) {
        field.value.clear();
        field.shown.clear();
        field.label.clear();
    }
    children_.clear();
}

}  // namespace cli
