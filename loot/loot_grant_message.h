#pragma once

// The parameters of a "championMasteryLootGrant" message: a JSON object with "championId",
// "gameId", "lootName", "messageKey" and "playerGrade". A backend message carries them as an
// object, or as a one-element list holding the object's JSON text; the login data packet always
// as that text.

#include <string>

#include "binding/value/binding_property.h"

namespace Ostrel::Client::Loot {

inline constexpr char kLootGrantMessageType[] = "championMasteryLootGrant";

enum class LootGrantParameters : uint8_t {
    Object,         // object holds the parameters
    MalformedJson,  // the text did not parse; error holds the reader's message
    Ignored,        // neither an object nor a list starting with a text
};

// Reads the parameters of a backend message into object.
LootGrantParameters ReadLootGrantParameters(const BindingProperty& params, BindingProperty& object,
                                            std::string& error);

// The parameter value of a login-packet message: its first text parsed as JSON, or the failed
// read's value (a structure holding "error") when it does not parse or the list is empty, so a
// bad message goes the way of any other malformed grant.
BindingProperty ReadLoginMessageParameters(const std::vector<std::string>& params);

// "gameId" and at least one of "lootName" and "messageKey".
bool HasLootGrantFields(const BindingProperty& object);

// The login-packet messages whose key says no grant is shown ("UNOWNED_CHAMPION",
// "GAME_LEAVER"): they are acknowledged at once.
bool IsDismissedAtLogin(const BindingProperty& object);

}  // namespace Ostrel::Client::Loot
