/*
 * Turns the parameters of a grant message, in either form they arrive in, into one JSON value, and
 * answers questions about its members. The readers do not check for grant members;
 * HasLootGrantFields does that on the value they produce.
 */
#include "loot/loot_grant_message.h"

#include "binding/codecs/json_reader.h"
#include "binding/value/binding_result.h"

namespace Ostrel::Client::Loot {

LootGrantParameters ReadLootGrantParameters(const BindingProperty& params, BindingProperty& object,
                                            std::string& error) {
    if (params.IsStructure()) {
        object = params;
        return LootGrantParameters::Object;
    }
    // Only the first element counts; further ones are ignored.
    if (!params.IsCollection() || !params.GetElement(0).IsString()) {
        return LootGrantParameters::Ignored;
    }
    BindingResult parsed = ParseJson(params.GetElement(0).GetString());
    if (!parsed.IsOk()) {
        // object is left as the caller passed it, so it means something only when Object is
        // returned.
        error = parsed.GetErrorMessage();
        return LootGrantParameters::MalformedJson;
    }
    object = std::move(parsed.value);
    return LootGrantParameters::Object;
}

BindingProperty ReadLoginMessageParameters(const std::vector<std::string>& params) {
    if (params.empty()) {
        // The error result's value stands in for the parameters, so callers need no separate
        // failure path.
        return BindingResult::Error("The message has no parameters.").value;
    }
    return ParseJson(params.front()).value;
}

bool HasLootGrantFields(const BindingProperty& object) {
    return object.HasMember("gameId") &&
           (object.HasMember("lootName") || object.HasMember("messageKey"));
}

bool IsDismissedAtLogin(const BindingProperty& object) {
    // Without a key, as in a grant with only gameId and lootName, nothing is dismissed.
    if (!object.HasMember("messageKey")) {
        return false;
    }
    const std::string& key = object.FindMember("messageKey").GetString();
    return key == "UNOWNED_CHAMPION" || key == "GAME_LEAVER";
}

}  // namespace Ostrel::Client::Loot
