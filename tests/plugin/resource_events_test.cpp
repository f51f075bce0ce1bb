/*
 * Runs a real module against a recording host and checks how events travel both ways. Incoming
 * events enter through host.Deliver, and the module converts them and runs resource observers
 * inside that call, while backend messages become tasks that wait for host.RunCallbacks. Outgoing
 * changes end in host.published, or in a replaced PublishEvent in the two-thread test. The fixture
 * initializes the module first and then empties host.calls, so every expected call list starts
 * after start-up. Subscriptions to the host are shared by event name and counted, which several
 * tests read straight from the module's tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "plugin/app_module.h"
#include "tests/common/recording_log_target.h"
#include "tests/plugin/recording_host.h"

namespace Ostrel {
namespace {

using Testing::LoggerTest;
using Testing::RecordingHost;

// The using-declarations republish base members as public, so a test can read the subscription
// tables themselves and not only the host calls they lead to.
class EventModule : public AppModule {
public:
    using AppModuleBase::eventHandlers;
    using AppModuleBase::subscriptionCounts;
    using AppModuleBase::wildcardObservers;
};

// Uses EXPECT and not ASSERT because an ASSERT can only return from a void function. A bad text is
// recorded as a failure with the text shown, and the caller still gets whatever value the parse
// left.
BindingProperty Json(const char* text) {
    BindingResult parsed = ParseJson(text);
    EXPECT_TRUE(parsed.IsOk()) << text;
    return parsed.value;
}

// The type is taken as plain text so that a test can also send one that is no event type. The data
// is JSON text, so "1" arrives as a number and "{}" as an empty object.
BindingProperty ResourceEvent(const std::string& uri, const char* type, const char* data) {
    BindingProperty event;
    event["uri"].SetString(uri);
    event["eventType"].SetString(type);
    event["data"] = Json(data);
    return event;
}

class ResourceEventsTest : public LoggerTest {
protected:
    void SetUp() override {
        LoggerTest::SetUp();
        PluginRegistration record{};
        record.majorVersion = 18;
        module.Register(&record, "kiv-test");
        ASSERT_TRUE(module.Initialize(host.Services()));
        // Initialize makes host calls of its own. Dropping them here lets a test compare the whole
        // list with only what it caused.
        host.calls.clear();
    }

    size_t CallsStartingWith(const std::string& prefix) const {
        // Searching backwards from position 0 can only match at the start, so "UnsubscribeEvent"
        // counts every unsubscription while a longer prefix narrows it to one name.
        return static_cast<size_t>(
            std::count_if(host.calls.begin(), host.calls.end(),
                          [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
    }

    // Declared before the module and therefore destroyed after it, so the services handed to
    // Initialize outlive the module that holds them.
    RecordingHost host;
    EventModule module;
};

TEST_F(ResourceEventsTest, UrisOfOneEventNameShareOneSubscription) {
    // The event name takes the first three pieces of a URI, joined by underscores. Both URIs below
    // differ only in their fifth piece, so they fall under this one name.
    const std::string name = "OnJsonApiEvent_kiv-collections_v1_inventories";
    module.Subscribe("/kiv-collections/v1/inventories/1/ward-skins");
    module.Subscribe("/kiv-collections/v1/inventories/1/summoner-icons");
    // The second Subscribe finds the name already counted and only raises the count from 1 to 2,
    // so the host is asked once.
    EXPECT_EQ(host.calls, std::vector<std::string>{"SubscribeEvent " + name + " 77 0"});
    EXPECT_EQ(module.subscriptionCounts[name], 2u);

    // The count goes from 2 to 1 without a host call. Only the next step, from 1 to 0,
    // unsubscribes at the host and removes the handler.
    module.Unsubscribe("/kiv-collections/v1/inventories/1/ward-skins");
    EXPECT_EQ(CallsStartingWith("UnsubscribeEvent"), 0u);
    module.Unsubscribe("/kiv-collections/v1/inventories/1/summoner-icons");
    EXPECT_EQ(CallsStartingWith("UnsubscribeEvent " + name + " 77"), 1u);
    EXPECT_EQ(module.eventHandlers.count(name), 0u);
    // The presence check has to come before the index below, because operator[] would insert a
    // missing name with a count of 0 and the comparison would then pass by itself.
    ASSERT_EQ(module.subscriptionCounts.count(name), 1u) << "a count of 0 stays";
    EXPECT_EQ(module.subscriptionCounts[name], 0u);

    // Below 0 nothing changes; a new subscription asks the host again.
    host.calls.clear();
    module.Unsubscribe("/kiv-collections/v1/inventories/1/ward-skins");
    module.Unsubscribe("/never/subscribed");
    EXPECT_TRUE(host.calls.empty());
    module.Subscribe("/never/subscribed");
    EXPECT_EQ(host.calls, std::vector<std::string>{"SubscribeEvent OnJsonApiEvent_never_subscribed "
                                                   "77 0"});
}

TEST_F(ResourceEventsTest, DispatchCallsTheExactObserverFirstThenEveryMatchingPattern) {
    std::vector<std::string> calls;
    for (const char* uri : {"/r/*", "/r/s", "/*/s", "/q/*"}) {
        module.ObserveResource<BindingProperty>(
            uri, [&calls, uri](const ResourceUpdate<BindingProperty>& update) {
                calls.push_back(std::string(uri) + " <- " + update.uri);
            });
    }
    calls.clear();  // the exact URI's first read
    host.Deliver("OnJsonApiEvent_r_s", ResourceEvent("/r/s", "Update", "1"));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "/r/s <- /r/s");
    std::sort(calls.begin() + 1, calls.end());
    EXPECT_EQ(calls[1], "/*/s <- /r/s");
    EXPECT_EQ(calls[2], "/r/* <- /r/s");

    // Without a leading "/" the event still reaches /r/s, with its uri as delivered.
    calls.clear();
    host.Deliver("OnJsonApiEvent_r_s", ResourceEvent("r/s", "Update", "1"));
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], "/r/s <- r/s");
}

