/*
 * Applies the loot service's write methods to the fixture document held in memory.
 * AnswerLootTransaction picks the outcome the fixture lists for a recipe, an item or the new
 * player's chest, and Apply checks it against the held loot, books it and builds the reply. The
 * fixture is the only state: a call's effect on "playerLoot" is what the next call's check reads.
 * Refusals are ordinary reply values with their own status, so a caller must read "status" to tell
 * them from success.
 */
#include "host/loot_transactions.h"

#include "binding/codecs/json_reader.h"
#include "binding/value/binding_result.h"

namespace Ostrel::Host {
namespace {

// JSON reads a number without "-" as unsigned.
int64_t IntegerOf(const BindingProperty& value, int64_t fallback) {
    switch (value.GetType()) {
        case BindingPropertyType::Unsigned:
            return static_cast<int64_t>(value.GetUnsigned());
        case BindingPropertyType::Signed:
            return value.GetSigned();
        default:
            return fallback;
    }
}

// An entry whose count is missing or not an integer counts as 0, so as removed loot it demands
// nothing.
int64_t CountOf(const BindingProperty& entry) { return IntegerOf(entry.FindMember("count"), 0); }

bool SameEntry(const BindingProperty& entry, const std::string& lootName,
               const std::string& refId) {
    return entry.FindMember("lootName").GetString() == lootName &&
           entry.FindMember("refId").GetString() == refId;
}

// The outcome's entries with their counts multiplied.
BindingProperty Scaled(const BindingProperty& entries, int64_t factor) {
    // Works on copies, so the fixture's outcome keeps its counts for a single craft and can be
    // scaled afresh each time. An entry of count 2 with factor 3 comes out as 6, its other members
    // unchanged.
    BindingProperty out;
    out.MakeCollection();
    for (size_t i = 0; i < entries.Size(); ++i) {
        BindingProperty& entry = out.AppendElement();
        entry.CopyFrom(entries.GetElement(i));
        entry["count"].SetSigned(CountOf(entries.GetElement(i)) * factor);
    }
    return out;
}

// The three lists are made even when nothing moved, so every status comes with the same members
// and a refusal carries empty lists.
BindingProperty Result(const std::string& status) {
    BindingProperty result;
    result["status"].SetString(status);
    result["details"].SetString("");
    result["added"].MakeCollection();
    result["removed"].MakeCollection();
    result["redeemed"].MakeCollection();
    return result;
}

// Applies an outcome whose removed loot is held; otherwise answers INSUFFICIENT_LOOT.
BindingProperty Apply(BindingProperty& fixture, const BindingProperty& outcome, int64_t factor) {
    const BindingProperty added = Scaled(outcome.FindMember("added"), factor);
    const BindingProperty removed = Scaled(outcome.FindMember("removed"), factor);
    // All removed entries are checked before the first write, as there is no undo. With 5 held and
    // a recipe removing 2, a repeat of 3 needs 6 and is refused, while a repeat of 2 takes 4 and
    // leaves 1.
    for (size_t i = 0; i < removed.Size(); ++i) {
        const BindingProperty& entry = removed.GetElement(i);
        if (PlayerLootCount(fixture, entry.FindMember("lootName").GetString(),
                            entry.FindMember("refId").GetString()) < CountOf(entry)) {
            return Result("INSUFFICIENT_LOOT");
        }
    }
    // Added loot is booked before removed loot. If an outcome adds 1 and removes 1 of an entry
    // held once, the count goes to 2 and back to 1 and the entry keeps its place and other
    // members. The other way round it would drop to 0, be deleted and then come back as a bare new
    // entry.
    for (const BindingProperty* list : {&added, &removed}) {
        const int64_t sign = list == &added ? 1 : -1;
        for (size_t i = 0; i < list->Size(); ++i) {
            const BindingProperty& entry = list->GetElement(i);
            AddPlayerLootCount(fixture, entry.FindMember("lootName").GetString(),
                               entry.FindMember("refId").GetString(), sign * CountOf(entry));
        }
    }
    BindingProperty result = Result("OK");
    result["added"].CopyFrom(added);
    result["removed"].CopyFrom(removed);
    // These are names without counts, so they are copied unscaled: a craft repeated 3 times still
    // lists each one as the outcome does.
    if (outcome.HasMember("redeemed")) {
        result["redeemed"].CopyFrom(outcome.FindMember("redeemed"));
    }
    return result;
}

// The transaction of the second argument, a JSON text; empty when it is not one.
BindingProperty Transaction(const BindingProperty& arguments) {
    // Only element 1 is read; the request id before it plays no part in the outcome. A failed
    // parse does not end the call here: the caller goes on with an empty value and looks up its
    // name as usual.
    BindingResult parsed = ParseJson(arguments.GetElement(1).GetString());
    return parsed.IsOk() ? std::move(parsed.value) : BindingProperty();
}

}  // namespace

// The first matching entry decides and later ones are not summed: entries of 2 and 3 under the
// same key give 2. AddPlayerLootCount changes that same first entry, so Apply's check and its
// booking agree.
int64_t PlayerLootCount(const BindingProperty& fixture, const std::string& lootName,
                        const std::string& refId) {
    const BindingProperty& list = fixture.FindMember("playerLoot");
    for (size_t i = 0; i < list.Size(); ++i) {
        if (SameEntry(list.GetElement(i), lootName, refId)) {
            return CountOf(list.GetElement(i));
        }
    }
    return 0;
}

void AddPlayerLootCount(BindingProperty& fixture, const std::string& lootName,
                        const std::string& refId, int64_t delta) {
    const BindingProperty& list = fixture.FindMember("playerLoot");
    // The list is rebuilt rather than edited, which drops an entry without a removal step and
    // keeps the others in order.
    BindingProperty kept;
    kept.MakeCollection();
    bool found = false;
    for (size_t i = 0; i < list.Size(); ++i) {
        const BindingProperty& entry = list.GetElement(i);
        // Once the first match is handled, found sends every later entry down the copying path, so
        // duplicates of the key stay as they are.
        if (found || !SameEntry(entry, lootName, refId)) {
            kept.AppendElement().CopyFrom(entry);
            continue;
        }
        found = true;
        const int64_t count = CountOf(entry) + delta;
        // A count of 3 with a delta of -1 stays as 2 in its old place; with a delta of -3 it
        // reaches 0 and is not carried over.
        if (count > 0) {
            BindingProperty& changed = kept.AppendElement();
            changed.CopyFrom(entry);
            changed["count"].SetSigned(count);
        }
    }
    // Taking from an entry that is not held adds nothing, so no entry with a negative count is
    // created.
    if (!found && delta > 0) {
        BindingProperty& added = kept.AppendElement();
        added["lootName"].SetString(lootName);
        added["refId"].SetString(refId);
        added["count"].SetSigned(delta);
        added["expiryTime"].SetSigned(-1);
    }
    // This must come last, since list refers to the very value replaced here.
    fixture["playerLoot"] = std::move(kept);
}

std::optional<BindingProperty> AnswerLootTransaction(const std::string& method,
                                                     const BindingProperty& arguments,
                                                     BindingProperty& fixture) {
    if (method == kCraftMethod) {
        const BindingProperty craft = Transaction(arguments);
        const std::string& recipe = craft.FindMember("recipeName").GetString();
        if (!fixture.FindMember("crafts").HasMember(recipe)) {
            return Result("UNKNOWN_RECIPE");
        }
        // The factor is at least 1: a missing, non-integer, zero or negative repeat crafts once. A
        // factor of -2 would turn a removed count of 2 into -4, which passes the check for held
        // loot and is then booked as a gain of 4.
        const int64_t repeat = IntegerOf(craft.FindMember("repeat"), 1);
        return Apply(fixture, fixture.FindMember("crafts").FindMember(recipe),
                     repeat > 0 ? repeat : 1);
    }
    if (method == kRedeemMethod) {
        const BindingProperty redeem = Transaction(arguments);
        const std::string& lootName = redeem.FindMember("lootName").GetString();
        if (!fixture.FindMember("redeems").HasMember(lootName)) {
            return Result("NOT_REDEEMABLE");
        }
        return Apply(fixture, fixture.FindMember("redeems").FindMember(lootName), 1);
    }
    if (method == kNewPlayerChestMethod) {
        // Granted once: the outcome is spent with the first call.
        if (!fixture.HasMember("newPlayerChest") || fixture["newPlayerChest"].IsEmpty()) {
            // A chest already spent, or never in the fixture, is no error: the reply is "OK" with
            // empty lists.
            return Result("OK");
        }
        // The outcome is read from the fixture itself, so it may be destroyed only after Apply has
        // copied what the reply needs.
        BindingProperty result = Apply(fixture, fixture.FindMember("newPlayerChest"), 1);
        fixture["newPlayerChest"].Destroy();
        return result;
    }
    if (method == kClientConfigurationMethod) {
        // The reply is the bare configuration, without the status and lists of the other methods,
        // and a copy, so changing it leaves the fixture alone.
        BindingProperty configuration;
        configuration.CopyFrom(fixture.FindMember("clientConfiguration"));
        return configuration;
    }
    return std::nullopt;
}

}  // namespace Ostrel::Host
