/*
 * Checks the simulated back end that answers a plugin's service calls. Some tests load the raw
 * plugin and send it a front-end request, which it turns into a POST to the back end; the reply
 * comes back later as an event matched by uuid, and the plugin's answer and the host's transcript
 * show the result. Other tests hand requests or replies straight to the back end without a plugin.
 * A service must be added before it is called, and each test builds its own host, so recorded
 * calls and uuid numbers start afresh.
 */
#include "host/backend_services.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "binding/codecs/json_writer.h"
#include "host/simulated_host.h"
#include "tests/host/raw_plugin_fixture.h"

namespace Ostrel::Host {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// The back end of a new host hands out numbered uuids starting here, so replies can be compared as
// exact text.
constexpr const char kFirstUuid[] = "00000000-0000-4000-8000-000000000001";

// Sets both the delay and the yield count whatever the timing is. The tests can then show that a
// timing uses only its own value: Delayed moves the clock by 2 s, OnYield replies at the third
// yield, and Queued does neither.
ServiceReply Timed(ReplyTiming timing) {
    ServiceReply reply = ServiceReply::Payload(ParseJsonValue(R"({"a":1})"), timing);
    reply.delay = 2s;
    reply.yields = 3;
    return reply;
}

// The payload is JSON text inside a JSON string, so its own quotes are escaped once more: {"a":1}
// is carried as "{\"a\":1}".
std::string ReplyBody(const std::string& uuid) {
    return R"({"error":"","payload":"{\"a\":1}","uuid":")" + uuid + "\"}";
}

TEST(BackendServicesTest, AServiceCallGetsAUuidAndItsReplyByTiming) {
    using K = CrossingKind;
    struct Case {
        ReplyTiming timing;
        std::vector<CrossingKind> shape;  // after the POST
        Duration clock;
    };
    const Case cases[] = {
        {ReplyTiming::Queued,
         {K::BeginWait, K::Yield, K::Note, K::DeliverEvent, K::EndWait, K::FrontEndResponse},
         0s},
        // Delivered inside the POST: the plugin has its reply before it would wait.
        {ReplyTiming::InsidePost, {K::Note, K::DeliverEvent, K::FrontEndResponse}, 0s},
        {ReplyTiming::Delayed,
         {K::BeginWait, K::Yield, K::Note, K::DeliverEvent, K::EndWait, K::FrontEndResponse},
         2s},
        {ReplyTiming::OnYield,
         {K::BeginWait, K::Yield, K::Yield, K::Yield, K::Note, K::DeliverEvent, K::EndWait,
          K::FrontEndResponse},
         0s},
    };
    for (const Case& c : cases) {
        SimulatedHost host;
        HostedPlugin& plugin = LoadRaw(host);
        host.Backend().Add("loot.getAll", Timed(c.timing));
        // Marks the transcript after loading, so that what the plugin did while loading is left
        // out of the comparison.
        uint64_t mark = host.GetTranscript().Mark();
        FrontEndResponse reply = plugin.Call(Method::Post, "/raw/v1/call", "loot.getAll");
        EXPECT_EQ(reply.BodyJson(), ReplyBody(kFirstUuid)) << ReplyTimingName(c.timing);
        std::vector<CrossingKind> kinds = host.GetTranscript().KindsSince(mark);
        // Guards the index 2 and the iterator offset 3 used below.
        ASSERT_GE(kinds.size(), 3u);
        // Two crossings come before the POST. The shape in the table begins right after it.
        EXPECT_THAT(kinds[2], K::Request);
        EXPECT_EQ(std::vector<CrossingKind>(kinds.begin() + 3, kinds.end()), c.shape)
            << ReplyTimingName(c.timing);
        // This is the host's simulated clock, which only the Delayed case moves.
        EXPECT_EQ(host.Now(), c.clock) << ReplyTimingName(c.timing);
        EXPECT_THAT(host.Faults(), IsEmpty());
    }
}

TEST(BackendServicesTest, TheCallIsRecordedAndTheTranscriptShowsItsPost) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    host.Backend().Add("loot.getAll", Timed(ReplyTiming::Queued));
    (void)plugin.Call(Method::Post, "/raw/v1/call", "loot.getAll");
    (void)plugin.Call(Method::Post, "/raw/v1/call", "loot.getAll");
    std::vector<ServiceCall> calls = host.Backend().Calls();
    ASSERT_EQ(calls.size(), 2u);
    // The uuids count up by one per call, in the order of the calls.
    EXPECT_EQ(calls[0].uuid, kFirstUuid);
    EXPECT_EQ(calls[1].uuid, "00000000-0000-4000-8000-000000000002");
    EXPECT_EQ(calls[0].service, "loot");
    EXPECT_EQ(calls[0].method, "getAll");
    EXPECT_EQ(calls[0].clientHandle, 1u);
    // The arguments are kept both as the text that was posted and as the value parsed from it.
    EXPECT_EQ(calls[0].argumentsJson, "[]");
    EXPECT_TRUE(calls[0].arguments.IsCollection());
    // The client handle goes out as a bare number, while the argument list is a string that holds
    // JSON. The reply to the POST is only the uuid; the payload follows in the event.
    EXPECT_EQ(
        host.GetTranscript().Texts(CrossingKind::Request)[0],
        std::string("POST /kiv-login/v1/service-proxy-uuid-requests [\"loot\", \"getAll\", 1, "
                    "\"[]\"] -> 200 \"") +
            kFirstUuid + "\"");
    // The comparison is on text, so it also fixes the order of the members, which is alphabetical.
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::DeliverEvent)[0],
                HasSubstr(std::string("OnServiceProxyUuidEvent {\"error\":\"\",\"methodName\":"
                                      "\"getAll\",\"payload\":\"{\\\"a\\\":1}\",\"serviceName\":"
                                      "\"loot\",\"status\":\"OK\",\"uuid\":\"") +
                          kFirstUuid + "\"}"));
}

