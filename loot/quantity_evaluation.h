#pragma once

// Quantity expressions of recipe slots and outputs, as the loot service writes them.
//
// Grammar (the blanks are removed when the recipes are stored):
//
//   expression = integer | variable operator number
//   variable   = "value" | "rentalGames" | "rentalSeconds"
//   operator   = "*" | "+" | "-" | "/"
//
// integer is read as stoi reads it (leading digits count, "12abc" is 12) and number as stod
// reads it. The result is the operation on the item's variable, rounded half away from zero.
//
// Every expression that cannot be evaluated gives kUnusableQuantity: an unknown operator, a
// variable without a number, a text that holds no number, a number out of range, a division by
// zero and a result outside 32 bits. The texts come from the service; none of them may throw.

#include <cstdint>
#include <string_view>

#include "loot/loot_service_types.h"

namespace Ostrel::Client::Loot {

inline constexpr int32_t kUnusableQuantity = -1;

// The item-definition numbers an expression may name.
struct QuantityVariables {
    int32_t value = -1;
    int32_t rentalGames = -1;
    int64_t rentalSeconds = -1;
};

int32_t EvaluateQuantityExpression(std::string_view expression, const QuantityVariables& variables);

// With the variables of the item's definition.
int32_t EvaluateQuantityExpression(std::string_view expression,
                                   const VARN::LootItemClientDTO& item);

// The step after the variable: the operator at operatorPosition, the operand after it.
int32_t ApplyQuantityOperator(std::string_view expression, size_t operatorPosition, double base);

}  // namespace Ostrel::Client::Loot
