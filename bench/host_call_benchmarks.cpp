#include "bench/host_call_benchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "abi/host_boundary.h"
#include "api/call_result.h"
#include "bench/internal/hosted_loot_plugin.h"
#include "bench/internal/timed_benchmark.h"
#include "loot/loot_api_types.h"

namespace Ostrel::Bench {

using Client::Loot::Api::PlayerLoot;
using Client::Loot::Api::PlayerLootUpdate;

namespace {

constexpr int kEntries = 1000;
// A craft on a larger inventory, for how its cost grows; unoptimised builds (the test legs run
// every benchmark once) use a fiftieth of it.
#ifdef NDEBUG
constexpr int kLargeEntries = 10000;
#else
constexpr int kLargeEntries = 200;
#endif
constexpr uint32_t kGet = 2;
constexpr uint32_t kPost = 6;
constexpr const char* kRecipe = "CHAMPION_RENTAL_disenchant";

}  // namespace

// The loot plugin after loading, holding `entries` items, whose loot service answers every craft
// at once by taking one of the first item and giving one of the second.
struct HostCallFixture {
    explicit HostCallFixture(int count) : entries(count) {}

    int entries;
    // Empty outside a run. The strings below do not depend on it and are built once with the
    // fixture.
    std::optional<HostedLootPlugin> hosted;
    // Index 103 gives "SKIN_RENTAL_100103" and 104 gives "WARDSKIN_RENTAL_100104"; both indexes
    // are below kEntries, so the inventory holds them. The URLs and the body are built from this
    // member, so it must be declared before them.
    std::string used = GeneratedLootId(103);
    std::string made = GeneratedLootId(104);
    std::string getUrl = "/kiv-loot/v1/player-loot/" + used;
    // The recipe and the repeat of 1 match the arguments of the direct craft, so both benchmarks
    // do the same work.
    std::string craftUrl = std::string("/kiv-loot/v1/recipes/") + kRecipe + "/craft?repeat=1";
    std::string craftBody = "[\"" + used + "\"]";

