#include "core/byte_order.h"

#include <cstdint>
#include <random>

#include <gtest/gtest.h>

#include "code_bytes.h"

namespace {

using core::TByteOrder;
using enum core::TByteOrder;
using testing_codes::Code;
using testing_codes::Pattern;

TEST(ByteOrder, EachOrderPlacesTheBytes) {
    struct Row {
        TByteOrder order;
        std::uint32_t sent;
        std::uint32_t code;
        const char* name;
        const char* narrowName;
    } rows[] = {
        {boABCD, 0x4049999A, 0x4049999A, "ABCD", "AB"},
        {boCDAB, 0x999A4049, 0x4049999A, "CDAB", ""},
        {boBADC, 0x49409A99, 0x4049999A, "BADC", "BA"},
        {boDCBA, 0x9A994940, 0x4049999A, "DCBA", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Pattern(core::ReorderBytes(row.order, Code(row.sent))), row.code);
        EXPECT_EQ(core::ByteOrderName(row.order, 4), row.name);
        EXPECT_EQ(core::ByteOrderName(row.order, 2), row.narrowName);
        EXPECT_TRUE(core::OrderFitsWidth(row.order, 4));
        EXPECT_EQ(core::OrderFitsWidth(row.order, 2), *row.narrowName != '\0');
    }
}

// Reading bytes in an order and writing them back in it gives the bytes sent, and no two orders
// agree on a code whose four bytes differ.
TEST(ByteOrder, EveryOrderIsItsOwnInverse) {
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i) {
        const core::TCodeBytes sent = Code(static_cast<std::uint32_t>(random()));
        for (int order = boABCD; order <= boDCBA; ++order) {
            const auto o = static_cast<TByteOrder>(order);
            ASSERT_EQ(core::ReorderBytes(o, core::ReorderBytes(o, sent)), sent);
        }
    }
    const core::TCodeBytes distinct = Code(0x01020304);
    for (int a = boABCD; a <= boDCBA; ++a) {
        for (int b = a + 1; b <= boDCBA; ++b) {
            EXPECT_NE(core::ReorderBytes(static_cast<TByteOrder>(a), distinct),
                      core::ReorderBytes(static_cast<TByteOrder>(b), distinct));
        }
    }
}

}  // namespace
