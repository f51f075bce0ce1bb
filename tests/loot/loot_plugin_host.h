#pragma once

// A loot plugin object registered and initialised against the runtime's recording host, with
// the other plugins' resources answered from a table of JSON texts. For the plugin's own steps
// (registration, subscriptions, configuration, readiness); the whole road through the loaded
// library runs in the simulated host's tests.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "abi/host_boundary.h"
#include "binding/bridge/host_value.h"
#include "binding/bridge/host_value_conversion.h"
#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "binding/value/binding_property.h"
#include "loot/loot_plugin.h"
#include "plugin/resource_event_names.h"
#include "tests/plugin/recording_host.h"

namespace Ostrel::Client::Loot::Testing {

class LootPluginHost {
public:
    LootPluginHost() {
        host_.onRequest = [this](HostResponse* out, const HostRequest* request) {
            Answer(out, request);
        };
    }

    // Registers with the core 18.0.0 and initialises.
    void Start() {
        registration_.majorVersion = 18;
        plugin_->Register(&registration_, "kiv-loot");
        // Packed: copied out before the comparison takes a reference.
        void* registered = registration_.plugin;
        ASSERT_EQ(registered, static_cast<void*>(static_cast<AppModule*>(plugin_.get())));
        ASSERT_TRUE(plugin_->Initialize(host_.Services()));
    }

    // The resource answered to a GET of url; without one the request fails with 404.
    void SetResource(const std::string& url, const std::string& json) { resources_[url] = json; }

    // A change of another plugin's resource, delivered as the host would.
    void Change(const std::string& url, const std::string& json, const char* type = "Update") {
        SetResource(url, json);
        BindingResult data = ParseJson(json);
        ASSERT_TRUE(data.IsOk()) << json;
        BindingProperty event;
        event["uri"].SetString(url);
        event["eventType"].SetString(type);
        event["data"].CopyFrom(data.value);
        host_.Deliver(MakeJsonApiEventName(url), event);
    }

    // The events the plugin published on its own resource uri, as "name json" per publication.
    std::vector<std::string> PublishedOn(const std::string& uri) const {
        std::vector<std::string> out;
        for (const auto& published : host_.published) {
            BindingResult payload = ParseJson(published.payload);
            if (payload.IsOk() && payload.value.FindMember("uri").GetString() == uri) {
                out.push_back(published.name + " " +
                              payload.value.FindMember("eventType").ToString() + " " +
                              ToJson(payload.value.FindMember("data"), nullptr, ""));
            }
        }
        return out;
    }

    LootPlugin& Plugin() { return *plugin_; }
    Ostrel::Testing::RecordingHost& Host() { return host_; }
    const PluginRegistration& Registration() const { return registration_; }
    const std::vector<std::string>& Requests() const { return requests_; }

    ~LootPluginHost() {
        void* registered = registration_.plugin;
        if (registered != nullptr) {
            plugin_->BeginFinalizing();
            plugin_->Shutdown();
        }
    }

private:
    void Answer(HostResponse* out, const HostRequest* request) {
        const std::string url = request->url;
        requests_.push_back(url);
        auto resource = resources_.find(url);
        out->cleanup = [](HostResponse* response) { FreeHostValueResult(response->result); };
        if (resource == resources_.end()) {
            out->status = 404;
            SetHostValueResultError(out->result, "Not found");
            return;
        }
        BindingResult value = ParseJson(resource->second);
        ASSERT_TRUE(value.IsOk()) << resource->second;
        HostValueResult error{};
        ASSERT_TRUE(ToHostValue(error, out->result.value, value.value, nullptr));
        out->status = 200;
    }

    Ostrel::Testing::RecordingHost host_;
    std::unique_ptr<LootPlugin> plugin_ = std::make_unique<LootPlugin>();
    PluginRegistration registration_{};
    std::map<std::string, std::string> resources_;
    std::vector<std::string> requests_;
};

}  // namespace Ostrel::Client::Loot::Testing
