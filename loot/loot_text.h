#pragma once

// Text tests and edits of the loot rules.

#include <string>
#include <string_view>

namespace Ostrel::Client::Loot {

// Every character is a decimal digit "0" to "9"; true for the empty text.
[[nodiscard]] bool IsAllDigits(std::string_view text);

// Removes every blank (" " only; other white space stays), keeping the order of the rest.
void RemoveSpaces(std::string& text);

}  // namespace Ostrel::Client::Loot
