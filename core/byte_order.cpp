#include "core/byte_order.h"

namespace core {

namespace {

constexpr int kWideWidth = 4;
constexpr std::string_view kWideNames[kByteOrderCount] = {"ABCD", "CDAB", "BADC", "DCBA"};
constexpr std::string_view kNarrowNames[kByteOrderCount] = {"AB", "", "BA", ""};

}  // namespace

TCodeBytes ReorderBytes(TByteOrder order, const TCodeBytes& bytes) {
    const auto [a, b, c, d] = bytes;
    switch (order) {
        case boCDAB:
            return {c, d, a, b};
        case boBADC:
            return {b, a, d, c};
        case boDCBA:
            return {d, c, b, a};
        case boABCD:
            break;
    }
    return bytes;
}

bool OrderFitsWidth(TByteOrder order, int width) {
    return width == kWideWidth ? order >= boABCD && order <= boDCBA
                               : order == boABCD || order == boBADC;
}

std::string_view ByteOrderName(TByteOrder order, int width) {
    if (order < boABCD || order > boDCBA) {
        return {};
    }
    return width == kWideWidth ? kWideNames[order] : kNarrowNames[order];
}

}  // namespace core
