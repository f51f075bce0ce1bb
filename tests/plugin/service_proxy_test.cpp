#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/app_module.h"
#include "plugin/telemetry_sink.h"
#include "tests/common/recording_log_target.h"
#include "tests/plugin/recording_host.h"

namespace Ostrel {
namespace {

using Testing::LoggerTest;
using Testing::RecordingHost;

struct Reward {
    std::string name;
    int32_t count = 0;
};

class RewardModule : public AppModule {
public:
    void RegisterApi() override {
        router->RegisterType<Reward>("Reward")
            .Field("name", &Reward::name)
            .Field("count", &Reward::count);
        serverClassNames["Reward"] = "com.example.Reward";
    }
};

// Answers the uuid request with a fixed uuid and any other request with an empty success.
void AnswerUuid(RecordingHost& host, const char* uuid) {
    host.onRequest = [uuid](HostResponse* out, const HostRequest*) {
        (void)SetHostString(out->result.value, uuid);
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
    const std::string wait = "BeginWait Wait: future<" +
                             std::string(StaticType<MaybeType<Failure, Reward>>::Get()->name) +
                             "> 0";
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
    DeliverReply("OnServiceProxyUuidEvent", "u-2", "not json");
    EXPECT_TRUE(results.empty()) << "the callback never runs inside the delivery";
    ASSERT_EQ(host.callbacks.size(), 1u);
    EXPECT_EQ(host.callbacks[0].label, "loot.craft");
    host.RunCallbacks();
    EXPECT_EQ(
        results,
        (std::vector<std::string>{"Failed to deserialize response payload \"not json\" to a " +
                                  std::string(StaticType<Reward>::Get()->name)}));
}

TEST_F(ServiceProxyTest, SessionInvokeTagsServerClassNames) {
    std::string body;
    host.onRequest = [&](HostResponse*, const HostRequest* request) {
        const uint32_t count = request->argumentCount;
        if (std::string(request->url) != kSessionInvokeUrl) {
            return;
        }
        ASSERT_EQ(count, 3u);
        BindingProperty list;
        HostValueResult error{};
        ASSERT_TRUE(FromHostValue(error, list, request->arguments[2].value, "list"));
        body = ToJson(list, nullptr, "");
    };
    MaybeType<Failure, void> sent =
        module.InvokeVarnAndAwait("messaging", "ack", Reward{"token", 1});
    EXPECT_TRUE(sent.HasValue());
    EXPECT_EQ(body, R"([{"__class":"com.example.Reward","count":1,"name":"token"}])");

    std::future<MaybeType<Failure, void>> telemetry =
        module.GetTelemetry()->Send("boot", {{"k", "v"}});
    EXPECT_TRUE(telemetry.get().HasValue());
}

}  // namespace
}  // namespace Ostrel
