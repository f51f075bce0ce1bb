#pragma once

#include <cstddef>
#include <vector>

namespace Ostrel::Host::Internal {

// Appends the item, then drops the oldest ones beyond the latest `kept`. Returns how many it
// dropped (0 or 1), for a count of all ever appended.
template <typename T>
size_t AppendKeepingLatest(std::vector<T>& items, T item, size_t kept) {
    items.push_back(std::move(item));
    if (items.size() <= kept) {
        return 0;
    }
    items.erase(items.begin());
    return 1;
}

}  // namespace Ostrel::Host::Internal
