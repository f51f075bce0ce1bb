/*
 * Builds a loot world from a JSON file and plays it into a simulated host. LoadFile checks the
 * document, loads the service fixture and then fills the resources and states; the first failure
 * is returned and no partly loaded world gets out. A host is first given the world with PutInto or
 * PutPeersInto, and Enter then publishes named changes on top. Both leave the stored resources and
 * states as they were loaded, so a state can be entered again.
 */
#include "host/loot_world.h"

#include <utility>

#include "binding/value/interned_string.h"
#include "host/internal/object_reader.h"
#include "host/peer_plugins.h"
#include "host/unsigned_web_token.h"
#include "host/world_file.h"

namespace Ostrel::Host {

MaybeType<Failure, LootWorld> LootWorld::Load(const std::string& fixtureDirectory) {
    return LoadFile(fixtureDirectory + "/loot_world.json");
}

MaybeType<Failure, LootWorld> LootWorld::LoadFile(const std::string& path) {
    const std::string folder = DirectoryOf(path) + "/";
    MaybeType<Failure, BindingProperty> world = ReadJsonFile(path);
    if (world.IsFailure()) {
        return std::move(world).GetFailure();
    }
    // A misspelt member would leave the world silently without what it names.
    Internal::ObjectReader document(world.Value(), "'" + path + "'");
    (void)document.Get("comment");
    const std::string serviceFile = document.String("lootService");
    if (serviceFile.empty()) {
        document.Fail("needs a \"lootService\"");
    }
    const BindingProperty& resources = document.Get("resources");
    const BindingProperty& files = document.Get("files");
    const BindingProperty& states = document.Get("states");
    // Taken after all the reads above, so one check covers them and the missing service, before
    // any file the world names is opened.
    std::string error = document.Error();
    if (!error.empty()) {
        return Failure(error);
    }
    MaybeType<Failure, LootService> service = LootService::Load(folder + serviceFile);
    if (service.IsFailure()) {
        return std::move(service).GetFailure();
    }
    // The constructor takes the service, which is why it is loaded first.
    LootWorld loaded(std::move(service).Value());
    for (auto member = resources.MemberBegin(); member != resources.MemberEnd(); ++member) {
        BindingProperty& value = loaded.resources_[member->first->text];
        value.CopyFrom(member->second);
        ResolveWebTokens(value);
    }
    // Files come after the inline resources, so a URI named in both ends up with the file's value.
    // File contents are stored as read: web tokens are built only for inline resources and state
    // changes.
    for (auto member = files.MemberBegin(); member != files.MemberEnd(); ++member) {
        MaybeType<Failure, BindingProperty> file =
            ReadJsonFile(folder + member->second.GetString());
        if (file.IsFailure()) {
            return std::move(file).GetFailure();
        }
        loaded.resources_[member->first->text] = std::move(file).Value();
    }
    for (auto member = states.MemberBegin(); member != states.MemberEnd(); ++member) {
        BindingProperty& changes = loaded.states_[member->first->text];
        changes.CopyFrom(member->second);
        // Tokens are resolved in each changed value, not in the state as a whole, whose members
        // are URIs.
        for (auto change = changes.MemberBegin(); change != changes.MemberEnd(); ++change) {
            ResolveWebTokens(change->second);
        }
    }
    return loaded;
}

// The service is shared, not copied: loot crafted through one host changes this world too, and a
// second host given the same world would see it.
void LootWorld::PutInto(SimulatedHost& host) {
    PutPeersInto(host);
    LootService::Install(service_, host.Backend());
}

void LootWorld::PutPeersInto(SimulatedHost& host) const {
    for (const auto& [uri, value] : resources_) {
        host.Peers().PutResource(uri, value);
    }
}

// A state is a set of changes, not a whole world. Entering it undoes nothing from an earlier
// state: a resource that state set and this one does not name keeps its value.
bool LootWorld::Enter(SimulatedHost& host, const std::string& state) const {
    auto changes = states_.find(state);
    if (changes == states_.end()) {
        return false;
    }
    const BindingProperty& values = changes->second;
    for (auto member = values.MemberBegin(); member != values.MemberEnd(); ++member) {
        // null stands for the resource going away.
        if (member->second.IsEmpty()) {
            host.Peers().DeleteResource(member->first->text);
        } else {
            host.Peers().SetResource(member->first->text, member->second);
        }
    }
    return true;
}

}  // namespace Ostrel::Host
