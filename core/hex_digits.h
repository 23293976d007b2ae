// The value of a hex digit, for the readers of byte fields and of escaped text. Internal to the
// core.
#pragma once

namespace core {

// 0-9 and A-F as 0 to 15; anything else, lower-case a-f included, as -1. UpperHexDigitValue('C')
// == 12, UpperHexDigitValue('c') == -1.
constexpr int UpperHexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The same with a-f taken as A-F. HexDigitValue('c') == 12, HexDigitValue('g') == -1.
constexpr int HexDigitValue(char c) {
    return UpperHexDigitValue(c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c);
}

}  // namespace core
