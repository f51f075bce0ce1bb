#include "tests/plugin/test_plugin/test_plugin.h"

#include <chrono>
#include <string>
#include <vector>

#include "api/call_result.h"
#include "binding/codecs/json_writer.h"
#include "common/format.h"
#include "common/log.h"
#include "plugin/app_module.h"
#include "plugin/plugin_loader.h"
#include "plugin/telemetry_sink.h"

namespace Ostrel::TestPlugin {

struct Item {
    std::string itemId;
    int32_t count = 0;
};

// Value type of resources watched through Observe; each update is flattened to "name/level".
struct Profile {
    std::string name;
    uint32_t level = 0;
};

// Sent through the session invoke, tagged with server class names.
struct Ack {
    std::string msgId;
    std::vector<Item> items;
    Item first;
};

class TestPlugin final : public AppModule {
public:
    void RegisterApi() override {
        RegisterTestType<Item>("Item").Field("itemId", &Item::itemId).Field("count", &Item::count);
        RegisterTestType<Profile>("Profile")
            .Field("name", &Profile::name)
            .Field("level", &Profile::level);
        RegisterTestType<Ack>("Ack")
            .Field("msgId", &Ack::msgId)
            .Field("items", &Ack::items)
            .Field("first", &Ack::first);
        serverClassNames[typeNamePrefix + "Ack"] = "com.test.Ack";
        serverClassNames[typeNamePrefix + "Item"] = "com.test.Item";

        AddRoute<HttpMethod::Get>("/kiv-test/v1/ready",
                                  [this] { return TypedCallResult<bool>(ready_); });
        AddRoute<HttpMethod::Get>("/kiv-test/v1/items/{itemId}", this, &TestPlugin::GetItem)
            .PathArgument("itemId", "");
        AddRoute<HttpMethod::Post>("/kiv-test/v1/echo", this, &TestPlugin::Echo)
            .BodyArgument("text", "");
        AddRoute<HttpMethod::Get>("/kiv-test/v1/events", [this] {
            return TypedCallResult<std::vector<std::string>>(events_);
        });
        AddRoute<HttpMethod::Post>("/kiv-test/v1/observe", this, &TestPlugin::Observe)
            .BodyArgument("uri", "");
        AddRoute<HttpMethod::Post>("/kiv-test/v1/unobserve", this, &TestPlugin::Unobserve)
            .BodyArgument("uri", "");
        AddRoute<HttpMethod::Post>("/kiv-test/v1/observe-chain", this, &TestPlugin::ObserveChain)
            .BodyArgument("uri", "");
        AddRoute<HttpMethod::Post>("/kiv-test/v1/fetch", this, &TestPlugin::Fetch)
            .BodyArgument("url", "");
        AddRoute<HttpMethod::Post>("/kiv-test/v1/craft", this, &TestPlugin::Craft)
            .BodyArgument("recipe", "");
        AddRoute<HttpMethod::Post>("/kiv-test/v1/craft-later", this, &TestPlugin::CraftLater)
            .BodyArgument("recipe", "");
        AddRoute<HttpMethod::Post>("/kiv-test/v1/ack", this, &TestPlugin::Acknowledge)
            .BodyArgument("msgId", "");
        AddRoute<HttpMethod::Post>("/kiv-test/v1/telemetry", this, &TestPlugin::SendTelemetry)
            .BodyArgument("name", "");
    }

    bool OnInitialize() override {
        Log(kLogOkay, kLogGroupDbg, "%s: initialising as %s", moduleName.c_str(),
            userAgent.c_str());
        // XTR stays excluded inside the host: this line never reaches it.
        Log(kLogOkay, kLogGroupXtr, "%s: extra detail", moduleName.c_str());
        ObserveResource<bool>("/kiv-platform-config/v1/namespaces/Test/Enabled",
                              [this](const ResourceUpdate<bool>& update) {
                                  Record(update, update.value ? "true" : "false");
                              });
        SubscribeVarnEvent<Item>("kiv.test.Ping", [this](const Item& item) {
            events_.push_back("ping " + item.itemId);
        });
        // The ready route answers false until this task runs, no sooner than 1.5 seconds after
        // initialisation, which lets a test see that scheduled work really ran.
        ScheduleTask(
            "TestPlugin.Ready",
            [this] {
                ready_ = true;
                Log(kLogWarn, kLogGroupDbg, "%s: ready", moduleName.c_str());
            },
            SteadyClock::now() + std::chrono::milliseconds(1500));
        return true;
    }

private:
    template <typename T>
    TypeBuilder RegisterTestType(const char* name) {
        // The prefixed name is a temporary, so its c_str() is valid only until this statement
        // ends.
        TypeBuilder builder = router->RegisterType<T>((typeNamePrefix + name).c_str());
        builder.AddTags(typeTags);
        return builder;
    }

    template <typename T>
    void Record(const ResourceUpdate<T>& update, const std::string& value) {
        // Indexed by the numeric value of eventType, so the order must follow that enum and a new
        // enum value needs an entry here. Value 1 for uri "/a" with value "true" is recorded as
        // "Update /a true".
        static const char* const kTypes[] = {"Create", "Update", "Delete"};
        events_.push_back(
            Format("%1 %2 %3", kTypes[static_cast<int>(update.eventType)], update.uri, value));
    }

