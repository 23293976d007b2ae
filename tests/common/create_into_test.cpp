/*
 * Checks that CreateInto sets the reference to the new object before its constructor body runs,
 * clears it back to null when that constructor throws, and that DestroyCreated destroys the object
 * through its Base. Static members record what each constructor saw.
 */
#include "ui/common/CreateInto.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

struct Base {
    virtual ~Base() = default;
};

// Looks for itself in its reference while it is being built.
struct Probe : Base {
    static Probe* reference;
    static const Probe* seen;
    static int destroyed;
    Probe() { seen = reference; }
    ~Probe() override { ++destroyed; }
};
Probe* Probe::reference = nullptr;
const Probe* Probe::seen = nullptr;
int Probe::destroyed = 0;

struct Failing : Base {
    static Failing* reference;
    static bool seenSelf;
    Failing() {
        // Taken before the throw, this proves the reference pointed at the half-built object even
        // though its construction then fails.
        seenSelf = reference == this;
        throw std::runtime_error("no window");
    }
};
Failing* Failing::reference = nullptr;
bool Failing::seenSelf = false;

TEST(CreateInto, ReferenceHoldsTheObjectDuringConstruction) {
    Probe* created = ui::CreateInto(Probe::reference);
    EXPECT_EQ(created, Probe::reference);
    EXPECT_EQ(Probe::seen, created);
    // Destroyed through Base, so the virtual destructor must reach ~Probe for the count to become
    // 1.
    ui::DestroyCreated<Probe, Base>(created);
    EXPECT_EQ(Probe::destroyed, 1);
}

TEST(CreateInto, FailedConstructionLeavesTheReferenceNull) {
    EXPECT_THROW(ui::CreateInto(Failing::reference), std::runtime_error);
    EXPECT_TRUE(Failing::seenSelf);
    EXPECT_EQ(Failing::reference, nullptr);
}

}  // namespace
