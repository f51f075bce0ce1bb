#include "bench/host_call_benchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "abi/host_boundary.h"
#include "api/api_router.h"
#include "api/call_result.h"
#include "api/route_registration.h"
#include "bench/internal/hosted_loot_plugin.h"
#include "bench/internal/timed_benchmark.h"
#include "binding/codecs/json_reader.h"
#include "binding/converters/composite_converters.h"
#include "loot/loot_api_types.h"
#include "loot/loot_service_types.h"
#include "loot/loot_transaction.h"
#include "loot/loot_type_registration.h"

namespace Ostrel::Bench {

using Client::Loot::Api::ItemOwnershipStatus;
using Client::Loot::Api::PlayerLoot;
using Client::Loot::Api::PlayerLootUpdate;
using Client::Loot::Api::RedeemableStatus;
using Client::Loot::VARN::PlayerLootDTO;
using Client::Loot::VARN::PlayerLootResultDTO;

namespace {

constexpr int kEntries = 1000;
constexpr uint32_t kGet = 2;
constexpr uint32_t kPost = 6;
constexpr const char* kCraftUrl = "/kiv-loot/v1/recipes/CHAMPION_RENTAL_disenchant/craft?repeat=1";
constexpr const char* kCraftBody = "[\"CHAMPION_RENTAL_103\"]";

std::string LootName(int index) { return "CHAMPION_RENTAL_" + std::to_string(100 + index); }

PlayerLoot MakeEntry(int index) {
    PlayerLoot entry;
    entry.lootName = LootName(index);
    entry.lootId = entry.lootName;
    entry.localizedName = "Champion " + std::to_string(index);
    entry.localizedDescription = "A champion you can rent for a few games.";
    entry.displayCategories = "CHAMPION";
    entry.rarity = "DEFAULT";
    entry.type = "CHAMPION_RENTAL";
    entry.tilePath = "/kiv-game-data/assets/v1/champion-tiles/" + std::to_string(index) + "/0.jpg";
    entry.splashPath = "/kiv-game-data/assets/v1/champion-splashes/" + std::to_string(index);
    entry.disenchantLootName = "CURRENCY_champion";
    entry.upgradeEssenceName = "CURRENCY_champion";
    entry.itemStatus = ItemOwnershipStatus::OWNED;
    entry.redeemableStatus = RedeemableStatus::ALREADY_OWNED;
    entry.count = 1000000;
    entry.storeItemId = index;
    entry.value = 4800;
    entry.disenchantValue = 960;
    entry.upgradeEssenceValue = 2880;
    entry.isRental = true;
    return entry;
}

}  // namespace

// The loot state the handlers serve, the router that calls them and its export.
struct HostCallFixture {
    ApiRouter router;
    ApiDescription description{};
    std::unordered_map<std::string, PlayerLoot> playerLoot;
    std::string craftReply;  // the loot service's reply, given at once
    std::optional<HostedLootPlugin> hosted;

    // The road of a craft: the transaction as the service's JSON text, the service's reply read
    // into its record, the count changes applied and answered as deltas of the changed entries.
    TypedCallResult<PlayerLootUpdate> CraftPlayerLoot(
        const std::string& recipeName, const std::vector<std::string>& playerLootList,
        std::optional<int32_t> repeat) {
        TypedCallResult<PlayerLootUpdate> answer;
        auto text = Client::Loot::TransactionText(
            Client::Loot::MakeCraftTransaction(recipeName, playerLootList, repeat), &router);
        BindingResult reply = ParseJson(craftReply);
        PlayerLootResultDTO result;
        if (text.IsFailure() || !reply.IsOk() ||
            !AssignFromValue(&router, result, reply.value, "result").IsOk() ||
            result.status != "OK") {
            answer.ok = false;
            answer.error = "Internal server error";
            answer.status = 500;
            return answer;
        }
        Client::Loot::MakePlayerLootDeltas(result.added, answer.value.added);
        Client::Loot::MakePlayerLootDeltas(result.removed, answer.value.removed);
        for (auto* deltas : {&answer.value.added, &answer.value.removed}) {
            const int32_t sign = deltas == &answer.value.added ? 1 : -1;
            for (Client::Loot::Api::PlayerLootDelta& delta : *deltas) {
                PlayerLoot& entry = playerLoot[delta.playerLoot.lootId];
                entry.count += sign * delta.deltaCount;
                delta.playerLoot = entry;
            }
        }
        return answer;
    }

    // The loot plugin after loading, holding kEntries items.
    void StartLootPlugin() {
        hosted.emplace();
        hosted->Plugin().ApplyPlayerLootDefinitions(MakeDefinitionsReply(kEntries, false));
    }

