#include "loot/loot_text.h"

#include <algorithm>

namespace Ostrel::Client::Loot {

bool IsAllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void RemoveSpaces(std::string& text) { std::erase(text, ' '); }

}  // namespace Ostrel::Client::Loot
