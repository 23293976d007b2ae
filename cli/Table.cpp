#include "cli/Table.h"

#include <algorithm>

#include "core/utf8.h"

namespace cli {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// East Asian Wide and Full-width blocks that a terminal draws two columns wide.
constexpr Range kWide[] = {
    {0x1100, 0x115F}, {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

constexpr const char* kGap = "  ";

bool IsWide(char32_t code) {
    for (const Range& r : kWide) {
        if (code >= r.first && code <= r.last) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        width += IsWide(core::NextCodePoint(text, at)) ? 2 : 1;
    }
    return width;
}

void Table::Write(Sink& out) const {
    std::vector<std::size_t> widths;
    for (const auto& row : rows_) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
        }
    }
    for (const auto& row : rows_) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) {
                line.append(widths[c] - DisplayWidth(row[c]), ' ');
                line += kGap;
            }
        }
        while (line.ends_with(' ')) {
            line.pop_back();
        }
        line += '\n';
        out.Write(line);
    }
}

}  // namespace cli
