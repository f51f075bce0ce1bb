#include "loot/quantity_evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "loot/internal/leading_number.h"
#include "tests/common/comma_locale.h"

namespace Ostrel::Client::Loot {
namespace {

TEST(QuantityExpressionTest, EvaluatesEveryForm) {
    struct Case {
        std::string expression;
        QuantityVariables variables;
        int32_t quantity;
    };
    const Case cases[] = {
        {"value*0.2", {455, 0, 0}, 91},
        {"value/3", {10, 0, 0}, 3},
        {"value-2.5", {10, 0, 0}, 8},  // 7.5 rounds away from zero
        {"value-12.5", {0, 0, 0}, -13},
        {"value+0.5", {0, 0, 0}, 1},
        {"rentalGames+1", {0, 3, 0}, 4},
        {"rentalSeconds/3600", {0, 0, 7200}, 2},
        {"rentalSeconds*1", {0, 0, 4'000'000'000}, kUnusableQuantity},  // past 32 bits
        {"value*1e3xyz", {2, 0, 0}, 2000},  // the operand's leading number counts
        {"value*0x10", {2, 0, 0}, 32},
        {"3", {}, 3},
        {"-7", {}, -7},
        {"12abc", {}, 12},
        {"0", {}, 0},
        {"2147483647", {}, 2147483647},
        {"-2147483648", {}, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EvaluateQuantityExpression(c.expression, c.variables), c.quantity)
            << c.expression;
    }
}

// What the service may send that has no quantity: each is unusable, none may throw or be UB.
TEST(QuantityExpressionTest, UnusableTextsGiveMinusOne) {
    const QuantityVariables variables{10, 3, 60};
    const char* const texts[] = {
        // operators other than the four, and a variable without operator or number
        "value%2",
        "value",
        "value*",
        "value*x",
        "rentalGamesX1",
        // division by zero, infinite and NaN results
        "value/0",
        "value/-0.0",
        "value*inf",
        "value*nan",
        // operands that over- or underflow, results past 32 bits
        "value*1e400",
        "value*1e-400",
        "value*1e300",
        // integers past 32 bits, and texts that hold no number
        "2147483648",
        "-2147483649",
        "99999999999999999999",
        "",
        "abc",
        "-",
    };
    for (const char* text : texts) {
        EXPECT_EQ(EvaluateQuantityExpression(text, variables), kUnusableQuantity) << text;
    }
}

TEST(QuantityExpressionTest, ApplyReadsTheOperandAfterTheGivenPosition) {
    EXPECT_EQ(ApplyQuantityOperator("ab*4", 2, 2.5), 10);
    EXPECT_EQ(ApplyQuantityOperator("ab*4", 4, 2.5), kUnusableQuantity);
    EXPECT_EQ(ApplyQuantityOperator("ab*4", 100, 2.5), kUnusableQuantity);
}

TEST(LeadingNumberTest, ReadsLikeTheStandardReadersWithoutThrowing) {
    EXPECT_EQ(ReadLeadingInt32("  +12x"), 12);
    EXPECT_EQ(ReadLeadingInt32("\t-0"), 0);
    EXPECT_EQ(ReadLeadingInt32("x12"), std::nullopt);
    EXPECT_EQ(ReadLeadingInt32("+"), std::nullopt);
    EXPECT_EQ(ReadLeadingInt32("2147483648"), std::nullopt);
    EXPECT_EQ(ReadLeadingInt32(std::string_view("12345", 2)), 12);  // the view's end counts
    EXPECT_EQ(ReadLeadingDouble(" 2.5e1q"), 25.0);
    EXPECT_EQ(ReadLeadingDouble("."), std::nullopt);
    EXPECT_EQ(ReadLeadingDouble("1e999"), std::nullopt);
}

// strtod's grammar in the "C" locale: white space, one sign, the longest number that fits.
void ExpectDoublesReadAsInTheCLocale() {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string_view text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"0.5", 0.5},
        {" \t\n+0.5", 0.5},
        {"-2.5e-3", -2.5e-3},
        {"1,5", 1.0},
        {"7.", 7.0},
        {".25x", 0.25},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"2E-2x", 0.02},
        {"0x10", 16.0},
        {"-0X1.8p1", -3.0},
        {"0x.8", 0.5},
        {"0x1p", 1.0},
        {"0x", 0.0},
        {"0xg", 0.0},
        {"0x.p1", 0.0},
        {"inf", kInf},
        {"-Infinity", -kInf},
        {std::string_view("12\0"
                          "5",
                          4),
         12.0},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"-.", std::nullopt},
        {"e5", std::nullopt},
        {",5", std::nullopt},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"1e-400", std::nullopt},
        {"0x1p99999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadLeadingDouble(c.text), c.value) << '"' << c.text << '"';
    }
    const std::optional<double> nan = ReadLeadingDouble("nan(1)");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(LeadingNumberTest, ReadsDoublesAsInTheCLocale) { ExpectDoublesReadAsInTheCLocale(); }

class LeadingNumberCommaLocaleTest : public Ostrel::Testing::CommaLocaleTest {};

// The host process may run with a "," decimal point: quantities must not change with it.
TEST_F(LeadingNumberCommaLocaleTest, ReadsDoublesAsInTheCLocale) {
    ExpectDoublesReadAsInTheCLocale();
    EXPECT_EQ(EvaluateQuantityExpression("value*0.5", {10, 0, 0}), 5);
    EXPECT_EQ(EvaluateQuantityExpression("value-2.5", {10, 0, 0}), 8);
}

}  // namespace
}  // namespace Ostrel::Client::Loot
