/*
 * Checks that a TResult holds either a value or a failure code with its reason, and that TStatus
 * does the same without a value.
 */
#include "foundation/Result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pelto {
namespace {

TResult<std::unique_ptr<int>> MakeValue(bool Succeed) {
    // Both returns rely on implicit conversion to TResult, from a failure and from a bare value.
    if (!Succeed)
        return Fail(EFailure::DeviceFull, "no room for 12 bytes on E:");
    return std::make_unique<int>(7);
}

TEST(ResultTest, CarriesEitherTheValueOrTheReason) {
    auto Good = MakeValue(true);
    ASSERT_TRUE(Good.Ok());
    // A value that can only be moved leaves the result whole.
    std::unique_ptr<int> Taken = std::move(Good).Value();
    EXPECT_EQ(*Taken, 7);

    auto Bad = MakeValue(false);
    // Tested as a bool here, which must agree with Ok().
    ASSERT_FALSE(Bad);
    EXPECT_EQ(Bad.Code(), EFailure::DeviceFull);
    EXPECT_EQ(Bad.Reason(), "no room for 12 bytes on E:");
    EXPECT_STREQ(FailureName(Bad.Code()), "device full");
}

TEST(ResultTest, StatusIsOkUntilGivenAFailure) {
    TStatus Done;
    EXPECT_TRUE(Done.Ok());
    TStatus Refused = Fail(EFailure::NotFound, "HTTP 404");
    EXPECT_FALSE(Refused);
    EXPECT_EQ(Refused.Code(), EFailure::NotFound);
    EXPECT_EQ(Refused.Reason(), "HTTP 404");
}

} // namespace
} // namespace pelto