TEST_F(ResourceEventsTest, PayloadsThatDoNotConvertAreDropped) {
    int calls = 0;
    module.ObserveResource<BindingProperty>(
        "/r/v1/x/*", [&](const ResourceUpdate<BindingProperty>&) { ++calls; });
    // A bare boolean has none of the event's members, and "Sideways" below is no event type. The
    // counter is not reset after observing, so the expected 0 also shows that adding a pattern
    // runs no observer by itself.
    BindingProperty bare;
    bare.SetBool(1);
    host.Deliver("OnJsonApiEvent_r_v1_x", bare);
    host.Deliver("OnJsonApiEvent_r_v1_x", ResourceEvent("/r/v1/x/y", "Sideways", "1"));
    EXPECT_EQ(calls, 0);
    host.Deliver("OnJsonApiEvent_r_v1_x", ResourceEvent("/r/v1/x/y", "Create", "1"));
    EXPECT_EQ(calls, 1);
}

TEST_F(ResourceEventsTest, SendEventPublishesUnderTheSpecificNameThenTheGivenOne) {
    PluginResourceEvent event{"/kiv-loot/v1/ready", PluginResourceEventType::Update, {}};
    event.data.SetBool(1);
    ASSERT_TRUE(module.SendEvent("OnJsonApiEvent", &event, 0).HasValue());
    ASSERT_EQ(host.published.size(), 2u);
    EXPECT_EQ(host.published[0].name, "OnJsonApiEvent_kiv-loot_v1_ready");
    EXPECT_EQ(host.published[1].name, "OnJsonApiEvent");
    // Both names carry the same payload. Its members are written in sorted order, data before
    // eventType before uri, whatever order they were set in.
    for (const RecordingHost::Published& published : host.published) {
        EXPECT_EQ(published.payload,
                  R"({"data":true,"eventType":"Update","uri":"/kiv-loot/v1/ready"})");
        EXPECT_EQ(published.word, 0u);
        EXPECT_EQ(published.context, nullptr);
    }

    host.published.clear();
    // A deletion has no value to send, yet the data member is still written, as null, so receivers
    // see the same three members as for other changes.
    module.SendResourceDeleted("/");
    ASSERT_EQ(host.published.size(), 1u) << "a URI without pieces is published once";
    EXPECT_EQ(host.published[0].payload, R"({"data":null,"eventType":"Delete","uri":"/"})");

    host.published.clear();
    // Without a type argument the change is published as an Update.
    module.SendJsonApiEvent("/kiv-loot/v1/names", std::vector<std::string>{"a", "b"});
    ASSERT_EQ(host.published.size(), 2u);
    EXPECT_EQ(host.published[0].payload,
              R"({"data":["a","b"],"eventType":"Update","uri":"/kiv-loot/v1/names"})");
}

