#include "bench/event_benchmarks.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "abi/host_boundary.h"
#include "bench/internal/quiet_host.h"
#include "bench/internal/timed_benchmark.h"
#include "binding/bridge/host_value_conversion.h"
#include "binding/value/binding_property.h"
#include "loot/loot_api_types.h"
#include "loot/loot_type_registration.h"
#include "plugin/app_module.h"
#include "plugin/resource_event_names.h"

namespace Ostrel::Bench {

using Client::Loot::Api::CollectionsWardSkin;
using Client::Loot::Api::PlayerLoot;

namespace {

// Used as the observed address, as the source of the event name looked up on the host, and as the
// payload's uri; the three have to agree for the event to arrive.
constexpr const char* kWardSkinUri = "/kiv-collections/v1/inventories/7/ward-skins/42";
constexpr const char* kPlayerLootUri = "/kiv-loot/v1/player-loot/CHAMPION_RENTAL_103";

class EventModule final : public AppModule {
public:
    void RegisterApi() override {
        Client::Loot::RegisterLootApiTypes(*GetApiRouter(), "KivLoot", {});
    }
    bool OnInitialize() override {
        // The callback captures this, so the module must stay alive while events can still be
        // delivered.
        ObserveResource<CollectionsWardSkin>(
            kWardSkinUri,
            [this](const ResourceUpdate<CollectionsWardSkin>& update) { seen = update.value.id; });
        return true;
    }

    // Id from the latest update. The inbound benchmark zeroes it and expects 42, the id that
    // WardSkinEvent puts in the payload.
    int64_t seen = 0;
};

PlayerLoot MakeEntry() {
    PlayerLoot entry;
    entry.lootName = "CHAMPION_RENTAL_103";
    entry.lootId = entry.lootName;
    entry.localizedName = "Champion 103";
    entry.localizedDescription = "A champion you can rent for a few games.";
    entry.displayCategories = "CHAMPION";
    entry.rarity = "DEFAULT";
    entry.type = "CHAMPION_RENTAL";
    entry.tilePath = "/kiv-game-data/assets/v1/champion-tiles/103/0.jpg";
    entry.disenchantLootName = "CURRENCY_champion";
    entry.count = 2;
    entry.value = 4800;
    entry.disenchantValue = 960;
    entry.isRental = true;
    return entry;
}

// The payload the host delivers: a resource event of one ward skin.
BindingProperty WardSkinEvent() {
    BindingProperty event;
    event["uri"].SetString(kWardSkinUri);
    event["eventType"].SetString("Update");
    // A reference into event, so filling data fills the event itself. The uri and eventType
    // members are added first, and event gains no further member while the reference is in use.
    BindingProperty& data = event["data"];
    data["id"].SetSigned(42);
    data["name"].SetString("Gilded Ward");
    data["wardImagePath"].SetString("/kiv-game-data/assets/v1/ward-skins/42.png");
    data["wardShadowImagePath"].SetString("/kiv-game-data/assets/v1/ward-skins/42-shadow.png");
    BindingProperty& ownership = data["ownership"];
    ownership["owned"].SetBool(true);
    ownership["freeToPlayReward"].SetBool(false);
    ownership["rental"]["rented"].SetBool(false);
    return event;
}

}  // namespace

// Made by a preparation, released after the run.
struct EventFixture {
    // Declared before the module, so that even without Release the module is destroyed while its
    // host still exists.
    std::optional<QuietHost> host;
    std::optional<EventModule> module;
    PlayerLoot entry = MakeEntry();
    // The payload is owned here and freed by Release; the event name and context are borrowed from
    // the subscription.
    HostEvent delivered{};
    const QuietHost::Subscription* subscription = nullptr;

    void Prepare() {
        host.emplace();
        module.emplace();
        PluginRegistration record{};
        record.majorVersion = 18;
        module->Register(&record, "kiv-loot");
        (void)module->Initialize(host->Services());
        subscription = host->Find(MakeJsonApiEventName(kWardSkinUri));
        HostValueResult error{};
        (void)ToHostValue(error, delivered.payload, WardSkinEvent(), nullptr);
        FreeHostValueResult(error);
        if (subscription != nullptr) {
            delivered.eventName = subscription->name.c_str();
            delivered.context = subscription->context;
        }
        // Published once first, so that a run counts what each later publication costs: the
        // first also lays out the shapes its types keep for the plugin's life.
        module->SendJsonApiEvent(kPlayerLootUri, entry);
    }
    void Release() {
        FreeHostValue(delivered.payload);
        delivered = HostEvent{};
        subscription = nullptr;
        if (module) {
            module->Shutdown();
        }
        module.reset();
        host.reset();
    }
};

EventBenchmarks::EventBenchmarks() : fixture_(std::make_unique<EventFixture>()) {
    EventFixture* f = fixture_.get();
    const BenchmarkFixture fixture{[f] { f->Prepare(); }, [f] { f->Release(); }};
    RegisterTimed(
        "Event/publish-player-loot", fixture,
        [f](benchmark::State& state) {
            // The counter is compared before and after the loop, because it may already have risen
            // during preparation.
            const uint64_t before = f->host->published;
            for (auto _ : state) {
                f->module->SendJsonApiEvent(kPlayerLootUri, f->entry);
            }
            if (f->host->published == before) {
                state.SkipWithError("nothing was published");
            }
        },
        benchmark::kMicrosecond);
    RegisterTimed(
        "Event/peer-resource-into-plugin", fixture,
        [f](benchmark::State& state) {
            if (f->subscription == nullptr) {
                state.SkipWithError("the observer's event name was not subscribed");
                return;
            }
            // Clears what an earlier run on the same fixture may have left, so that 42 at the end
            // proves a delivery in this run.
            f->module->seen = 0;
            for (auto _ : state) {
                // The same prepared event is delivered on each pass, so building its payload is
                // not part of the time.
                f->subscription->callback(&f->delivered);
            }
            if (f->module->seen != 42) {
                state.SkipWithError("the observer did not receive the ward skin");
            }
        },
        benchmark::kMicrosecond);
}

// Needs the complete EventFixture, which the header only declares.
EventBenchmarks::~EventBenchmarks() = default;

}  // namespace Ostrel::Bench
