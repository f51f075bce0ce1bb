// Which replies of refreshes and craft or redeem transactions call for one more refresh, as a
// table of event orders. The same orders are driven through the simulated host in
// craft_redeem_world_test.cpp.

#include "loot/refresh_overlaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Ostrel::Client::Loot {
namespace {

// One event: "R+" / "T+" sent, "R=" / "T=" applied (with the answer expected), "R-" / "T-"
// ended without a change; the digit names which one.
struct Event {
    const char* what;
    bool refreshAfter = false;  // for an applied reply: one more refresh is called for
};

bool Happen(RefreshOverlaps& overlaps, const Event& event) {
    const std::string what = event.what;
    const bool refresh = what[0] == 'R';
    const uint64_t number = static_cast<uint64_t>(what[2] - '0');
    const std::string requestId = what.substr(2);
    switch (what[1]) {
        case '+':
            refresh ? overlaps.RefreshSent(number) : overlaps.TransactionSent(requestId);
            return false;
        case '=':
            return refresh ? overlaps.RefreshApplied(number)
                           : overlaps.TransactionApplied(requestId);
        default:
            refresh ? overlaps.RefreshEnded(number) : overlaps.TransactionEnded(requestId);
            return false;
    }
}

TEST(RefreshOverlapsTest, OneMoreRefreshFollowsTheLaterOfTwoOverlappingReplies) {
    const struct {
        const char* name;
        std::vector<Event> events;
    } cases[] = {
        {"a transaction alone", {{"T+1"}, {"T=1", false}}},
        {"a refresh alone", {{"R+1"}, {"R=1", false}}},
        {"a refresh applied during the wait", {{"T+1"}, {"R+1"}, {"R=1", false}, {"T=1", true}}},
        {"a refresh asked first, applied during the wait",
         {{"R+1"}, {"T+1"}, {"R=1", false}, {"T=1", true}}},
        {"a refresh applied after the transaction",
         {{"R+1"}, {"T+1"}, {"T=1", false}, {"R=1", true}}},
        {"a refresh asked after the transaction was applied",
         {{"T+1"}, {"T=1", false}, {"R+1"}, {"R=1", false}}},
        {"a refresh applied before the transaction was sent",
         {{"R+1"}, {"R=1", false}, {"T+1"}, {"T=1", false}}},
        {"a failed refresh changes nothing", {{"T+1"}, {"R+1"}, {"R-1"}, {"T=1", false}}},
        {"a failed transaction changes nothing", {{"R+1"}, {"T+1"}, {"T-1"}, {"R=1", false}}},
        {"two refreshes over one transaction",
         {{"T+1"}, {"R+1"}, {"R+2"}, {"R=1", false}, {"T=1", true}, {"R=2", true}}},
        {"two transactions over one refresh",
         {{"R+1"}, {"T+1"}, {"T+2"}, {"T=1", false}, {"T=2", false}, {"R=1", true}}},
        {"a reply nobody sent", {{"T+1"}, {"R=9", false}, {"T=1", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefreshOverlaps overlaps;
        for (const Event& event : c.events) {
            EXPECT_EQ(Happen(overlaps, event), event.refreshAfter) << event.what;
        }
        EXPECT_TRUE(overlaps.Empty());
    }
}

TEST(RefreshOverlapsTest, ClearForgetsWhatIsOnItsWay) {
    RefreshOverlaps overlaps;
    overlaps.TransactionSent("1");
    overlaps.RefreshSent(1);
    overlaps.Clear();
    EXPECT_TRUE(overlaps.Empty());
    overlaps.TransactionSent("2");
    EXPECT_FALSE(overlaps.TransactionApplied("2"));
    EXPECT_FALSE(overlaps.RefreshApplied(1));
}

}  // namespace
}  // namespace Ostrel::Client::Loot
