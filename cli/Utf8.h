// The command line decodes UTF-8 with the core's decoder.
#pragma once

#include "core/utf8.h"

namespace cli {

using core::kNotUtf8;
using core::NextCodePoint;

}  // namespace cli
