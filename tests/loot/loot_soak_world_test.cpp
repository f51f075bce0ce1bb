// A long mixed run of the loot plugin through the simulated host, which keeps only counts and its
// latest crossings: the front end's reads of every route, crafts, redeems and refreshes,
// collection, game-flow and grant events, dismissals, acknowledgements and clock advances, in an
// order drawn from a fixed seed. Every kCheckpointSteps steps the world is brought back to its
// first state; there the plugin's counted heap, its value pool and the host's tables must stand
// where they stood at the first checkpoint after the warm-up.
//
// Its length is KIV_SOAK_STEPS, else 100,000 steps in an optimised build and 5,000 in the others
// (the Debug legs, sanitizers and Wine included, run it short); it prints its figures on one
// line.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/pool_watch.h"
#include "platform/process_memory.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::CrossingKind;
using Host::Method;

#if defined(NDEBUG)
constexpr uint64_t kDefaultSteps = 100000;
#else
constexpr uint64_t kDefaultSteps = 5000;
#endif
constexpr uint64_t kCheckpointSteps = 1000;
// Checkpoints before the one the later ones are held to: the plugin's tables and buffers reach
// the sizes this mix needs in the first ones, and keep them.
constexpr uint64_t kWarmUpCheckpoints = 2;
// How far a later checkpoint may stand from the first one after the warm-up. Some texts and hash
// tables the plugin keeps follow the run (ids and counters grow digits, tables grow and rehash
// at other moments), so its bytes move by a few hundred; the tree kept for the next publication
// or answer of each structure type holds the texts of the last one, so its blocks move by about
// a dozen. A leak of one block in a thousand steps, or of one byte in a hundred, goes beyond.
constexpr int64_t kLiveBlockBound = 24;
constexpr int64_t kLiveByteBound = 1024;
// How much the host process may grow after the warm-up: it keeps only counts and its latest
// records. AddressSanitizer holds freed memory back for a while, so there it is not measured.
constexpr uint64_t kResidentGrowthBound = uint64_t{32} << 20;

constexpr uint32_t kMostHeldGrants = 8;

constexpr char kDialogMessage[] =
    "com.ostrelworks.platform.messaging.persistence.SimpleDialogMessage";
constexpr char kGameFlow[] = "/kiv-gameflow/v1/session";
constexpr const char* kCollections[] = {
    "/kiv-collections/v1/inventories/1001/ward-skins",
    "/kiv-champions/v1/inventories/1001/champions-minimal",
    "/kiv-champions/v1/inventories/1001/skins-minimal",
};
constexpr const char* kLootIds[] = {
    "CHEST_generic", "MATERIAL_key",      "CHAMPION_RENTAL_12", "SKIN_RENTAL_12004",
    "WARD_SKIN_7",   "CHAMPION_TOKEN-12", "CURRENCY_champion",  "EMOTE_5001",
    "LOGO_X",        "SUMMONER_ICON_588", "NOBODY_knows-3",     "CHEST_generic-7",
};
// Every read of the API, "{id}" standing for a loot id.
constexpr const char* kReads[] = {
    "/kiv-loot/v1/enabled",
    "/kiv-loot/v1/ready",
    "/kiv-loot/v1/player-loot",
    "/kiv-loot/v1/player-loot-map",
    "/kiv-loot/v2/player-loot-map",
    "/kiv-loot/v1/player-loot/{id}",
    "/kiv-loot/v1/player-display-categories",
    "/kiv-loot/v1/new-player-check-done",
    "/kiv-loot/v1/recipes/configuration",
    "/kiv-loot/v1/currency-configuration",
    "/kiv-loot/v1/recipes/initial-item/{id}",
    "/kiv-loot/v1/loot-grants",
    "/kiv-loot/v1/player-loot/{id}/context-menu",
    "/kiv-loot/v1/loot-items",
    "/kiv-loot/v1/player-loot-notifications",
};
struct Craft {
    const char* recipe;
    const char* body;
};
constexpr Craft kCrafts[] = {
    {"CHEST_generic_OPEN", R"(["CHEST_generic","MATERIAL_key"])"},
    {"CHAMPION_RENTAL_disenchant", R"(["CHAMPION_RENTAL_12"])"},
    {"SKIN_RENTAL_reroll", R"(["SKIN_RENTAL_12004"])"},
    {"NO_SUCH_recipe", "[]"},
};

uint64_t SoakSteps() {
    const char* text = std::getenv("KIV_SOAK_STEPS");
    const uint64_t steps = text != nullptr ? std::strtoull(text, nullptr, 10) : 0;
    return steps != 0 ? steps : kDefaultSteps;
}

Host::HostOptions SoakHostOptions() {
    Host::HostOptions options;
    options.keeping = Host::RecordKeeping::Latest;
    options.keptLatest = 32;
    return options;
}

