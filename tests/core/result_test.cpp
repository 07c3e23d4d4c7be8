#include "core/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace lw {
namespace {

Result<int> half(int n) {
    if (n % 2 != 0) {
        return fail(std::to_string(n) + " ist ungerade");
    }
    return n / 2;
}

TEST(Result, HoldsEitherTheValueOrTheMessage) {
    const Result<int> good = half(8);
    ASSERT_TRUE(good.ok());
    EXPECT_TRUE(static_cast<bool>(good));
    EXPECT_EQ(*good, 4);

    const Result<int> bad = half(7);
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(static_cast<bool>(bad));
    EXPECT_EQ(bad.error(), "7 ist ungerade");
}

// A value that is itself a text must not be taken for the message, nor the other way round.
TEST(Result, TextValueAndTextFailureStayApart) {
    const Result<std::string> value = std::string("Wert");
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value.value(), "Wert");
    EXPECT_EQ(value->size(), 4u);

    const Result<std::string> failure = Failure{"Datei fehlt"};
    ASSERT_FALSE(failure.ok());
    EXPECT_EQ(failure.error(), "Datei fehlt");
}

// Only an implicit conversion makes a value: a size is no vector, a Result no other Result.
static_assert(!std::is_convertible_v<std::size_t, Result<std::vector<int>>>);
static_assert(std::is_convertible_v<std::vector<int>, Result<std::vector<int>>>);
static_assert(!std::is_convertible_v<std::string, Result<int>>);

TEST(Result, MovesAMoveOnlyValueOut) {
    Result<std::unique_ptr<int>> made = std::make_unique<int>(5);
    ASSERT_TRUE(made.ok());
    std::unique_ptr<int> taken = *std::move(made);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 5);
}

TEST(Result, VoidCarriesOnlySuccessOrMessage) {
    const Result<> done;
    EXPECT_TRUE(done.ok());
    const Result<> refused = fail("Kann nicht schreiben");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Kann nicht schreiben");
}

// A richer failure where the caller needs more than the message.
struct Partial {
    std::string message;
    int done = 0;
};

TEST(Result, CarriesARicherFailure) {
    const Result<void, Partial> cut = Failure{Partial{"voll", 2}};
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().message, "voll");
    EXPECT_EQ(cut.error().done, 2);
}

}  // namespace
}  // namespace lw
