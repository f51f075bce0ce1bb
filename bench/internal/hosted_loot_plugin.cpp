/*
 * Runs the loot plugin against a quiet host and generates its inventory. The constructor registers
 * the plugin, keeps the API description that registration leaves in the record, and then
 * initializes it; Descriptor searches that description by function name. MakeDefinitionsReply and
 * GeneratedLootId share one naming scheme, so a caller can name an item by its index.
 */
#include "bench/internal/hosted_loot_plugin.h"

#include <utility>

namespace Ostrel::Bench {
namespace {

constexpr const char* kTypes[] = {"CHAMPION_RENTAL", "SKIN_RENTAL", "WARDSKIN_RENTAL",
                                  "SUMMONERICON",    "EMOTE",       "MATERIAL"};
constexpr int kTypeCount = sizeof kTypes / sizeof kTypes[0];

}  // namespace

HostedLootPlugin::HostedLootPlugin() {
    PluginRegistration record{};
    record.majorVersion = 18;
    plugin_.Register(&record, "kiv-loot");
    description_ = record.apiDescription;
    (void)plugin_.Initialize(host_.Services());
}

// The body runs before members are destroyed, so the plugin shuts down while its host still
// exists.
HostedLootPlugin::~HostedLootPlugin() { plugin_.Shutdown(); }

// A linear search, meant for use outside timed loops. The result points into the plugin's
// description and must not outlive this object.
const HostFunctionDescriptor* HostedLootPlugin::Descriptor(const std::string& name) const {
    if (description_ == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < description_->functionCount; ++i) {
        if (name == description_->functions[i].entry.name) {
            return &description_->functions[i];
        }
    }
    return nullptr;
}

Client::Loot::VARN::PlayerLootDefinitionsDTO MakeDefinitionsReply(int entries, bool changed) {
    Client::Loot::VARN::PlayerLootDefinitionsDTO reply;
    reply.lootItemList.lastUpdate = 1700000000000;
    reply.recipeList.lastUpdate = 1700000000000;
    reply.queryResult.lastUpdate = 1700000000000;
    reply.queryResult.queryToLootNames.MakeStructure();
    for (int i = 0; i < entries; ++i) {
        const char* type = kTypes[i % kTypeCount];
        Client::Loot::VARN::LootItemClientDTO item;
        item.lootName = GeneratedLootId(i);
        item.asset = "asset_" + std::to_string(i);
        item.type = type;
        item.rarity = "DEFAULT";
        item.value = 450 + i % 1000;
        item.storeItemId = i;
        item.tags = "loot,generated";
        item.displayCategories = std::string("CATEGORY_") + type;
        Client::Loot::VARN::PlayerLootDTO held;
        held.lootName = item.lootName;
        // With changed set, each hundredth item, starting at index 0, has a count of 2 instead of
        // 1: ten items out of 1,000.
        held.count = 1 + (changed && i % 100 == 0 ? 1 : 0);
        // The item is moved last, after its name has been copied into the held entry.
        reply.lootItemList.lootItems.push_back(std::move(item));
        reply.playerLoot.push_back(std::move(held));
    }
    return reply;
}

// The type cycles with the index and the number keeps ids unique: 7 gives "SKIN_RENTAL_100007".
// The index must not be negative.
std::string GeneratedLootId(int index) {
    return std::string(kTypes[index % kTypeCount]) + "_" + std::to_string(100000 + index);
}

}  // namespace Ostrel::Bench
