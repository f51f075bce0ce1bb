#pragma once

// Craft and redeem transactions and refreshes of the player's loot on their way at the same
// time. The loot service may take the two in either order, and neither reply says which: a
// refresh's list may or may not hold a transaction's changes. So when a refresh and a
// transaction overlapped (each sent before the other's reply was applied), the counts are the
// service's again only after one more refresh, asked for once both replies are applied.
//
// Refreshes are known by a number of the caller's, transactions by their request id.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Ostrel::Client::Loot {

// The task label of that one more refresh, when it has to wait for the refresh interval.
inline constexpr char RefreshAfterOverlapLabel[] = "LootPlugin.RefreshAfterLootTransaction";

class RefreshOverlaps {
public:
    void RefreshSent(uint64_t refresh);
    void TransactionSent(const std::string& requestId);

    // The reply is applied: whether one of the other kind overlapped it and was applied first,
    // so that one more refresh is needed now. Every one of the other kind still on its way is
    // marked as overlapped by it.
    [[nodiscard]] bool RefreshApplied(uint64_t refresh);
    [[nodiscard]] bool TransactionApplied(const std::string& requestId);

    // A reply that changes nothing (a failure, or one dropped).
    void RefreshEnded(uint64_t refresh);
    void TransactionEnded(const std::string& requestId);

    // Everything on its way is forgotten (its replies will be dropped).
    void Clear();

    [[nodiscard]] bool Empty() const { return refreshes_.empty() && transactions_.empty(); }

private:
    // On its way -> whether one of the other kind was applied meanwhile.
    std::unordered_map<uint64_t, bool> refreshes_;
    std::unordered_map<std::string, bool> transactions_;
};

}  // namespace Ostrel::Client::Loot
