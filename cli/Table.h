// A table for people: columns lined up in a terminal, wide (East Asian) characters counted as two
// columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Streams.h"

namespace cli {

// The terminal columns of a UTF-8 text: 2 for each wide or full-width character (CJK ideographs,
// Hangul, full-width forms), 1 for any other character; a byte that is not valid UTF-8 counts 1.
// DisplayWidth("IEEE 单精度浮点数") == 17.
std::size_t DisplayWidth(std::string_view text);

class Table {
public:
    void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    // Every row, its cells padded to the widest cell of their column and two spaces apart; the
    // last cell of a row is not padded.
    void Write(Sink& out) const;

private:
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace cli
