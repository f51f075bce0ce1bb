/*
 * Walks the claims from "items" to the logo array and gathers the ids of the elements that parse.
 * Each step down goes through the Find helpers, which turn an absent or wrongly typed member into
 * null, so AsObject, AsString and AsArray are reached only after the kind has been tested. A
 * broken outer level ends the walk with its own status, while a broken element is merely skipped
 * and the result is still Loaded.
 */
#include "loot/tournament_logo_claims.h"

#include <string>

#include "loot/internal/leading_number.h"

namespace Ostrel::Client::Loot {
namespace {

constexpr const char kTournamentLogoType[] = "TOURNAMENT_LOGO";

// The member's value when it is present and of that kind; absent, null and other kinds alike
// give null.
const Platform::JsonElement* FindOfKind(const Platform::JsonObject& object, const char* name,
                                        Platform::JsonKind kind) {
    const Platform::JsonElement* member = object.Find(name);
    return member != nullptr && member->Kind() == kind ? member : nullptr;
}

// The result points to the object the element returns and owns nothing, so it must not outlive the
// claims.
const Platform::JsonObject* FindObject(const Platform::JsonObject& object, const char* name) {
    const Platform::JsonElement* member = FindOfKind(object, name, Platform::JsonKind::kObject);
    return member != nullptr ? &member->AsObject() : nullptr;
}

const std::string* FindString(const Platform::JsonObject& object, const char* name) {
    const Platform::JsonElement* member = FindOfKind(object, name, Platform::JsonKind::kString);
    return member != nullptr ? &member->AsString() : nullptr;
}

}  // namespace

std::optional<int32_t> ParseTournamentLogo(const Platform::JsonElement& element) {
    if (element.Kind() != Platform::JsonKind::kObject) {
        return std::nullopt;
    }
    const Platform::JsonObject& logo = element.AsObject();
    const std::string* type = FindString(logo, "inventoryType");
    if (type == nullptr || *type != kTournamentLogoType) {
        return std::nullopt;
    }
    const Platform::JsonObject* payload = FindObject(logo, "payload");
    // A null from one level is passed on to the next, so a break anywhere in the payload chain
    // ends at the single test of name.
    const Platform::JsonObject* rewardSpec =
        payload != nullptr ? FindObject(*payload, "rewardSpec") : nullptr;
    const std::string* name = rewardSpec != nullptr ? FindString(*rewardSpec, "name") : nullptr;
    if (name == nullptr) {
        return std::nullopt;
    }
    return ReadDigitsInt32(*name);  // empty, non-digit and past-32-bit names are skipped
}

TournamentLogoClaims CollectTournamentLogos(const Platform::JsonObject& claims,
                                            std::unordered_set<int32_t>& logos) {
    // Cleared before the first test, so ids from an earlier load do not survive an early return.
    logos.clear();
    const Platform::JsonObject* items = FindObject(claims, "items");
    if (items == nullptr) {
        return TournamentLogoClaims::MissingItems;
    }
    const Platform::JsonElement* group =
        FindOfKind(*items, kTournamentLogoType, Platform::JsonKind::kArray);
    if (group == nullptr) {
        return TournamentLogoClaims::MissingGroup;
    }
    for (const Platform::JsonElement& element : group->AsArray()) {
        if (std::optional<int32_t> id = ParseTournamentLogo(element)) {
            // Two elements with the name "12" leave one entry, as logos is a set.
            logos.insert(*id);
        }
    }
    return TournamentLogoClaims::Loaded;
}

}  // namespace Ostrel::Client::Loot