    const HostFunctionDescriptor* Descriptor(const char* name) const {
        for (uint32_t i = 0; i < description.functionCount; ++i) {
            if (std::string(description.functions[i].entry.name) == name) {
                return &description.functions[i];
            }
        }
        return nullptr;
    }
};

namespace {

using State = benchmark::State;

// The host's side: one request record, handed to the callback again and again; every response
// is released through its own cleanup, as the host does.
void CallThroughDescriptor(State& state, const HostFunctionDescriptor* descriptor,
                           const HostRequest& request) {
    HostResponse first{};
    descriptor->callback(&first, &request);
    const bool failed = first.result.failed != 0;
    const HostResponseCleanup cleanup = first.cleanup;  // packed: copied, never bound
    cleanup(&first);
    if (failed) {
        state.SkipWithError("the call failed");
        return;
    }
    for (auto _ : state) {
        HostResponse response{};
        descriptor->callback(&response, &request);
        benchmark::DoNotOptimize(response.result.value.kind);
        const HostResponseCleanup release = response.cleanup;
        release(&response);
    }
}

HostRequest MakeRequest(uint32_t method, const char* url,
                        const HostFunctionDescriptor* descriptor) {
    HostRequest request{};
    request.method = method;
    request.url = url;
    request.context = descriptor != nullptr ? descriptor->entry.context : nullptr;
    request.clientHandle = 1;
    return request;
}

}  // namespace

HostCallBenchmarks::HostCallBenchmarks() : fixture_(std::make_unique<HostCallFixture>()) {
    HostCallFixture* f = fixture_.get();
    for (int i = 0; i < kEntries; ++i) {
        PlayerLoot entry = MakeEntry(i);
        f->playerLoot.emplace(entry.lootId, std::move(entry));
    }
    f->craftReply =
        "{\"status\":\"OK\",\"details\":\"\",\"added\":[{\"lootName\":\"CURRENCY_champion\","
        "\"refId\":\"\",\"count\":1,\"expiryTime\":-1}],\"removed\":[{\"lootName\":"
        "\"CHAMPION_RENTAL_103\",\"refId\":\"\",\"count\":1,\"expiryTime\":-1}],\"redeemed\":[]}";
    f->playerLoot["CURRENCY_champion"] = MakeEntry(kEntries);
    f->playerLoot["CURRENCY_champion"].lootName = "CURRENCY_champion";
    f->playerLoot["CURRENCY_champion"].lootId = "CURRENCY_champion";

    Client::Loot::ServerClassNameMap serverClassNames;
    Client::Loot::RegisterLootApiTypes(f->router, "KivLoot", {});
    Client::Loot::RegisterLootServiceTypes(f->router, serverClassNames);
    Api api{&f->router, nullptr};
    api.AddRoute<HttpMethod::Post>(
           "/kiv-loot/v1/recipes/{recipeName}/craft",
           [f](const std::string& recipeName, const std::vector<std::string>& playerLootList,
               std::optional<int32_t> repeat) {
               return f->CraftPlayerLoot(recipeName, playerLootList, repeat);
           })
        .PathArgument("recipeName", "")
        .BodyArgument("playerLootList", "")
        .QueryArgument("repeat", "");
    f->router.ExportApi(f->description);

    const auto micro = benchmark::kMicrosecond;
    // The GET is the loot plugin's own route and handler, on an inventory of kEntries items.
    const BenchmarkFixture hostedPlugin{[f] { f->StartLootPlugin(); }, [f] { f->hosted.reset(); }};
    RegisterTimed(
        "HostCall/get-player-loot", hostedPlugin,
        [f](State& s) {
            const HostFunctionDescriptor* get =
                f->hosted->Descriptor("GetKivLootV1PlayerLootByLootId");
            if (get == nullptr) {
                s.SkipWithError("the loot plugin exports no GET of one player-loot entry");
                return;
            }
            const std::string url = "/kiv-loot/v1/player-loot/" + GeneratedLootId(103);
            CallThroughDescriptor(s, get, MakeRequest(kGet, url.c_str(), get));
        },
        micro);
    RegisterTimed(
        "DirectCall/get-player-loot", hostedPlugin,
        [f](State& s) {
            const std::string lootId = GeneratedLootId(103);
            for (auto _ : s) {
                TypedCallResult<PlayerLoot> result = f->hosted->Plugin().GetPlayerLootById(lootId);
                benchmark::DoNotOptimize(result.value.count);
            }
        },
        micro);
    RegisterTimed(
        "HostCall/post-craft", {},
        [f](State& s) {
            const HostFunctionDescriptor* craft =
                f->Descriptor("PostKivLootV1RecipesByRecipeNameCraft");
            HostRequest request = MakeRequest(kPost, kCraftUrl, craft);
            request.contentType = "application/json";
            request.body = reinterpret_cast<const uint8_t*>(kCraftBody);
            request.bodyLength = static_cast<uint32_t>(std::char_traits<char>::length(kCraftBody));
            CallThroughDescriptor(s, craft, request);
        },
        micro);
    RegisterTimed(
        "DirectCall/post-craft", {},
        [f](State& s) {
            const std::string recipeName = "CHAMPION_RENTAL_disenchant";
            const std::vector<std::string> playerLootList = {"CHAMPION_RENTAL_103"};
            for (auto _ : s) {
                TypedCallResult<PlayerLootUpdate> result =
                    f->CraftPlayerLoot(recipeName, playerLootList, 1);
                benchmark::DoNotOptimize(result.value.added.data());
            }
        },
        micro);
}

HostCallBenchmarks::~HostCallBenchmarks() = default;

RatioTable HostCallBenchmarks::Table() {
    return {
        "One host call through the exported descriptor against the same handler called "
        "directly (the dispatcher's overhead):",
        {{"through the descriptor / direct", "HostCall", "DirectCall", 0, false}},
        {"get-player-loot", "post-craft"}};
}

}  // namespace Ostrel::Bench