TEST(BackendServicesTest, ErrorsUnknownServicesAndFunctionsOfTheArguments) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    host.Backend().Add("loot.fail", ServiceReply::Error("Service unavailable"));
    // A service can also be a function that computes its reply from the recorded call.
    host.Backend().Add("loot.echo", [](const ServiceCall& call) {
        BindingProperty value;
        value.SetString(call.service + "/" + call.method + "/" + call.argumentsJson);
        return ServiceReply::Payload(value, ReplyTiming::InsidePost);
    });
    EXPECT_EQ(plugin.Call(Method::Post, "/raw/v1/call", "loot.fail").BodyJson(),
              std::string(R"({"error":"Service unavailable","payload":"","uuid":")") + kFirstUuid +
                  "\"}");
    // The payload is itself a text here, so it is quoted as JSON first and then escaped inside the
    // body.
    EXPECT_EQ(
        plugin.Call(Method::Post, "/raw/v1/call", "loot.echo").BodyJson(),
        R"({"error":"","payload":"\"loot/echo/[]\"","uuid":"00000000-0000-4000-8000-000000000002"})");
    // An unknown service gives the plugin an error and no uuid, so there is no reply to wait for.
    EXPECT_EQ(plugin.Call(Method::Post, "/raw/v1/call", "loot.none").BodyJson(),
              R"({"error":"No simulated back-end service loot.none","payload":"","uuid":""})");
    // Here the POST itself fails, with its own status and error text. ServiceReply::Error differs:
    // its POST succeeds with a uuid, and the error arrives in the reply.
    ServiceReply refused;
    refused.postError = "Proxy down";
    refused.postStatus = 503;
    host.Backend().Add("loot.refused", refused);
    EXPECT_EQ(plugin.Call(Method::Post, "/raw/v1/call", "loot.refused").BodyJson(),
              R"({"error":"Proxy down","payload":"","uuid":""})");
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::Request).back(),
                HasSubstr("-> 503 error: Proxy down"));
    // Four calls were made above, and three of them are recorded.
    EXPECT_EQ(host.Backend().Calls().size(), 3u);
}

TEST(BackendServicesTest, RepliesAsOtherEventsTwiceOrNever) {
    struct Case {
        ReplyTiming timing;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {ReplyTiming::AsMethodEvent, {"OnServiceProxyMethodEvent"}},
        {ReplyTiming::AsAsyncEvent, {"OnServiceProxyAsyncEvent"}},
        {ReplyTiming::Twice, {"OnServiceProxyUuidEvent", "OnServiceProxyUuidEvent"}},
        {ReplyTiming::Never, {}},
    };
    for (const Case& c : cases) {
        SimulatedHost host;
        ServiceCall call;
        call.uuid = "u-1";
        call.service = "loot";
        call.method = "m";
        // Reply is called directly with a hand-made call, so no plugin or POST takes part. It only
        // queues the events, and RunUntilIdle publishes them.
        host.Backend().Reply(call, Timed(c.timing));
        EXPECT_THAT(host.Published(), IsEmpty()) << "queued, not yet published";
        ASSERT_TRUE(host.RunUntilIdle().HasValue());
        std::vector<std::string> names;
        for (const PublishedEvent& event : host.Published()) {
            names.push_back(event.name);
            // The uuid is what ties an event to its call, so it must be present under the other
            // event names and in both copies of a doubled reply.
            EXPECT_EQ(event.payload.FindMember("uuid").GetString(), "u-1");
        }
        EXPECT_EQ(names, c.names) << ReplyTimingName(c.timing);
    }
}

