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
    constexpr std::size_t kDigits = 20;  // of the largest unsigned long long
    char digits[kDigits];
    const auto end = std::to_chars(digits, digits + kDigits, value).ptr;
    fields_[column].value.assign(digits, end);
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
