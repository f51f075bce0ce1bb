#pragma once

// Quantity expressions of recipe slots and outputs: a plain integer ("50") or a variable of the
// item's definition, one operator and a number ("value*0.2"). The service may pad them with
// blanks; they are stored without, and a recipe remembers whether any of its expressions is
// more than digits (hasQuantityExpression), which changes how recipes apply to items.

#include "loot/loot_service_types.h"

namespace Ostrel::Client::Loot {

// Removes the blanks of every slot's and then every output's expression and sets
// hasQuantityExpression when one of them then holds a non-digit (an empty one counts as
// digits). The recipe's other members stay as they are.
void NormalizeQuantityExpressions(VARN::LootVarnRecipeClientDTO& recipe);

}  // namespace Ostrel::Client::Loot
