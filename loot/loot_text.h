#pragma once

// Text edits of the loot rules.

#include <string>

namespace Ostrel::Client::Loot {

// Removes every blank (" " only; other white space stays), keeping the order of the rest.
void RemoveSpaces(std::string& text);

}  // namespace Ostrel::Client::Loot