// A change sent from a native value is built with its data in place; it must carry what the
// event holding the converted value carries, small or large, and nothing when it does not convert.
TEST_F(ResourceEventsTest, AChangeOfANativeValueCarriesWhatItsConvertedEventCarries) {
    PluginVarnEvent message{"client", "sub", "type.Name", Json(R"({"b":[1,"two"],"a":null})")};
    // Forty copies make the large case. Each then gets its own clientId, so elements that were
    // swapped or reused would change the text.
    std::vector<PluginVarnEvent> messages(40, message);
    for (size_t i = 0; i < messages.size(); ++i) {
        messages[i].clientId = "client " + std::to_string(i);
    }
    // The reference path: the value is converted first and then sent inside an event. It returns a
    // copy of host.published because the next call of either lambda clears that list.
    auto viaEvent = [this](const BindingResult& converted, PluginResourceEventType type) {
        EXPECT_TRUE(converted.IsOk()) << converted.GetErrorMessage();
        PluginResourceEvent event{"/kiv-test/v1/messages/7", type, converted.value};
        host.published.clear();
        EXPECT_TRUE(module.SendEvent(kJsonApiEventName, &event, 0).HasValue());
        return host.published;
    };
    auto viaValue = [this](const auto& value, PluginResourceEventType type) {
        host.published.clear();
        module.SendJsonApiEvent(type, "/kiv-test/v1/messages/7", value);
        return host.published;
    };
    BindingRegistry* registry = module.GetApiRouter();
    const auto one = viaValue(message, PluginResourceEventType::Create);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(
        one[0].payload,
        viaEvent(ConvertToValue(registry, message), PluginResourceEventType::Create)[0].payload);
    EXPECT_EQ(one[1].payload, one[0].payload);
    const auto many = viaValue(messages, PluginResourceEventType::Update);
    ASSERT_EQ(many.size(), 2u);
    EXPECT_EQ(
        many[0].payload,
        viaEvent(ConvertToValue(registry, messages), PluginResourceEventType::Update)[0].payload);

    struct Unregistered {
        int32_t x = 0;
    };
    // The list is cleared before the send, so an empty result means that this failed conversion
    // published under neither of the two names.
    EXPECT_TRUE(viaValue(Unregistered{}, PluginResourceEventType::Update).empty());
}