// What the checks compare at a checkpoint.
struct Standing {
    int64_t liveBlocks = 0;
    int64_t liveBytes = 0;
    Host::PoolFigures pool;
    size_t subscriptions = 0;
    size_t openWaits = 0;
    size_t outstandingResponses = 0;
    int64_t unansweredCalls = 0;
    int64_t callbacksNotRun = 0;
    uint64_t residentBytes = 0;
};

class LootSoakWorldTest : public LootWorldTest {
protected:
    LootSoakWorldTest() : LootWorldTest(SoakHostOptions()) {}

    void SetUp() override {
        LootWorldTest::SetUp();
        firstLoot_.CopyFrom(world_->Service().Fixture().FindMember("playerLoot"));
        for (const char* uri : kCollections) {
            firstCollections_.push_back(host_.Peers().Resource(uri));
        }
    }

    // xorshift32: the same order of steps in every run and on every system.
    uint32_t Draw(uint32_t below) {
        seed_ ^= seed_ << 13;
        seed_ ^= seed_ >> 17;
        seed_ ^= seed_ << 5;
        return seed_ % below;
    }
    template <typename T, size_t N>
    const T& DrawOf(const T (&items)[N]) {
        return items[Draw(N)];
    }

    std::string WithLootId(std::string url) {
        const size_t at = url.find("{id}");
        if (at != std::string::npos) {
            url.replace(at, 4, DrawOf(kLootIds));
        }
        return url;
    }

    void Answered(const Host::FrontEndResponse& response, const std::string& what) {
        if (!response.routed) {
            ADD_FAILURE() << what << " was not routed: " << response.error;
        }
    }
    // The answer, counted among the successes when it is one.
    bool Do(Method method, const std::string& url, const std::string& body = {}) {
        const Host::FrontEndResponse response = Call(method, url, body);
        Answered(response, url);
        const bool succeeded = !response.failed;
        succeeded_ += succeeded ? 1 : 0;
        return succeeded;
    }

    // The first id of a list the plugin serves, or empty.
    std::string FirstId(const std::string& url, const char* member) {
        const Host::FrontEndResponse listed = Call(Method::Get, url);
        Answered(listed, url);
        const BindingProperty& first = listed.body.GetElement(0);
        return first.IsEmpty() ? std::string() : first.FindMember(member).ToString();
    }

    void ChangeCollection() {
        const char* uri = DrawOf(kCollections);
        BindingProperty items = host_.Peers().Resource(uri);
        BindingProperty& ownership = items[Draw(static_cast<uint32_t>(items.Size()))]["ownership"];
        ownership["owned"].SetBool(ownership.FindMember("owned").GetBool() == 0 ? 1 : 0);
        host_.Peers().SetResource(uri, items);
    }

    void ChangeGameFlow() {
        static constexpr const char* kPhases[] = {"None", "ChampSelect", "InProgress", "EndOfGame"};
        BindingProperty session;
        session["phase"].SetString(DrawOf(kPhases));
        host_.Peers().SetResource(kGameFlow, session);
    }

    // Grants pile up between dismissals (and during a game, when they are held back): the most
    // held at once sets the size the plugin's lists keep, so a long run would meet a new most now
    // and then. Held to kMostHeldGrants, the lists' sizes are reached in the warm-up.
    void PushGrant() {
        if (heldGrants_ >= kMostHeldGrants) {
            DismissGrant();
            return;
        }
        ++heldGrants_;
        BindingProperty message;
        message["accountId"].SetUnsigned(2001);
        message["msgId"].SetString(Draw(4) == 0 ? "" : "m-" + std::to_string(++grants_));
        message["type"].SetString("championMasteryLootGrant");
        message["params"].AppendElement().SetString(R"({"gameId":)" + std::to_string(grants_) +
                                                    R"(,"lootName":"CHEST_generic"})");
        host_.Peers().PushBackendMessage(kDialogMessage, message);
    }

    void DismissGrant() {
        const std::string id = FirstId("/kiv-loot/v1/loot-grants", "id");
        Do(Method::Delete, "/kiv-loot/v1/loot-grants/" + (id.empty() ? "9" : id));
        if (!id.empty()) {
            --heldGrants_;
        }
    }

    void Dismiss() {
        switch (Draw(4)) {
            case 0:
                DismissGrant();
                break;
            case 1: {
                const std::string id = FirstId("/kiv-loot/v1/player-loot-notifications", "id");
                Do(Method::Post, "/kiv-loot/v1/player-loot-notifications/" +
                                     (id.empty() ? "CHEST_day_one" : id) + "/acknowledge");
                break;
            }
            case 2:
                Do(Method::Delete, WithLootId("/kiv-loot/v1/player-loot/{id}/new-notification"));
                break;
            default:
                Do(Method::Post, Draw(2) == 0 ? "/kiv-loot/v1/new-player-check-done/true"
                                              : "/kiv-loot/v1/new-player-check-done/false");
                break;
        }
    }

