/*
 * Strips the blanks from every expression in place and derives the recipe's flag afresh: it starts
 * false and one expression with a non-digit turns it on, so normalizing the same recipe twice
 * changes nothing.
 */
#include "loot/quantity_expression.h"

#include "common/strings.h"
#include "loot/loot_text.h"

namespace Ostrel::Client::Loot {

void NormalizeQuantityExpressions(VARN::LootVarnRecipeClientDTO& recipe) {
    recipe.hasQuantityExpression = false;
    auto normalize = [&recipe](std::string& expression) {
        RemoveSpaces(expression);
        if (!IsAllDigits(expression)) {
            recipe.hasQuantityExpression = true;
        }
    };
    for (VARN::LootVarnRecipeSlotClientDTO& slot : recipe.slots) {
        normalize(slot.quantityExpression);
    }
    for (VARN::LootVarnRecipeOutputDTO& output : recipe.outputs) {
        normalize(output.quantityExpression);
    }
}

}  // namespace Ostrel::Client::Loot