    void Prepare() {
        hosted.emplace();
        Client::Loot::LootPlugin& plugin = hosted->Plugin();
        plugin.ApplyPlayerLootDefinitions(MakeDefinitionsReply(entries, false));
        plugin.lootEnabled = true;
        // Enough for every craft of a run.
        plugin.playerLoot[used].count = 1 << 30;
        hosted->Host().SetServiceReply(
            "{\"status\":\"OK\",\"details\":\"\",\"added\":[{\"lootName\":\"" + made +
            "\",\"refId\":\"\",\"count\":1,\"expiryTime\":-1}],\"removed\":[{\"lootName\":\"" +
            used + "\",\"refId\":\"\",\"count\":1,\"expiryTime\":-1}],\"redeemed\":[]}");
    }
    void Release() { hosted.reset(); }
};

namespace {

using State = benchmark::State;

// The host's side: one request record, handed to the callback again and again; every response
// is released through its own cleanup, as the host does. The first call, untimed, also runs
// whatever the plugin's start left waiting.
void CallThroughDescriptor(State& state, const HostFunctionDescriptor* descriptor,
                           const HostRequest& request) {
    // Checked before the first use; MakeRequest accepts a null descriptor too, so callers can
    // build the request without testing it.
    if (descriptor == nullptr) {
        state.SkipWithError("the loot plugin exports no such function");
        return;
    }
    HostResponse first{};
    descriptor->callback(&first, &request);
    // Copied out before the cleanup runs, since the response must not be read once it has been
    // released.
    const bool failed = first.result.failed != 0;
    const HostResponseCleanup cleanup = first.cleanup;  // packed: copied, never bound
    cleanup(&first);
    if (failed) {
        state.SkipWithError("the call failed");
        return;
    }
    for (auto _ : state) {
        // A zeroed response for each pass, so nothing carries over from the one just released. The
        // failure flag is tested in the untimed call only.
        HostResponse response{};
        descriptor->callback(&response, &request);
        benchmark::DoNotOptimize(response.result.value.kind);
        const HostResponseCleanup release = response.cleanup;
        release(&response);
    }
}

// Fills the fields both routes share and leaves the body empty. The request borrows the URL's
// characters, so the string must outlive it; the callers pass fixture members, not temporaries.
HostRequest MakeRequest(uint32_t method, const std::string& url,
                        const HostFunctionDescriptor* descriptor) {
    HostRequest request{};
    request.method = method;
    request.url = url.c_str();
    request.context = descriptor != nullptr ? descriptor->entry.context : nullptr;
    request.clientHandle = 1;
    return request;
}

std::string LargeCraft() { return "post-craft-" + std::to_string(kLargeEntries); }

// A craft through the exported descriptor, and the same handler called directly.
void RegisterCrafts(HostCallFixture* f, const std::string& column) {
    const BenchmarkFixture fixture{[f] { f->Prepare(); }, [f] { f->Release(); }};
    const auto micro = benchmark::kMicrosecond;
    RegisterTimed(
        "HostCall/" + column, fixture,
        [f](State& s) {
            const HostFunctionDescriptor* craft =
                f->hosted->Descriptor("PostKivLootV1RecipesByRecipeNameCraft");
            HostRequest request = MakeRequest(kPost, f->craftUrl, craft);
            request.contentType = "application/json";
            request.body = reinterpret_cast<const uint8_t*>(f->craftBody.data());
            request.bodyLength = static_cast<uint32_t>(f->craftBody.size());
            CallThroughDescriptor(s, craft, request);
        },
        micro);
    RegisterTimed(
        "DirectCall/" + column, fixture,
        [f](State& s) {
            Client::Loot::LootPlugin& plugin = f->hosted->Plugin();
            if (!plugin.CraftPlayerLoot(kRecipe, {f->used}, 1).ok) {
                s.SkipWithError("the craft failed");
                return;
            }
            for (auto _ : s) {
                TypedCallResult<PlayerLootUpdate> result =
                    plugin.CraftPlayerLoot(kRecipe, {f->used}, 1);
                benchmark::DoNotOptimize(result.value.added.data());
            }
        },
        micro);
}

}  // namespace

HostCallBenchmarks::HostCallBenchmarks()
    : fixture_(std::make_unique<HostCallFixture>(kEntries)),
      largeFixture_(std::make_unique<HostCallFixture>(kLargeEntries)) {
    HostCallFixture* f = fixture_.get();
    const BenchmarkFixture fixture{[f] { f->Prepare(); }, [f] { f->Release(); }};
    const auto micro = benchmark::kMicrosecond;
    RegisterTimed(
        "HostCall/get-player-loot", fixture,
        [f](State& s) {
            const HostFunctionDescriptor* get =
                f->hosted->Descriptor("GetKivLootV1PlayerLootByLootId");
            CallThroughDescriptor(s, get, MakeRequest(kGet, f->getUrl, get));
        },
        micro);
    RegisterTimed(
        "DirectCall/get-player-loot", fixture,
        [f](State& s) {
            for (auto _ : s) {
                TypedCallResult<PlayerLoot> result = f->hosted->Plugin().GetPlayerLootById(f->used);
                benchmark::DoNotOptimize(result.value.count);
            }
        },
        micro);
    RegisterCrafts(f, "post-craft");
    RegisterCrafts(largeFixture_.get(), LargeCraft());
}

HostCallBenchmarks::~HostCallBenchmarks() = default;

RatioTable HostCallBenchmarks::Table() {
    return {
        "One host call through the exported descriptor against the same handler called "
        "directly (the dispatcher's overhead):",
        {{"through the descriptor / direct", "HostCall", "DirectCall", 0, false}},
        {"get-player-loot", "post-craft", LargeCraft()}};
}

}  // namespace Ostrel::Bench
