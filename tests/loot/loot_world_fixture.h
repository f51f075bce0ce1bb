#pragma once

// The loot plugin library loaded into the simulated host, in the fixture world
// (host/fixtures/loot_world.json). The transcript is what the tests read.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "host/loot_world.h"
#include "host/simulated_host.h"

namespace Ostrel::Client::Loot::Testing {

inline constexpr const char* kLootPluginLibrary = KIV_LOOT_PLUGIN;
inline constexpr const char* kLootFixtures = KIV_LOOT_FIXTURES;

class LootWorldTest : public ::testing::Test {
protected:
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

    // Loads the library and, unless told not to, initialises it.
    Host::HostedPlugin& Start(bool initialize = true) {
        auto loaded = host_.Load({kLootPluginLibrary, "load_kiv_loot"});
        EXPECT_TRUE(loaded.HasValue()) << loaded.GetFailure().Message();
        plugin_ = loaded.Value();
        if (initialize) {
            EXPECT_TRUE(plugin_->Initialize());
        }
        return *plugin_;
    }

    Host::FrontEndResponse Call(Host::Method method, const std::string& url,
                                const std::string& body = {}) {
        return plugin_->Call(method, url, body);
    }

    // The transcript's entries of one kind since the mark, as their texts.
    std::vector<std::string> Crossings(Host::CrossingKind kind, uint64_t mark = 0) const {
        std::vector<std::string> out;
        for (const Host::Crossing& crossing : host_.GetTranscript().Since(mark)) {
            if (crossing.kind == kind) {
                out.push_back(crossing.Text());
            }
        }
        return out;
    }

    // What the plugin published since the mark, as "name eventType uri" (the payload's own
    // members), one per publication.
    std::vector<std::string> Publications(uint64_t mark = 0) const {
        std::vector<std::string> out;
        for (const Host::Crossing& crossing : host_.GetTranscript().Since(mark)) {
            if (crossing.kind == Host::CrossingKind::PublishEvent && crossing.clientHandle != 0) {
                out.push_back(crossing.Text());
            }
        }
        return out;
    }

    // What the plugin published, as "name uri eventType", with the data in data.
    struct Publication {
        std::string name;
        std::string uri;
        std::string eventType;
        BindingProperty data;
    };
    std::vector<Publication> PublishedSince(size_t mark) const {
        std::vector<Publication> out;
        const std::vector<Host::PublishedEvent> all = host_.Published();
        for (size_t i = mark; i < all.size(); ++i) {
            if (plugin_ == nullptr || all[i].clientHandle != plugin_->ClientHandle()) {
                continue;
            }
            const BindingProperty& payload = all[i].payload;
            Publication publication{all[i].name,
                                    payload.FindMember("uri").GetString(),
                                    payload.FindMember("eventType").ToString(),
                                    {}};
            publication.data.CopyFrom(payload.FindMember("data"));
            out.push_back(std::move(publication));
        }
        return out;
    }
    size_t PublishedMark() const { return host_.Published().size(); }

    // The publications whose uri starts with prefix, as "eventType uri", each sent under its
    // specific name and then under "OnJsonApiEvent" counted once (the specific one).
    std::vector<std::string> Changes(size_t mark, const std::string& prefix) const {
        std::vector<std::string> out;
        for (const Publication& p : PublishedSince(mark)) {
            if (p.uri.rfind(prefix, 0) == 0 && p.name != "OnJsonApiEvent") {
                out.push_back(p.eventType + " " + p.uri);
            }
        }
        return out;
    }

    // The transcript's position now: a check of what follows it cannot be met by an earlier
    // crossing.
    uint64_t Mark() const { return host_.GetTranscript().Mark(); }

    // The plugin's resource events after the mark whose uri starts with prefix, read back from
    // the transcript, each counted once (under its specific name).
    std::vector<Publication> EventsSince(uint64_t mark, const std::string& prefix) const {
        std::vector<Publication> out;
        for (const Host::Crossing& crossing : host_.GetTranscript().Since(mark)) {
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
        for (const Host::Crossing& crossing : host_.GetTranscript().Since(mark)) {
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
};

}  // namespace Ostrel::Client::Loot::Testing
