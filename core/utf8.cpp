#include "core/utf8.h"

namespace core {

namespace {

constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuation = 0x80;
constexpr unsigned kPayloadMask = 0x3F;
constexpr int kPayloadBits = 6;
// The smallest code point that needs a sequence of each length, to refuse overlong forms.
constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1FU;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0FU;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07U;
    } else {
        ++at;
        return kNotUtf8;
    }
    if (at + length > text.size()) {
        ++at;
        return kNotUtf8;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[at + i]);
        if ((c & kContinuationMask) != kContinuation) {
            ++at;
            return kNotUtf8;
        }
        code = code << kPayloadBits | (c & kPayloadMask);
    }
    if (code < kSmallest[length] || code > kMaxCodePoint ||
        (code >= kFirstSurrogate && code <= kLastSurrogate)) {
        ++at;
        return kNotUtf8;
    }
    at += length;
    return code;
}

}  // namespace core