    void Step() {
        const uint32_t kind = Draw(100);
        if (kind < 35) {
            Do(Method::Get, WithLootId(DrawOf(kReads)));
        } else if (kind < 45) {
            const Craft& craft = DrawOf(kCrafts);
            const std::string repeat = Draw(3) == 0 ? "?repeat=" + std::to_string(Draw(3)) : "";
            transactions_ +=
                Do(Method::Post,
                   std::string("/kiv-loot/v1/recipes/") + craft.recipe + "/craft" + repeat,
                   craft.body)
                    ? 1
                    : 0;
        } else if (kind < 50) {
            transactions_ +=
                Do(Method::Post, WithLootId("/kiv-loot/v1/player-loot/{id}/redeem")) ? 1 : 0;
        } else if (kind < 55) {
            // The service's stock of what the crafts use, restored now and then, as a grant would.
            if (Draw(2) == 0) {
                world_->Service().SetPlayerLootCount("CHEST_generic", "", 2);
                world_->Service().SetPlayerLootCount("MATERIAL_key", "", 3);
                world_->Service().SetPlayerLootCount("CHAMPION_RENTAL_12", "", 1);
            }
            Do(Method::Post, Draw(2) == 0 ? "/kiv-loot/v1/refresh" : "/kiv-loot/v1/refresh?force");
        } else if (kind < 60) {
            ChangeCollection();
        } else if (kind < 64) {
            ChangeGameFlow();
        } else if (kind < 70) {
            PushGrant();
        } else if (kind < 78) {
            Dismiss();
        } else if (kind < 88) {
            ASSERT_TRUE(host_.Advance(std::chrono::milliseconds(1 + Draw(3000))).HasValue());
        } else if (kind < 94) {
            Do(Method::Post, WithLootId(Draw(2) == 0 ? "/kiv-loot/v1/player-loot/{id}/context-menu"
                                                     : "/kiv-loot/v1/recipes/initial-item/{id}"));
        } else {
            Do(Method::Get, WithLootId("/kiv-loot/v1/player-loot/{id}"));
        }
        ASSERT_TRUE(host_.RunDue().HasValue());
    }

    // Back to the world's first state: the service's loot as at the start and read again, the
    // collections as they were, no game, no grant and every notification acknowledged.
    void Settle() {
        BindingProperty session;
        session["phase"].SetString("None");
        host_.Peers().SetResource(kGameFlow, session);
        for (size_t i = 0; i < std::size(kCollections); ++i) {
            host_.Peers().SetResource(kCollections[i], firstCollections_[i]);
        }
        world_->Service().Fixture()["playerLoot"].CopyFrom(firstLoot_);
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
        Do(Method::Post, "/kiv-loot/v1/refresh?force");
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
        for (std::string id; !(id = FirstId("/kiv-loot/v1/loot-grants", "id")).empty();) {
            Do(Method::Delete, "/kiv-loot/v1/loot-grants/" + id);
        }
        heldGrants_ = 0;
        const BindingProperty notifications =
            Call(Method::Get, "/kiv-loot/v1/player-loot-notifications").body;
        for (size_t i = 0; i < notifications.Size(); ++i) {
            Do(Method::Post, "/kiv-loot/v1/player-loot-notifications/" +
                                 notifications.GetElement(i).FindMember("id").ToString() +
                                 "/acknowledge");
        }
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    }

    Standing Stand() {
        Standing standing;
        const PluginMemoryStats stats = plugin_->MemoryStats();
        // Packed: copied out before the arithmetic.
        const uint64_t allocations = stats.allocations;
        const uint64_t frees = stats.frees;
        const uint64_t allocated = stats.bytesAllocated;
        const uint64_t freed = stats.bytesFreed;
        standing.liveBlocks = static_cast<int64_t>(allocations - frees);
        standing.liveBytes = static_cast<int64_t>(allocated - freed);
        standing.pool = Host::PluginPoolFigures();
        standing.subscriptions = host_.Subscriptions().size();
        standing.openWaits = plugin_->OpenWaits().size();
        standing.outstandingResponses = host_.OutstandingResponses().size();
        const Host::Transcript& transcript = host_.GetTranscript();
        standing.unansweredCalls =
            static_cast<int64_t>(transcript.Count(CrossingKind::FrontEndCall)) -
            static_cast<int64_t>(transcript.Count(CrossingKind::FrontEndResponse));
        standing.callbacksNotRun =
            static_cast<int64_t>(transcript.Count(CrossingKind::ScheduleCallback)) -
            static_cast<int64_t>(transcript.Count(CrossingKind::RunCallback));
        standing.residentBytes = Platform::ResidentBytes();
        return standing;
    }

