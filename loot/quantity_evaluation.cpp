/*
 * Turns a short quantity expression into a 32-bit count. An expression is either a plain number or
 * a variable name followed directly by one operator and a number. The variable's name selects the
 * base value, ApplyQuantityOperator does the arithmetic, and RoundToQuantity brings the result
 * into range. Input that can't be evaluated yields kUnusableQuantity, so callers must check for
 * it.
 */
#include "loot/quantity_evaluation.h"

#include <cmath>
#include <optional>

#include "loot/internal/leading_number.h"

namespace Ostrel::Client::Loot {
namespace {

// Rounded half away from zero; a NaN, an infinity or a value past 32 bits is unusable rather
// than undefined.
int32_t RoundToQuantity(double result) {
    if (!std::isfinite(result)) {
        return kUnusableQuantity;
    }
    const double rounded = std::round(result);
    // The range is tested after rounding, since rounding can cross the limit: 2147483647.4 becomes
    // 2147483647 and passes, 2147483647.5 becomes 2147483648 and is refused.
    if (rounded < static_cast<double>(INT32_MIN) || rounded > static_cast<double>(INT32_MAX)) {
        return kUnusableQuantity;
    }
    return static_cast<int32_t>(rounded);
}

}  // namespace

int32_t ApplyQuantityOperator(std::string_view expression, size_t operatorPosition, double base) {
    // Catches a bare variable name: "value" has size 5 and its operator would be at position 5. It
    // also keeps the substr below within bounds.
    if (operatorPosition >= expression.size()) {
        return kUnusableQuantity;
    }
    const std::optional<double> operand =
        ReadLeadingDouble(expression.substr(operatorPosition + 1));
    if (!operand) {
        return kUnusableQuantity;
    }
    // For "value*1.5" the operator is at position 5 and the operand is 1.5, so a base of 3 gives
    // 4.5, rounded to 5.
    switch (expression[operatorPosition]) {
        case '*':
            return RoundToQuantity(base * *operand);
        case '+':
            return RoundToQuantity(base + *operand);
        case '-':
            return RoundToQuantity(base - *operand);
        case '/':
            return *operand == 0.0 ? kUnusableQuantity : RoundToQuantity(base / *operand);
        default:
            return kUnusableQuantity;
    }
}

int32_t EvaluateQuantityExpression(std::string_view expression,
                                   const QuantityVariables& variables) {
    // "rentalGames" is tested before "rentalSeconds"; neither is a prefix of the other.
    constexpr std::string_view kValue = "value";
    constexpr std::string_view kRentalGames = "rentalGames";
    constexpr std::string_view kRentalSeconds = "rentalSeconds";
    if (expression.starts_with(kValue)) {
        return ApplyQuantityOperator(expression, kValue.size(), variables.value);
    }
    if (expression.starts_with(kRentalGames)) {
        return ApplyQuantityOperator(expression, kRentalGames.size(), variables.rentalGames);
    }
    if (expression.starts_with(kRentalSeconds)) {
        return ApplyQuantityOperator(expression, kRentalSeconds.size(),
                                     static_cast<double>(variables.rentalSeconds));
    }
    // Text that starts with no known variable has to begin with a number.
    return ReadLeadingInt32(expression).value_or(kUnusableQuantity);
}

int32_t EvaluateQuantityExpression(std::string_view expression,
                                   const VARN::LootItemClientDTO& item) {
    return EvaluateQuantityExpression(
        expression, QuantityVariables{item.value, item.rentalGames, item.rentalSeconds});
}

}  // namespace Ostrel::Client::Loot
