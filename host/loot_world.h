#pragma once

// The loot plugin's simulated world, read from host/fixtures/loot_world.json:
//
//   "resources"   the other plugins' resources as they are at the start (URI -> value)
//   "files"       game-data files served as resources (URI -> file beside the world file)
//   "lootService" the loot service's fixture file (see LootService), needed
//   "states"      named sets of resource changes a test switches to with Enter ("loggedIn",
//                 ...); a null value deletes the resource
//   "comment"     ignored
// Any other member is an error.
// A value {"$webTokens": {type: claims}} is served as {type: token}: a signed inventory whose
// unsigned web tokens are built from the claims given.
//
// PutInto fills a host's peers and installs the loot service; Enter publishes the changes of
// one state, each as the peer's resource event.

#include <map>
#include <memory>
#include <string>

#include "binding/failure/failure.h"
#include "binding/failure/maybe_type.h"
#include "binding/value/binding_property.h"
#include "host/loot_service.h"
#include "host/simulated_host.h"

namespace Ostrel::Host {

class LootWorld {
public:
    // The world file of a fixture folder and everything it names.
    [[nodiscard]] static MaybeType<Failure, LootWorld> Load(const std::string& fixtureDirectory);
    // A world file by its path; the files it names lie beside it.
    [[nodiscard]] static MaybeType<Failure, LootWorld> LoadFile(const std::string& path);

    // The peers' resources, put quietly, and the loot service, which the host's back end then
    // shares.
    void PutInto(SimulatedHost& host);
    // The peers alone: the service proxy then refuses every loot call.
    void PutPeersInto(SimulatedHost& host) const;
    // Publishes the state's changes in the host; false for an unknown state.
    [[nodiscard]] bool Enter(SimulatedHost& host, const std::string& state) const;

    [[nodiscard]] LootService& Service() { return *service_; }
    [[nodiscard]] const std::shared_ptr<LootService>& SharedService() const { return service_; }
    [[nodiscard]] const std::map<std::string, BindingProperty>& Resources() const {
        return resources_;
    }

private:
    explicit LootWorld(LootService service)
        : service_(std::make_shared<LootService>(std::move(service))) {}

    // Shared with the host's back end once installed, so it lives as long as the host.
    std::shared_ptr<LootService> service_;
    std::map<std::string, BindingProperty> resources_;
    std::map<std::string, BindingProperty> states_;
};

}  // namespace Ostrel::Host