    uint32_t seed_ = 0x9E3779B9u;
    uint64_t grants_ = 0;
    uint32_t heldGrants_ = 0;
    uint64_t succeeded_ = 0;
    uint64_t transactions_ = 0;  // crafts and redeems the service applied
    BindingProperty firstLoot_;
    std::vector<BindingProperty> firstCollections_;
};

TEST_F(LootSoakWorldTest, AMixedRunLeavesTheHeapThePoolAndTheTablesFlat) {
    const uint64_t steps = SoakSteps();
    const auto began = std::chrono::steady_clock::now();
    Start();
    ASSERT_TRUE(host_.Advance(std::chrono::seconds(5)).HasValue());
    const uint64_t startResident = Platform::ResidentBytes();

    Standing base;
    Standing last;
    int64_t lowestBlocks = INT64_MAX;
    int64_t highestBlocks = INT64_MIN;
    int64_t lowestBytes = INT64_MAX;
    int64_t highestBytes = INT64_MIN;
    uint64_t checkpoints = 0;
    for (uint64_t step = 1; step <= steps; ++step) {
        Step();
        if (HasFatalFailure() || (step % kCheckpointSteps != 0 && step != steps)) {
            if (HasFatalFailure()) {
                return;
            }
            continue;
        }
        Settle();
        if (HasFatalFailure()) {
            return;
        }
        last = Stand();
        ++checkpoints;
        EXPECT_EQ(last.openWaits, 0u) << "step " << step;
        EXPECT_EQ(last.outstandingResponses, 0u) << "step " << step;
        EXPECT_EQ(last.unansweredCalls, 0) << "step " << step;
        EXPECT_EQ(last.callbacksNotRun, 0) << "step " << step;
        EXPECT_GE(last.liveBlocks, 0) << "step " << step;
        if (checkpoints <= kWarmUpCheckpoints) {
            base = last;
            continue;
        }
        lowestBlocks = std::min(lowestBlocks, last.liveBlocks);
        highestBlocks = std::max(highestBlocks, last.liveBlocks);
        lowestBytes = std::min(lowestBytes, last.liveBytes);
        highestBytes = std::max(highestBytes, last.liveBytes);
        EXPECT_LE(std::abs(last.liveBlocks - base.liveBlocks), kLiveBlockBound)
            << "step " << step << ": " << base.liveBlocks << " live blocks after the warm-up";
        EXPECT_LE(std::abs(last.liveBytes - base.liveBytes), kLiveByteBound)
            << "step " << step << ": " << base.liveBytes << " live bytes after the warm-up";
        EXPECT_EQ(last.pool.pagesOut, base.pool.pagesOut) << "step " << step;
        EXPECT_LE(last.pool.regionsMapped, base.pool.regionsMapped) << "step " << step;
        EXPECT_EQ(last.subscriptions, base.subscriptions) << "step " << step;
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LE(last.residentBytes, base.residentBytes + kResidentGrowthBound) << "step " << step;
#endif
    }
    EXPECT_GT(checkpoints, kWarmUpCheckpoints) << "too short a run to compare";
    // A run that only met refusals would prove little.
    EXPECT_GT(transactions_, steps / 100);
    EXPECT_GT(succeeded_, steps / 2);
    EXPECT_TRUE(host_.Faults().empty()) << host_.Faults().front();
    const Host::Transcript& transcript = host_.GetTranscript();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf(
        "soak: %llu steps, %zu front-end calls (%llu succeeded, %llu crafts and redeems "
        "applied), %zu events delivered in %.1f s; live blocks %lld after the warm-up, %lld..%lld "
        "later; live bytes %lld, %lld..%lld; pool pages %u, regions %u; host resident %.1f MB at "
        "the start, %.1f MB at the end\n",
        static_cast<unsigned long long>(steps), transcript.Count(CrossingKind::FrontEndCall),
        static_cast<unsigned long long>(succeeded_), static_cast<unsigned long long>(transactions_),
        transcript.Count(CrossingKind::DeliverEvent), seconds,
        static_cast<long long>(base.liveBlocks), static_cast<long long>(lowestBlocks),
        static_cast<long long>(highestBlocks), static_cast<long long>(base.liveBytes),
        static_cast<long long>(lowestBytes), static_cast<long long>(highestBytes),
        last.pool.pagesOut, last.pool.regionsMapped,
        static_cast<double>(startResident) / (1024.0 * 1024.0),
        static_cast<double>(last.residentBytes) / (1024.0 * 1024.0));
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