// Changes of one type published on two threads at once: each carries its own value whole,
// whichever of them holds the value the type keeps for the next one.
TEST_F(ResourceEventsTest, ChangesOfOneTypeOnTwoThreadsEachCarryTheirOwnValue) {
    // The replacement below captures nothing, so it reaches the test's data through these statics.
    // The mutex guards the shared list, as both threads publish at the same time.
    static std::mutex mutex;
    static std::vector<std::string>* payloads = nullptr;
    std::vector<std::string> seen;
    payloads = &seen;
    host.Api()->PublishEvent = [](HostApi*, const HostEvent* event) {
        BindingProperty value;
        HostValueResult error{};
        (void)FromHostValue(error, value, event->payload, "payload");
        // Releases whatever the conversion left in error. The payload is read before the lock is
        // taken, so the two threads may overlap in that part.
        FreeHostValueResult(error);
        const std::lock_guard lock(mutex);
        payloads->push_back(ToJson(value, nullptr, ""));
        return int32_t{0};
    };
    constexpr int kEach = 300;
    auto publish = [this](const std::string& side) {
        for (int i = 0; i < kEach; ++i) {
            // Every member can be derived from the id: "left7" has subtopic "left", type
            // "left.Type" and, as 7 is odd, a text body. Switching between object and text bodies
            // would expose remains of an earlier value.
            const std::string id = side + std::to_string(i);
            module.SendJsonApiEvent(
                "/kiv-test/v1/messages/" + id,
                PluginVarnEvent{id, side, side + ".Type",
                                Json(i % 2 == 0 ? R"({"n":[1,2]})" : R"("text")")});
        }
    };
    std::thread left(publish, "left");
    std::thread right(publish, "right");
    left.join();
    right.join();
    // Two threads send 300 changes each, and each change is published under two names, which makes
    // 1200 payloads.
    ASSERT_EQ(seen.size(), 4u * kEach);
    for (const std::string& text : seen) {
        const BindingProperty event = Json(text.c_str());
        const BindingProperty& data = event.FindMember("data");
        const std::string& id = data.FindMember("clientId").GetString();
        const std::string& side = data.FindMember("subtopic").GetString();
        ASSERT_EQ(event.FindMember("uri").GetString(), "/kiv-test/v1/messages/" + id) << text;
        ASSERT_EQ(id.rfind(side, 0), 0u) << text;
        ASSERT_EQ(data.FindMember("typeName").GetString(), side + ".Type") << text;
        // Cuts the side off to get the number back: "right12" without its 5 letters gives 12,
        // which is even, so the body must be the object.
        const int i = std::stoi(id.substr(side.size()));
        ASSERT_EQ(ToJson(data.FindMember("body"), nullptr, ""),
                  i % 2 == 0 ? R"({"n":[1,2]})" : R"("text")")
            << text;
    }
}

// Observers and handlers that change their own table entries while they run.
TEST_F(ResourceEventsTest, HandlersMayReplaceOrDropThemselvesWhileRunning) {
    int replaced = 0;
    int later = 0;
    module.ObserveResource<BindingProperty>(
        "/self/v1/a", [&](const ResourceUpdate<BindingProperty>& update) {
            // Observing an exact URI also brings a first read. Without this check that read would
            // already replace the observer, and the counts below would not be about the delivered
            // event.
            if (update.eventType != PluginResourceEventType::Update) {
                return;
            }
            // Drops the last subscription of the name being delivered, then observes anew.
            module.UnobserveResource("/self/v1/a");
            module.ObserveResource<BindingProperty>(
                "/self/v1/a", [&](const ResourceUpdate<BindingProperty>& next) {
                    later += next.eventType == PluginResourceEventType::Update ? 1 : 0;
                });
            ++replaced;
        });
    host.Deliver("OnJsonApiEvent_self_v1_a", ResourceEvent("/self/v1/a", "Update", "{}"));
    EXPECT_EQ(replaced, 1);
    // Only the new observer may answer this time: replaced stays at 1 while later rises to 1.
    host.Deliver("OnJsonApiEvent_self_v1_a", ResourceEvent("/self/v1/a", "Update", "{}"));
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(later, 1);

    // A pattern observer that adds many patterns rehashes the table being walked.
    int adds = 0;
    module.ObserveResource<BindingProperty>(
        "/grow/v1/x/*", [&](const ResourceUpdate<BindingProperty>&) {
            for (int i = 0; i < 64; ++i) {
                module.ObserveResource<BindingProperty>(
                    "/grow/v1/x/" + std::to_string(adds++) + "/*",
                    [](const ResourceUpdate<BindingProperty>&) {});
            }
        });
    host.Deliver("OnJsonApiEvent_grow_v1_x", ResourceEvent("/grow/v1/x/y", "Update", "1"));
    EXPECT_EQ(adds, 64);
    EXPECT_GE(module.wildcardObservers.size(), 65u);

    // A backend handler that subscribes its own type again.
    int messages = 0;
    // The first message adds 1 and puts the second handler in place of the one still running; the
    // next message adds 10. The total of 11 shows replacement, since keeping both handlers would
    // give at least 12.
    module.SubscribeVarnEvent("a.b", [&](const PluginVarnEvent&) {
        ++messages;
        module.SubscribeVarnEvent("a.b", [&](const PluginVarnEvent&) { messages += 10; });
    });
    BindingProperty message;
    message["typeName"].SetString("a.b");
    host.Deliver("OnVarnEvent_a_b", message);
    host.RunCallbacks();
    host.Deliver("OnVarnEvent_a_b", message);
    host.RunCallbacks();
    EXPECT_EQ(messages, 11);
}

