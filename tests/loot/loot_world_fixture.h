#pragma once

// The loot plugin library loaded into the simulated host, in the fixture world
// (host/fixtures/loot_world.json). The transcript is what the tests read.
//
// Where a check (every reading helper below) looks: at what crossed since the latest of the
// last Start or Call, the last Mark(), and the first action after the previous check (an action
// the fixture does not make, such as host_.RunUntilIdle(), counts from the check before it;
// Start checks its own outcome). So a check after Call(...) and host_.RunUntilIdle() looks at
// the call and what followed it, a run of checks looks at the same actions, and nothing earlier
// can meet one. A check meant to span several calls takes a mark: the forms with one look from
// there; kWholeRun is the whole run, for a check that means it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "host/loot_world.h"
#include "host/simulated_host.h"
#include "host/value_match.h"

namespace Ostrel::Client::Loot::Testing {

inline constexpr const char* kLootPluginLibrary = KIV_LOOT_PLUGIN;
inline constexpr const char* kLootFixtures = KIV_LOOT_FIXTURES;

class LootWorldTest : public ::testing::Test {
protected:
    LootWorldTest() = default;
    // A host with options of its own, such as keeping only the latest records for a long run.
    explicit LootWorldTest(const Host::HostOptions& options) : host_(options) {}

    void SetUp() override {
        auto world = Host::LootWorld::Load(kLootFixtures);
        ASSERT_TRUE(world.HasValue()) << world.GetFailure().Message();
        world_ = std::make_unique<Host::LootWorld>(std::move(world).Value());
        if (withLootService_) {
            world_->PutInto(host_);
        } else {
            world_->PutPeersInto(host_);
        }
    }

    // The mark before the run: a check from it looks at the whole run.
    static constexpr uint64_t kWholeRun = 0;

    // Every run ends with the plugin's shutdown, unless a wait is still open or the test shut
    // it down itself, and the host found nothing to fault in the whole run, shutdown included.
    void TearDown() override {
        if (plugin_ != nullptr && plugin_->State() == Host::PluginState::Running &&
            plugin_->OpenWaits().empty()) {
            (void)plugin_->Shutdown();
        }
        EXPECT_TRUE(host_.Faults().empty()) << ::testing::PrintToString(host_.Faults());
    }

    // Loads the library and, unless told not to, initialises it.
    Host::HostedPlugin& Start(bool initialize = true) {
        (void)Mark();
        auto loaded = host_.Load({kLootPluginLibrary, "load_kiv_loot"});
        EXPECT_TRUE(loaded.HasValue()) << loaded.GetFailure().Message();
        plugin_ = loaded.Value();
        if (initialize) {
            EXPECT_TRUE(plugin_->Initialize());
        }
        // Checked here: what the test does next is a scope of its own.
        EndCheck();
        return *plugin_;
    }

    Host::FrontEndResponse Call(Host::Method method, const std::string& url,
                                const std::string& body = {}) {
        (void)Mark();
        return plugin_->Call(method, url, body);
    }

    // The transcript's entries of one kind in the scope, or since the mark, as their texts.
    std::vector<std::string> Crossings(Host::CrossingKind kind) const {
        return Crossings(kind, Scope().crossings);
    }
    std::vector<std::string> Crossings(Host::CrossingKind kind, uint64_t mark) const {
        std::vector<std::string> out;
        for (const Host::Crossing& crossing : SinceMark(mark)) {
            if (crossing.kind == kind) {
                out.push_back(crossing.Text());
            }
        }
        return out;
    }

    // What the plugin published in the scope, or since the mark, as "name payload", one per
    // publication.
    std::vector<std::string> Publications() const { return Publications(Scope().crossings); }
    std::vector<std::string> Publications(uint64_t mark) const {
        std::vector<std::string> out;
        for (const Host::Crossing& crossing : SinceMark(mark)) {
            if (crossing.kind == Host::CrossingKind::PublishEvent && crossing.clientHandle != 0) {
                out.push_back(crossing.Text());
            }
        }
        return out;
    }

    // The texts the plugin logged in the scope, or since the mark, in order.
    std::vector<std::string> Logs() const { return Logs(Scope().crossings); }
    std::vector<std::string> Logs(uint64_t mark) const {
        std::vector<std::string> out;
        for (const Host::Crossing& crossing : SinceMark(mark)) {
            if (crossing.kind == Host::CrossingKind::Log) {
                out.push_back(crossing.detail);
            }
        }
        return out;
    }

    // The calls of the method (of any, without one) that reached a back-end service in the
    // scope, as it received them. This and Invokes count on a host that keeps every record.
    std::vector<Host::ServiceCall> ServiceCalls(const std::string& method = {}) const {
        const size_t from = Scope().serviceCalls;
        KeepsEveryRecord();
        const std::vector<Host::ServiceCall> all = backend_->Calls();
        std::vector<Host::ServiceCall> out;
        for (size_t i = from; i < all.size(); ++i) {
            if (method.empty() || all[i].method == method) {
                out.push_back(all[i]);
            }
        }
        return out;
    }

