/*
 * Edits the caller's string in place and returns nothing.
 */
#include "loot/loot_text.h"

namespace Ostrel::Client::Loot {

void RemoveSpaces(std::string& text) { std::erase(text, ' '); }

}  // namespace Ostrel::Client::Loot
