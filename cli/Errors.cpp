#include "cli/Errors.h"

#include "core/quoted_text.h"

namespace cli {

std::string Quoted(std::string_view text) {
    return core::QuotedText(text);
}

}  // namespace cli