    // The session invokes the back end received in the scope.
    std::vector<Host::SessionInvoke> Invokes() const {
        const size_t from = Scope().invokes;
        KeepsEveryRecord();
        const std::vector<Host::SessionInvoke> all = backend_->Invokes();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }

    // Whether value includes what the JSON text gives (host/value_match.h: each member of an
    // object, a list's elements in order with others between), with both in the message when
    // it does not.
    static ::testing::AssertionResult Includes(const BindingProperty& value,
                                               const std::string& json) {
        BindingResult expected = ParseJson(json);
        if (!expected.IsOk()) {
            return ::testing::AssertionFailure() << "no JSON text: " << json;
        }
        if (Host::ValueContains(value, expected.value)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << ToJson(value, nullptr, nullptr) << " does not include " << json;
    }

    // What the plugin published, as "name uri eventType", with the data in data.
    struct Publication {
        std::string name;
        std::string uri;
        std::string eventType;
        BindingProperty data;
    };

    // Where a check made now starts looking, for a test's own reading helpers; it counts as a
    // check.
    uint64_t ScopeStart() const { return Scope().crossings; }

    // The transcript's position now, where the next checks start looking: a check of what
    // follows it cannot be met by an earlier crossing.
    uint64_t Mark() {
        scope_ = Here();
        checked_ = false;
        return scope_.crossings;
    }

    // The plugin's resource events in the scope, or after the mark, whose uri starts with
    // prefix, read back from the transcript, each counted once (under its specific name).
    std::vector<Publication> Events(const std::string& prefix) const {
        return EventsSince(Scope().crossings, prefix);
    }
    std::vector<Publication> EventsSince(uint64_t mark, const std::string& prefix) const {
        std::vector<Publication> out;
        for (const Host::Crossing& crossing : SinceMark(mark)) {
            if (crossing.kind != Host::CrossingKind::PublishEvent || crossing.clientHandle == 0 ||
                crossing.subject == "OnJsonApiEvent") {
                continue;
            }
            BindingResult payload = ParseJson(crossing.detail);
            EXPECT_TRUE(payload.IsOk()) << crossing.Text();
            Publication publication{crossing.subject,
                                    payload.value.FindMember("uri").GetString(),
                                    payload.value.FindMember("eventType").GetString(),
                                    {}};
            if (publication.uri.rfind(prefix, 0) != 0) {
                continue;
            }
            publication.data.CopyFrom(payload.value.FindMember("data"));
            out.push_back(std::move(publication));
        }
        return out;
    }

    // The same as "eventType uri" texts.
    std::vector<std::string> Changes(const std::string& prefix) const {
        return ChangesSince(Scope().crossings, prefix);
    }
    std::vector<std::string> ChangesSince(uint64_t mark, const std::string& prefix) const {
        std::vector<std::string> out;
        for (const Publication& p : EventsSince(mark, prefix)) {
            out.push_back(p.eventType + " " + p.uri);
        }
        return out;
    }

    // The loot-service calls of the method after the mark, as the service proxy was asked.
    size_t ServiceCallsSince(uint64_t mark, const std::string& method) const {
        const std::string call = std::string("POST /kiv-login/v1/service-proxy-uuid-requests [") +
                                 "\"loot\", \"" + method + "\",";
        size_t count = 0;
        for (const Host::Crossing& crossing : SinceMark(mark)) {
            if (crossing.kind == Host::CrossingKind::Request &&
                crossing.Text().rfind(call, 0) == 0) {
                ++count;
            }
        }
        return count;
    }

    bool withLootService_ = true;
    Host::SimulatedHost host_;
    std::unique_ptr<Host::LootWorld> world_;
    Host::HostedPlugin* plugin_ = nullptr;

private:
    // A point of the run, in the transcript and in the back end's records.
    struct Point {
        uint64_t crossings = 0;
        size_t serviceCalls = 0;
        size_t invokes = 0;
    };

    Point Here() const {
        return Point{host_.GetTranscript().Mark(), backend_->Calls().size(),
                     backend_->Invokes().size()};
    }

    // The scope of a check made now, which counts as one: when something crossed since the
    // previous check, that opened the scope.
    Point Scope() const {
        if (checked_ && host_.GetTranscript().Mark() != checkedAt_.crossings) {
            scope_ = checkedAt_;
            checked_ = false;
        }
        EndCheck();
        return scope_;
    }

    void EndCheck() const {
        checked_ = true;
        checkedAt_ = Here();
    }

    void KeepsEveryRecord() const {
        EXPECT_EQ(host_.KeptRecords(), std::numeric_limits<size_t>::max())
            << "the back end's records since a point need a host that keeps them all";
    }

    std::vector<Host::Crossing> SinceMark(uint64_t mark) const {
        EndCheck();
        return host_.GetTranscript().Since(mark);
    }

    // For the const reading helpers: the host hands its back end out only to a caller that may
    // change it.
    Host::BackendServices* backend_ = &host_.Backend();
    // Test bookkeeping, kept by the const reading helpers too.
    mutable Point scope_;
    mutable Point checkedAt_;
    mutable bool checked_ = false;
};

}  // namespace Ostrel::Client::Loot::Testing