TEST(BackendServicesTest, AReplyMayComeFromAnotherThread) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    host.Backend().Add("loot.getAll", Timed(ReplyTiming::FromThread));
    EXPECT_EQ(plugin.Call(Method::Post, "/raw/v1/call", "loot.getAll").BodyJson(),
              ReplyBody(kFirstUuid));
    // Joined before the transcript is counted, so that a thread still running cannot add to it
    // afterwards.
    host.JoinThreads();
    EXPECT_EQ(host.GetTranscript().Count(CrossingKind::DeliverEvent), 1u);
    EXPECT_THAT(host.Faults(), IsEmpty());
}

TEST(BackendServicesTest, SessionInvokeAndTelemetryAreRecordedAndAnswered) {
    SimulatedHost host;
    PeerRequest invoke;
    invoke.method = static_cast<uint32_t>(Method::Post);
    invoke.url = kSessionInvokeUrl;
    // The arguments go by position: destination, method, then the list of parameters.
    invoke.arguments.push_back(ParseJsonValue("\"clientFacadeService\""));
    invoke.arguments.push_back(ParseJsonValue("\"callPersistenceMessaging\""));
    invoke.arguments.push_back(ParseJsonValue(R"([{"__class":"x.Y","msgId":"1"}])"));
    ASSERT_TRUE(host.Backend().Handles(invoke));
    EXPECT_EQ(host.Backend().Answer(invoke).Summary(), "200 empty");
    // The set reply holds for later invokes. The failed one is recorded as well, which makes two
    // below.
    host.Backend().SetSessionInvokeReply(PeerReply::Error(500, "Invoke failed"));
    EXPECT_EQ(host.Backend().Answer(invoke).Summary(), "500 error: Invoke failed");
    ASSERT_EQ(host.Backend().Invokes().size(), 2u);
    EXPECT_EQ(host.Backend().Invokes()[0].destination, "clientFacadeService");
    EXPECT_EQ(host.Backend().Invokes()[0].method, "callPersistenceMessaging");
    EXPECT_EQ(ToJson(host.Backend().Invokes()[0].parameters, nullptr, nullptr),
              R"([{"__class":"x.Y","msgId":"1"}])");

    PeerRequest telemetry;
    telemetry.method = static_cast<uint32_t>(Method::Post);
    telemetry.url = "/telemetry/v1/events/a name/x";
    telemetry.arguments.push_back(ParseJsonValue(R"({"k":"v"})"));
    EXPECT_EQ(host.Backend().Answer(telemetry).Summary(), "200 empty");
    ASSERT_EQ(host.Backend().Telemetry().size(), 1u);
    // The name is the whole rest of the URL after events/, with its space and its further slash
    // kept.
    EXPECT_EQ(host.Backend().Telemetry()[0].name, "a name/x");
    EXPECT_EQ(ToJson(host.Backend().Telemetry()[0].properties, nullptr, nullptr), R"({"k":"v"})");

    // The method counts as well as the URL: the same address with Get is not the back end's to
    // answer.
    telemetry.method = static_cast<uint32_t>(Method::Get);
    EXPECT_FALSE(host.Backend().Handles(telemetry));
}

TEST(BackendServicesTest, AMalformedServiceProxyRequestIsRefused) {
    SimulatedHost host;
    // The service exists, so the refusal can come only from the form of the request.
    host.Backend().Add("loot.getAll", Timed(ReplyTiming::Queued));
    PeerRequest request;
    request.method = static_cast<uint32_t>(Method::Post);
    request.url = kServiceProxyUrl;
    request.arguments.push_back(ParseJsonValue("\"loot\""));
    request.arguments.push_back(ParseJsonValue("\"getAll\""));
    request.arguments.push_back(ParseJsonValue("\"1\""));  // a text, not the client handle
    request.arguments.push_back(ParseJsonValue("\"[]\""));
    EXPECT_THAT(host.Backend().Answer(request).Summary(), HasSubstr("400 error: A service-proxy"));
    // A refused request leaves no record.
    EXPECT_THAT(host.Backend().Calls(), IsEmpty());
}

TEST(BackendServicesTest, TimingsHaveNames) {
    // Runs over the values from 0 up to FromThread, so a timing added after that one would need
    // the bound moved. Each name must lead back to the value it came from.
    for (int i = 0; i <= static_cast<int>(ReplyTiming::FromThread); ++i) {
        auto timing = static_cast<ReplyTiming>(i);
        EXPECT_EQ(ReplyTimingFromName(ReplyTimingName(timing)), timing);
    }
    // An unknown name gives an empty optional and no default timing.
    EXPECT_EQ(ReplyTimingFromName("Later"), std::nullopt);
}

}  // namespace
}  // namespace Ostrel::Host
