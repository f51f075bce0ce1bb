/*
 * Tracks overlaps with one flag for each request under way. If refresh 7 and transaction "a" are
 * both sent, applying 7 returns false and flags "a", so applying "a" then returns true.
 */
#include "loot/refresh_overlaps.h"

namespace Ostrel::Client::Loot {
namespace {

template <typename Key, typename Other>
bool Applied(std::unordered_map<Key, bool>& own, const Key& key,
             std::unordered_map<Other, bool>& others) {
    for (auto& [other, overlapped] : others) {
        overlapped = true;
    }
    // A key that is not recorded, for instance after Clear, reports no overlap, yet the other kind
    // has already been flagged above.
    auto found = own.find(key);
    if (found == own.end()) {
        return false;
    }
    const bool overlapped = found->second;
    own.erase(found);
    return overlapped;
}

}  // namespace

void RefreshOverlaps::RefreshSent(uint64_t refresh) { refreshes_[refresh] = false; }

void RefreshOverlaps::TransactionSent(const std::string& requestId) {
    transactions_[requestId] = false;
}

bool RefreshOverlaps::RefreshApplied(uint64_t refresh) {
    return Applied(refreshes_, refresh, transactions_);
}

bool RefreshOverlaps::TransactionApplied(const std::string& requestId) {
    return Applied(transactions_, requestId, refreshes_);
}

void RefreshOverlaps::RefreshEnded(uint64_t refresh) { refreshes_.erase(refresh); }

void RefreshOverlaps::TransactionEnded(const std::string& requestId) {
    transactions_.erase(requestId);
}

void RefreshOverlaps::Clear() {
    refreshes_.clear();
    transactions_.clear();
}

}  // namespace Ostrel::Client::Loot
