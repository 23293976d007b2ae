#include "core/byte_order.h"

#include "core/register_types.h"

namespace core {

namespace {

constexpr int kWideWidth = 4;

// The registers of a width of code bytes: two for four bytes, else the one of a 2-byte type.
int RegistersOfWidth(int width) {
    return width == kWideWidth ? kWideWidth / kRegisterBytes : 1;
}

}  // namespace

TCodeBytes ReorderBytes(TByteOrder order, const TCodeBytes& bytes) {
    TCodeBytes reordered{};
    ReorderRegisters(order, bytes, reordered);
    return reordered;
}

bool OrderFitsWidth(TByteOrder order, int width) {
    return !OrderNameFor(order, RegistersOfWidth(width)).empty();
}

std::string_view ByteOrderName(TByteOrder order, int width) {
    return OrderNameFor(order, RegistersOfWidth(width));
}

}  // namespace core
