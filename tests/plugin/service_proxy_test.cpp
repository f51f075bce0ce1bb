/*
 * Checks calls to a remote service from the uuid request to the reply, against a recording host. A
 * call posts for a uuid, is recorded as pending under it, and completes when a reply event with
 * the same uuid arrives, either through a future that Await waits on by yielding to the host or
 * through a callback run as a host task. Replies may also arrive before their uuid, from another
 * thread or during shutdown. The tests steer this by setting host.onRequest and host.onYield
 * before the call, since both run inside it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "plugin/app_module.h"
#include "plugin/telemetry_sink.h"
#include "tests/common/recording_log_target.h"
#include "tests/plugin/recording_host.h"

namespace Ostrel {
namespace {

using Testing::LoggerTest;
using Testing::RecordingHost;

// Serves both as an argument and as the awaited result. A reply need not carry every member:
// {"name":"early"} and {"count":3} both convert.
struct Reward {
    std::string name;
    int32_t count = 0;
};

// Never registered, so it does not convert.
struct Stray {
    int32_t x = 0;
};

// Makes the tables of pending calls and early replies public, so tests can check that nothing is
// left behind in them.
class RewardModule : public AppModule {
public:
    using AppModuleBase::earlyReplyOrder;
    using AppModuleBase::pendingServiceProxyRequests;
    using AppModuleBase::serviceProxyResponses;

    void RegisterApi() override {
        router->RegisterType<Reward>("Reward")
            .Field("name", &Reward::name)
            .Field("count", &Reward::count);
        // Maps the registered type name to the name a session invoke writes as "__class" beside
        // the object's own members.
        serverClassNames["Reward"] = "com.example.Reward";
    }
};

// Answers the uuid request with a fixed uuid and any other request with an empty success.
void AnswerUuid(RecordingHost& host, const char* uuid) {
    // The handler does not look at the request, so every request gets this uuid. It keeps only the
    // pointer, so the text must live as long as the handler is installed, as literals do.
    host.onRequest = [uuid](HostResponse* out, const HostRequest*) {
        (void)SetHostString(out->result.value, uuid);
        // The string put into the response above has to be released by whoever made it, so the
        // response carries the matching release function with it.
        out->cleanup = [](HostResponse* response) { FreeHostValueResult(response->result); };
    };
}

class ServiceProxyTest : public LoggerTest {
protected:
    void SetUp() override {
        LoggerTest::SetUp();
        PluginRegistration record{};
        record.majorVersion = 18;
        module.Register(&record, "kiv-test");
        ASSERT_TRUE(module.Initialize(host.Services()));
    }

    // The payload is JSON held inside a string, so it is parsed apart from the reply around it.
    // The status stays "OK" even when an error is given, which means the error text alone makes a
    // reply fail.
    void DeliverReply(const char* event, const std::string& uuid, const std::string& payload,
                      const std::string& error = "") {
        BindingProperty reply;
        reply["uuid"].SetString(uuid);
        reply["serviceName"].SetString("loot");
        reply["methodName"].SetString("craft");
        reply["payload"].SetString(payload);
        reply["status"].SetString("OK");
        reply["error"].SetString(error);
        host.Deliver(event, reply);
    }

    RecordingHost host;
    RewardModule module;
};

TEST_F(ServiceProxyTest, PromiseFormWaitsThroughYieldsForTheReply) {
    AnswerUuid(host, "u-1");
    int yields = 0;
    host.onYield = [&] {
        // The reply exists only from the third yield on, so the call can finish only if Await
        // keeps yielding until then.
        if (++yields == 3) {
            DeliverReply("OnServiceProxyUuidEvent", "u-1", R"({"name":"chest","count":2})");
        }
    };
    host.calls.clear();
    MaybeType<Failure, Reward> result = module.CallServiceProxyAndAwait<Reward>(
        "loot", "craft", std::vector<std::string>{"a", "b"});
    ASSERT_TRUE(result.HasValue()) << result.GetFailure().Message();
    EXPECT_EQ(result.Value().name, "chest");
    EXPECT_EQ(result.Value().count, 2);
    // The wait is labelled with the full name of the awaited type. The expected list has one
    // request and then exactly three yields between the begin and the end of a single wait.
    const std::string wait =
        "BeginWait Wait: future<" +
        std::string(StaticType<MaybeType<Failure, Reward>>::GetFullForm()->name) + "> 0";
    EXPECT_EQ(host.calls, (std::vector<std::string>{
                              "Request 6 /kiv-login/v1/service-proxy-uuid-requests (4 arguments, "
                              "handle 77)",
                              wait, "Yield", "Yield", "Yield", "EndWait"}));
}

TEST_F(ServiceProxyTest, CallbackFormRunsInATaskLabelledServiceAndMethod) {
    AnswerUuid(host, "u-2");
    std::vector<std::string> results;
    module.CallServiceProxy<Reward>(
        "loot", "craft", std::vector<int64_t>{1, 2}, [&](MaybeType<Failure, Reward> result) {
            results.push_back(result.HasValue() ? result.Value().name
                                                : std::string(result.GetFailure().Message()));
        });
    // A payload that does not parse takes the same path as a good one: delivery only schedules the
    // task, and the callback then gets a failure in place of a value.
    DeliverReply("OnServiceProxyUuidEvent", "u-2", "not json");
    EXPECT_TRUE(results.empty()) << "the callback never runs inside the delivery";
    ASSERT_EQ(host.callbacks.size(), 1u);
    EXPECT_EQ(host.callbacks[0].label, "loot.craft");
    host.RunCallbacks();
    EXPECT_EQ(
        results,
        (std::vector<std::string>{"Failed to deserialize response payload \"not json\" to a " +
                                  std::string(StaticType<Reward>::GetFullForm()->name)}));
}

TEST_F(ServiceProxyTest, SessionInvokeTagsServerClassNames) {
    std::string body;
    host.onRequest = [&](HostResponse*, const HostRequest* request) {
        const uint32_t count = request->argumentCount;
        // This handler sees every request, so those for other URLs are left alone with their
        // default response.
        if (std::string(request->url) != kSessionInvokeUrl) {
            return;
        }
        ASSERT_EQ(count, 3u);
        BindingProperty list;
        HostValueResult error{};
        // The third argument is the list of call arguments. The single Reward passed below arrives
        // as a list with one element, and "__class" comes first because the members are sorted.
        ASSERT_TRUE(FromHostValue(error, list, request->arguments[2].value, "list"));
        body = ToJson(list, nullptr, "");
    };
    MaybeType<Failure, void> sent =
        module.InvokeVarnAndAwait("messaging", "ack", Reward{"token", 1});
    EXPECT_TRUE(sent.HasValue());
    EXPECT_EQ(body, R"([{"__class":"com.example.Reward","count":1,"name":"token"}])");

    std::future<MaybeType<Failure, void>> telemetry =
        module.GetTelemetry()->Send("boot", {{"k", "v"}});
    // Plain get() does not yield to the host, so the test would hang here if this future needed a
    // yield to complete.
    EXPECT_TRUE(telemetry.get().HasValue());
}

TEST_F(ServiceProxyTest, ReplyBeforeTheUuidReturnsCompletesWhenTheCallIsRecorded) {
    host.onRequest = [this](HostResponse* out, const HostRequest*) {
        // Delivered while the request is still running, when the module cannot yet know that this
        // uuid belongs to its call. The reply has to be kept until the uuid is returned.
        DeliverReply("OnServiceProxyUuidEvent", "u-early", R"({"name":"early"})");
        (void)SetHostString(out->result.value, "u-early");
        out->cleanup = [](HostResponse* response) { FreeHostValueResult(response->result); };
    };
    host.calls.clear();
    MaybeType<Failure, Reward> result =
        module.CallServiceProxyAndAwait<Reward>("loot", "craft", BindingProperty());
    ASSERT_TRUE(result.HasValue());
    EXPECT_EQ(result.Value().name, "early");
    EXPECT_EQ(host.calls.size(), 1u) << "a ready future makes no host call";
}

// A reply may come before the uuid of its call; one kept for that is held only while uuid
// requests are out, at most one per request, so whatever a host sends the table stays bounded.
TEST_F(ServiceProxyTest, RepliesBeforeTheirUuidAreKeptOnlyWhileARequestIsOut) {
    size_t keptInside = 0;
    host.onRequest = [&](HostResponse* out, const HostRequest*) {
        // With one request out there is room for one reply, and a newer one pushes out the older.
        // After the strays, "old" takes that place and "new" then overwrites it under the same
        // key.
        for (int stray = 0; stray < 1000; ++stray) {
            DeliverReply("OnServiceProxyUuidEvent", "u-stray-" + std::to_string(stray), "{}");
        }
        // A second reply under the call's own key replaces the first.
        DeliverReply("OnServiceProxyUuidEvent", "u-own", R"({"name":"old"})");
        DeliverReply("OnServiceProxyUuidEvent", "u-own", R"({"name":"new"})");
        // Read inside the request because the kept reply is taken out as soon as the call is
        // recorded, after which the table is empty.
        keptInside = module.serviceProxyResponses.size();
        (void)SetHostString(out->result.value, "u-own");
        out->cleanup = [](HostResponse* response) { FreeHostValueResult(response->result); };
    };
    MaybeType<Failure, Reward> result =
        module.CallServiceProxyAndAwait<Reward>("loot", "craft", std::vector<int64_t>{});
    ASSERT_TRUE(result.HasValue()) << result.GetFailure().Message();
    EXPECT_EQ(result.Value().name, "new");
    EXPECT_EQ(keptInside, 1u) << "one request was out";
    EXPECT_TRUE(module.serviceProxyResponses.empty());
    // The order list has to shrink together with the table, or it would go on naming replies that
    // are gone.
    EXPECT_TRUE(module.earlyReplyOrder.empty());

    // With no request out, a reply nobody waits for is not kept at all.
    for (int stray = 0; stray < 1000; ++stray) {
        DeliverReply("OnServiceProxyUuidEvent", "u-late-" + std::to_string(stray), "{}");
    }
    EXPECT_TRUE(module.serviceProxyResponses.empty());
    EXPECT_TRUE(module.pendingServiceProxyRequests.empty());
}

TEST_F(ServiceProxyTest, RepliesThatFailKeepTheirTexts) {
    const std::string type = StaticType<Reward>::GetFullForm()->name;
    // The first case has a good payload, so its error text must win. The others have no error: an
    // empty payload is no default Reward, a list is no object, and a text is no count. The payload
    // is quoted in the message as it came, without escaping.
    const struct {
        const char* payload;
        const char* error;
        std::string message;
    } cases[] = {
        {R"({"name":"x"})", "Service unavailable", "Service unavailable"},
        {"", "", "Failed to deserialize response payload \"\" to a " + type},
        {"[1,2]", "", "Failed to deserialize response payload \"[1,2]\" to a " + type},
        {"{\"count\":\"many\"}", "",
         "Failed to deserialize response payload \"{\"count\":\"many\"}\" to a " + type},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new uuid for each case keeps a reply from meeting the call of an earlier one.
        const std::string uuid = "u-" + std::to_string(n++);
        host.onRequest = [uuid](HostResponse* out, const HostRequest*) {
            (void)SetHostString(out->result.value, uuid.c_str());
            out->cleanup = [](HostResponse* response) { FreeHostValueResult(response->result); };
        };
        std::future<MaybeType<Failure, Reward>> future =
            module.CallServiceProxyAsync<Reward>("loot", "craft", std::vector<std::string>{});
        // The reply comes before Await is called, so the future is already complete when it is
        // handed over.
        DeliverReply("OnServiceProxyUuidEvent", uuid, c.payload, c.error);
        MaybeType<Failure, Reward> result = module.Await(std::move(future));
        ASSERT_TRUE(result.IsFailure()) << c.payload;
        EXPECT_EQ(result.GetFailure().Message(), c.message);
        EXPECT_EQ(result.GetFailure().Code(), 0);
    }
}

TEST_F(ServiceProxyTest, SubmitErrorsReachTheCaller) {
    // The uuid POST fails.
    host.onRequest = [](HostResponse* out, const HostRequest*) {
        // The host's 503 and its error text arrive together, but the caller sees only the text,
        // wrapped with the method and URL of the request.
        SetHostValueResultError(out->result, "login plugin down");
        out->status = 503;
        out->cleanup = [](HostResponse* response) { FreeHostValueResult(response->result); };
    };
    MaybeType<Failure, Reward> posted =
        module.CallServiceProxyAndAwait<Reward>("loot", "craft", std::vector<int64_t>{});
    ASSERT_TRUE(posted.IsFailure());
    EXPECT_STREQ(posted.GetFailure().Message(),
                 "Error response for POST /kiv-login/v1/service-proxy-uuid-requests: login plugin "
                 "down");
    EXPECT_EQ(posted.GetFailure().Code(), 0) << "only the message is passed on";

    // An empty uuid, and one that is already pending, are refused.
    AnswerUuid(host, "");
    MaybeType<Failure, Reward> empty =
        module.CallServiceProxyAndAwait<Reward>("loot", "craft", std::vector<int64_t>{});
    ASSERT_TRUE(empty.IsFailure());
    EXPECT_STREQ(empty.GetFailure().Message(), "Service proxy request loot.craft got no uuid");

    AnswerUuid(host, "u-same");
    // Left without a reply on purpose, so its uuid is still pending when the second call gets the
    // same one. Refusing the second keeps the first entry in place; overwriting it would leave
    // this future without its reply.
    std::future<MaybeType<Failure, Reward>> first =
        module.CallServiceProxyAsync<Reward>("loot", "craft", std::vector<int64_t>{});
    MaybeType<Failure, Reward> second =
        module.CallServiceProxyAndAwait<Reward>("loot", "craft", std::vector<int64_t>{});
    ASSERT_TRUE(second.IsFailure());
    EXPECT_STREQ(second.GetFailure().Message(),
                 "Service proxy request loot.craft got uuid u-same, which is already pending");
    DeliverReply("OnServiceProxyUuidEvent", "u-same", R"({"name":"first"})");
    MaybeType<Failure, Reward> firstResult = module.Await(std::move(first));
    ASSERT_TRUE(firstResult.HasValue()) << "the earlier call still gets its reply";
    EXPECT_EQ(firstResult.Value().name, "first");

    // Arguments that do not convert.
    MaybeType<Failure, Reward> unconvertible =
        module.CallServiceProxyAndAwait<Reward>("loot", "craft", Stray{});
    ASSERT_TRUE(unconvertible.IsFailure());
    EXPECT_EQ(std::string(unconvertible.GetFailure().Message()),
              "Failed to convert type " + std::string(StaticType<Stray>::Get()->name) +
                  " to BindingProperty for serialization");
}

// Mends replies kept for ever: a method event can meet no call (calls are keyed by uuid), so it
// is dropped with a log line instead of being stored.
TEST_F(ServiceProxyTest, MethodEventsAreDroppedAndAsyncEventsOnlyLogged) {
    Testing::RecordingLogTarget log;
    log.Attach();
    AnswerUuid(host, "u-m");
    int completions = 0;
    module.CallServiceProxy<Reward>("loot", "craft", std::vector<int64_t>{},
                                    [&](MaybeType<Failure, Reward>) { ++completions; });
    // Both events carry the uuid of the pending call, and still neither may complete it.
    DeliverReply("OnServiceProxyMethodEvent", "u-m", "{}");
    DeliverReply("OnServiceProxyAsyncEvent", "u-m", "{}");
    host.RunCallbacks();
    EXPECT_EQ(completions, 0) << "no call is keyed by service and method";
    EXPECT_TRUE(module.serviceProxyResponses.empty());
    // Looks through all records because the module may log other lines as well; level and text
    // must both match.
    auto logged = [&](int32_t level, const std::string& message) {
        for (const Testing::WrittenRecord& record : log.records) {
            if (record.level == level && record.message == message) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(logged(
        kLogWarn, "kiv-test: Dropped service proxy reply loot.craft: no request waits for it"));
    EXPECT_TRUE(logged(kLogError,
                       "kiv-test: Could not find registered handler for async service proxy event "
                       "loot.craft"));
    // The call is still pending after the two events above, so the proper reply completes it
    // exactly once.
    DeliverReply("OnServiceProxyUuidEvent", "u-m", "{}");
    host.RunCallbacks();
    EXPECT_EQ(completions, 1);
}

// A host may run a task due at once inside ScheduleCallback; a callback run so that calls the
// service again must not meet the service-proxy mutex still held by the matching pass.
TEST_F(ServiceProxyTest, ACallbackRunInsideTheScheduleMayCallAgain) {
    int uuids = 0;
    host.onRequest = [&uuids](HostResponse* out, const HostRequest*) {
        (void)SetHostString(out->result.value, ("u-" + std::to_string(++uuids)).c_str());
        out->cleanup = [](HostResponse* response) { FreeHostValueResult(response->result); };
    };
    host.runDueCallbacksInside = true;
    std::vector<std::string> results;
    // Held in a named std::function so that it can pass itself on. Only the first result calls
    // again, which ends the chain after two calls.
    std::function<void(MaybeType<Failure, Reward>)> callback = [&](MaybeType<Failure, Reward> r) {
        results.push_back(r.HasValue() ? r.Value().name : std::string(r.GetFailure().Message()));
        if (results.size() == 1) {
            module.CallServiceProxy<Reward>("loot", "craft", std::vector<std::string>{"again"},
                                            callback);
        }
    };
    // A deadlock would hang here for good; the watchdog turns it into a failure.
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread run([&] {
        module.CallServiceProxy<Reward>("loot", "craft", std::vector<std::string>{"first"},
                                        callback);
        // This delivery runs the callback before it returns, and that submits the second call.
        // Only then is u-2 pending for the next line to answer.
        DeliverReply("OnServiceProxyUuidEvent", "u-1", R"({"name":"first"})");
        DeliverReply("OnServiceProxyUuidEvent", "u-2", R"({"name":"second"})");
        done.set_value();
    });
    if (finished.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the callback deadlocked on the service-proxy mutex";
        // The stuck thread can be neither joined nor destroyed while joinable, so ending the
        // process is the only way out of the test.
        std::abort();
    }
    run.join();
    EXPECT_EQ(results, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(host.callbacks.empty());
}

TEST_F(ServiceProxyTest, RepliesFromASecondThreadWakeTheWaiter) {
    AnswerUuid(host, "u-thread");
    std::thread replier;
    host.onYield = [&] {
        // The thread is not joinable until it is first assigned, so only the first yield starts
        // one and later yields just wait.
        if (!replier.joinable()) {
            replier = std::thread([this] {
                PluginServiceProxyResponse reply{"u-thread",       "loot", "craft",
                                                 R"({"count":3})", "OK",   ""};
                // Calls the module's handler directly from the second thread, without going
                // through the host.
                module.OnServiceProxyUuidEvent(reply);
            });
        }
        // The host's yield cap counts yields: give a loaded machine time to run the replier.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    MaybeType<Failure, Reward> result =
        module.CallServiceProxyAndAwait<Reward>("loot", "craft", std::vector<int64_t>{});
    // Joined before the assertions, because an ASSERT that returned early would destroy a joinable
    // thread and end the process.
    replier.join();
    ASSERT_TRUE(result.HasValue());
    EXPECT_EQ(result.Value().count, 3);
}

TEST_F(ServiceProxyTest, FinalizingRefusesNewCalls) {
    AnswerUuid(host, "u-late");
    module.BeginFinalizing();
    host.calls.clear();
    std::vector<std::string> results;
    // The refusal is not reported inside this call either: it goes through a task with the usual
    // label, so callers see the same order as for a real reply.
    module.CallServiceProxy<Reward>("loot", "craft", std::vector<int64_t>{},
                                    [&](MaybeType<Failure, Reward> result) {
                                        results.push_back(result.GetFailure().Message());
                                    });
    ASSERT_EQ(host.callbacks.size(), 1u);
    EXPECT_EQ(host.callbacks[0].label, "loot.craft");
    host.RunCallbacks();
    EXPECT_EQ(results, std::vector<std::string>{"Finalizing"});
    MaybeType<Failure, Reward> awaited =
        module.CallServiceProxyAndAwait<Reward>("loot", "craft", std::vector<int64_t>{});
    ASSERT_TRUE(awaited.IsFailure());
    EXPECT_STREQ(awaited.GetFailure().Message(), "Finalizing");
    // The list was cleared before both calls, so it covers the callback form as well as the
    // awaited one.
    for (const std::string& call : host.calls) {
        EXPECT_EQ(call.rfind("Request", 0), std::string::npos) << "nothing is posted";
    }
}

using ServiceProxyDeathTest = ServiceProxyTest;

// GoogleTest runs suites whose names end in DeathTest before the others, which is why the fixture
// is used under a second name here.
TEST_F(ServiceProxyDeathTest, BrokenFuturesOfALivingModuleAreFatal) {
    using Future = std::future<MaybeType<Failure, int>>;
    // Moves the promise into an inner scope where it dies without a value, so the returned future
    // holds a broken-promise error. The default-made future in the last check has no shared state
    // at all.
    auto broken = [] {
        std::promise<MaybeType<Failure, int>> promise;
        Future future = promise.get_future();
        { auto dropped = std::move(promise); }
        return future;
    };
    EXPECT_DEATH((void)module.Await(broken()), "Expression: KSQ-6D828C10");
    EXPECT_DEATH((void)module.Await(Future()), "Expression: KSQ-6D828C10");
}

// A module that says when it is destroyed.
class WatchedModule : public RewardModule {
public:
    // Takes a pointer to a flag outside the object, since the module cannot be asked anything once
    // it is gone.
    explicit WatchedModule(bool* destroyed) : destroyed_(destroyed) {}
    ~WatchedModule() override { *destroyed_ = true; }

private:
    bool* destroyed_;
};

TEST_F(LoggerTest, ShutdownDuringAWaitEndsItAndDeletesWhenTheHandlerReturns) {
    RecordingHost host;
    bool destroyed = false;
    // Made with new because ShutdownPlugin takes over its deletion. After the shutdown the test
    // may use it only inside the task, which delays that deletion.
    auto* module = new WatchedModule(&destroyed);
    PluginRegistration record{};
    record.majorVersion = 18;
    module->Register(&record, "kiv-test");
    ASSERT_TRUE(InitializePlugin(module, host.Services()));
    AnswerUuid(host, "u-wait");
    std::vector<std::string> steps;
    host.onYield = [&] {
        // Shuts down once, on the first yield. At that point the task and its await are still on
        // the stack and use the module, so the shutdown may only mark it for deletion.
        if (steps.empty()) {
            steps.push_back("shutdown");
            ShutdownPlugin(module);
            steps.push_back(destroyed ? "deleted at once" : "kept while waiting");
        }
    };
    (void)module->ScheduleTask(
        "waiter",
        [&] {
            MaybeType<Failure, Reward> result =
                module->CallServiceProxyAndAwait<Reward>("loot", "craft", std::vector<int64_t>{});
            steps.push_back(result.IsFailure() ? result.GetFailure().Message() : "value");
            // The module is still whole: it can be asked again, and refuses.
            std::string again = module->SubmitServiceProxyRequest(
                "loot", "craft", std::vector<int64_t>{}, [](const PluginServiceProxyResponse&) {});
            steps.push_back(again);
        },
        SteadyClock::now());
    host.calls.clear();
    // Runs the waiter, and with it the nested yield, the shutdown and the refused second request.
    // The deletion has to be done by the time this returns.
    host.RunCallbacks();
    EXPECT_EQ(steps, (std::vector<std::string>{"shutdown", "kept while waiting", "Finalizing",
                                               "Finalizing"}));
    EXPECT_TRUE(destroyed) << "deleted once the task returned";
    int unsubscribes = 0;
    for (const std::string& call : host.calls) {
        unsubscribes += call.rfind("UnsubscribeEvent", 0) == 0 ? 1 : 0;
    }
    // The test subscribes to nothing itself, so these are the three subscriptions the module made
    // during initialization.
    EXPECT_EQ(unsubscribes, 3);
}

TEST_F(ServiceProxyTest, ShutdownWithCallsPendingCallsNoCompletion) {
    // Uses a module and a host of its own, since the fixture's module is a member and must not be
    // handed to ShutdownPlugin.
    auto* doomed = new RewardModule;
    RecordingHost other;
    PluginRegistration record{};
    record.majorVersion = 18;
    doomed->Register(&record, "kiv-test");
    ASSERT_TRUE(doomed->Initialize(other.Services()));
    AnswerUuid(other, "u-pending");
    int completions = 0;
    doomed->CallServiceProxy<Reward>("loot", "craft", std::vector<int64_t>{},
                                     [&](MaybeType<Failure, Reward>) { ++completions; });
    doomed->Subscribe("/a/b/c");
    doomed->SubscribeVarnEvent("t.T", [](const PluginVarnEvent&) {});
    // Cleared just before the shutdown, so the list then holds only what the shutdown causes.
    other.calls.clear();
    ShutdownPlugin(doomed);
    // Would run a completion if the shutdown had scheduled one for the unanswered call.
    other.RunCallbacks();
    EXPECT_EQ(completions, 0);
    // Three subscriptions from initialization, one for the resource and one for the backend type
    // are undone. The exact total leaves no room for another call.
    EXPECT_EQ(other.calls.size(), 5u);
}

}  // namespace
}  // namespace Ostrel
