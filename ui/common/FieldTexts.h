// What the Combine and Split handlers do with the texts of the window's fields, written once for
// every front end. Texts are UTF-8; index i of a byte-text array is the field of code byte i
// (edtByte0 leftmost, most significant).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/data_types.h"

namespace ui {

// Combine: reads each byte text by its first two characters (upper-cased, then HexPairToByte),
// asks CombineBytes for the value of `type` and gives it as ValueToText writes it. Throws what
// CombineBytes throws (EInvalidOp for a signalling-NaN single); the caller then writes nothing.
// Only the first two characters of a byte text are looked at, so a field of any length is cheap.
// CombineTexts(dtSingle, {"3f", "80", "00", "00"}) == "1".
std::string CombineTexts(core::TDataType type, const std::array<std::string_view, 4>& byteTexts);

// Split: reads the value text with TextToValue (0 for a text that is no number), asks SplitValue
// for the code bytes of `type` and gives the four byte texts, index 0 to 3. Throws what
// SplitValue throws (EInvalidOp, EOverflow); the caller then writes nothing.
// SplitText(dtInt16, "-1") == {"FF", "FF", "00", "00"}.
std::array<std::string, 4> SplitText(core::TDataType type, std::string_view valueText);

}  // namespace ui