TEST_F(ResourceEventsTest, BackendMessagesRunLaterInTasksWithTheirOwnCopies) {
    std::vector<std::string> bodies;
    module.SubscribeVarnEvent("x.y.z", [&](const PluginVarnEvent& message) {
        bodies.push_back(message.subtopic + ":" + message.body.GetString());
    });
    EXPECT_EQ(host.calls, std::vector<std::string>{"SubscribeEvent OnVarnEvent_x_y_z 77 1"});
    for (const char* subtopic : {"first", "second"}) {
        // This message is gone at the end of each pass, before any task runs, so a task that only
        // referred to it would read a dead object.
        BindingProperty message;
        message["typeName"].SetString("x.y.z");
        message["subtopic"].SetString(subtopic);
        message["body"].SetString("b");
        host.Deliver("OnVarnEvent_x_y_z", message);
    }
    EXPECT_TRUE(bodies.empty()) << "nothing runs inside the event callback";
    ASSERT_EQ(host.callbacks.size(), 2u);
    EXPECT_EQ(host.callbacks[0].label, "Event: OnVarnEvent (x.y.z)");
    EXPECT_EQ(host.callbacks[0].delay, 0.0);
    host.RunCallbacks();
    EXPECT_EQ(bodies, (std::vector<std::string>{"first:b", "second:b"}));

    // A type without a handler under a subscribed name schedules nothing.
    BindingProperty other;
    // It shares the subscribed event name but is looked up by its typeName, for which there is no
    // handler.
    other["typeName"].SetString("other");
    host.Deliver("OnVarnEvent_x_y_z", other);
    EXPECT_TRUE(host.callbacks.empty());
}

struct Dialog {
    std::string msgId;
    int32_t level = 0;
};

TEST_F(ResourceEventsTest, TypedBackendHandlersDropBodiesThatDoNotConvert) {
    // Registered before any body is delivered, because the conversion to Dialog needs the type's
    // fields.
    module.GetApiRouter()
        ->RegisterType<Dialog>("Dialog")
        .Field("msgId", &Dialog::msgId)
        .Field("level", &Dialog::level);
    std::vector<std::string> seen;
    module.SubscribeVarnEvent<Dialog>("d.Dialog",
                                      [&](const Dialog& dialog) { seen.push_back(dialog.msgId); });
    // Only the object converts. A null body is dropped too and does not become a default Dialog,
    // which would have added an empty msgId to the list.
    for (const char* body : {R"({"msgId":"m1","level":2})", "null", R"("text")"}) {
        BindingProperty message;
        message["typeName"].SetString("d.Dialog");
        message["body"] = Json(body);
        host.Deliver("OnVarnEvent_d_Dialog", message);
    }
    host.RunCallbacks();
    EXPECT_EQ(seen, std::vector<std::string>{"m1"});
}

}  // namespace
}  // namespace Ostrel