    // Makes up an item from the path alone: "abc" gives count 3, its length in bytes. The id
    // "none" is reserved for exercising the not-found reply.
    TypedCallResult<Item> GetItem(std::string itemId) {
        if (itemId == "none") {
            return MakeNotFoundResponse("");
        }
        return Item{itemId, static_cast<int32_t>(itemId.size())};
    }

    TypedCallResult<std::string> Echo(std::string text) { return "echo: " + text; }

    // Answers true once the observer is registered, without waiting for an update; those arrive
    // later as lines in events_. A profile named "Ann" at level 7 is recorded as "Ann/7".
    TypedCallResult<bool> Observe(std::string uri) {
        ObserveResource<Profile>(uri, [this](const ResourceUpdate<Profile>& update) {
            Record(update, Format("%1/%2", update.value.name, update.value.level));
        });
        return true;
    }

    TypedCallResult<bool> Unobserve(std::string uri) {
        UnobserveResource(uri);
        return true;
    }

    // Each update of the resource names what to do next: "+uri" observes uri (as Observe does),
    // "-uri" stops observing it, "!type" subscribes the backend messages of the type; so an
    // event can subscribe or unsubscribe from inside a call.
    TypedCallResult<bool> ObserveChain(std::string uri) {
        ObserveResource<std::string>(uri, [this](const ResourceUpdate<std::string>& update) {
            Record(update, update.value);
            const std::string& next = update.value;
            if (next.size() > 1 && next[0] == '+') {
                (void)Observe(next.substr(1));
            } else if (next.size() > 1 && next[0] == '-') {
                UnobserveResource(next.substr(1));
            } else if (next.size() > 1 && next[0] == '!') {
                SubscribeVarnEvent(next.substr(1), [this](const PluginVarnEvent& message) {
                    events_.push_back("message " + message.typeName);
                });
            }
        });
        return true;
    }

    TypedCallResult<std::string> Fetch(std::string url) {
        // BindingProperty keeps the reply generic, so any url can be fetched without a matching
        // struct and is written back out as JSON text.
        MaybeType<Failure, BindingProperty> value = Request<BindingProperty>(HttpMethod::Get, url);
        if (value.IsFailure()) {
            return MakeInternalServerErrorResponse(value.GetFailure().Message());
        }
        return ToJson(value.Value(), registry, "");
    }

    // Waits for the backend, so the caller gets the crafted item itself. Only a success adds a
    // line to events_.
    TypedCallResult<Item> Craft(std::string recipe) {
        MaybeType<Failure, Item> item =
            CallServiceProxyAndAwait<Item>("loot", "craft", std::vector<std::string>{recipe});
        if (item.IsFailure()) {
            return MakeInternalServerErrorResponse(item.GetFailure().Message());
        }
        events_.push_back("crafted " + item.Value().itemId);
        return item.Value();
    }

    // Makes the same call as Craft without waiting: true means only that it was started. Success
    // and failure both show up later in events_, and nowhere else.
    TypedCallResult<bool> CraftLater(std::string recipe) {
        CallServiceProxy<Item>("loot", "craft", std::vector<std::string>{recipe},
                               [this](MaybeType<Failure, Item> item) {
                                   events_.push_back(item.HasValue()
                                                         ? "crafted later " + item.Value().itemId
                                                         : std::string("craft failed: ") +
                                                               item.GetFailure().Message());
                               });
        return true;
    }

    TypedCallResult<bool> Acknowledge(std::string msgId) {
        // Fixed contents cover a list of structs and a single nested struct in one message.
        // "first" holds its own item, c with count 3, and is not a copy of items[0].
        const Ack ack{msgId, {{"a", 1}, {"b", 2}}, {"c", 3}};
        MaybeType<Failure, void> sent = InvokeVarnAndAwait("messaging", "ack", ack);
        if (sent.IsFailure()) {
            return MakeInternalServerErrorResponse(sent.GetFailure().Message());
        }
        return true;
    }

    TypedCallResult<bool> SendTelemetry(std::string name) {
        // get() blocks until the send has finished, so a failure can still be reported in this
        // response.
        MaybeType<Failure, void> sent = GetTelemetry()->Send(name, {{"plugin", "kiv-test"}}).get();
        if (sent.IsFailure()) {
            return MakeInternalServerErrorResponse(sent.GetFailure().Message());
        }
        return true;
    }

    bool ready_ = false;
    // Lines stay in the order they were added and are not cleared on reading, so a later read
    // repeats the earlier ones.
    std::vector<std::string> events_;
};

}  // namespace Ostrel::TestPlugin

// Linkage and export come from the declaration in the header. The name must stay equal to the text
// in kTestPluginLoader.
void load_kiv_test(Ostrel::PluginRegistration* record) {
    Ostrel::LoadPlugin<Ostrel::TestPlugin::TestPlugin>(record, kTestPluginShortName);
}
