/*
 * Checks what a plugin and the event stream see of the simulated host's peers. The request tests
 * script answers on host.Peers(), let the raw plugin issue a GET through its request route, and
 * compare the plugin's JSON answer with the host's own records: transcript, response counts and
 * faults. The event tests change resources or push a message directly and read host.Published(),
 * with no plugin loaded. Hosts are built inside the tests, so counts and transcripts start empty.
 */
#include "host/peer_plugins.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "binding/codecs/json_writer.h"
#include "host/simulated_host.h"
#include "tests/host/raw_plugin_fixture.h"

namespace Ostrel::Host {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the raw plugin's request route answers for a GET of url.
std::string RawGet(HostedPlugin& plugin, const std::string& url) {
    // The URL is the body of the POST; the plugin makes the actual GET. Its answer holds error,
    // status and value as strings in that key order, so a numeric 1 comes back as "1".
    return plugin.Call(Method::Post, "/raw/v1/request", url).BodyJson();
}

TEST(PeerPluginsTest, EventNamesAreComputedOnTheHostsSide) {
    struct Case {
        const char* uri;
        const char* name;
    };
    // Leading, doubled and trailing slashes add nothing to the name. Normally three segments are
    // kept, so CHEST_1 is dropped from the first case, while /kiv-platform-config keeps all five
    // of its segments. The capitalised Kiv-platform-config is cut to three, which shows that this
    // exception is case-sensitive. With no segments only the bare prefix remains.
    const Case cases[] = {
        {"/kiv-loot/v1/player-loot/CHEST_1", "OnJsonApiEvent_kiv-loot_v1_player-loot"},
        {"/kiv-platform-config/v1/namespaces/LootConfig/Enabled",
         "OnJsonApiEvent_kiv-platform-config_v1_namespaces_LootConfig_Enabled"},
        {"/kiv-login/v1/session", "OnJsonApiEvent_kiv-login_v1_session"},
        {"kiv-login//v1/session/", "OnJsonApiEvent_kiv-login_v1_session"},
        {"/kiv-platform-config", "OnJsonApiEvent_kiv-platform-config"},
        {"/Kiv-platform-config/r/s/x/y", "OnJsonApiEvent_Kiv-platform-config_r_s"},
        {"/", "OnJsonApiEvent"},
        {"", "OnJsonApiEvent"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonApiEventName(c.uri), c.name) << c.uri;
    }
    EXPECT_EQ(VarnEventName("x.y.z"), "OnVarnEvent_x_y_z");
    EXPECT_EQ(VarnEventName("plain"), "OnVarnEvent_plain");
}

TEST(PeerPluginsTest, RequestsReachResourcesRepliesAndHandlers) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    // The peers can answer in three ways, and each gets a GET below: a stored resource, a fixed
    // reply, and a handler run per request.
    host.Peers().PutResource("/kiv-summoner/v1/current-summoner", ParseJsonValue("\"Ada\""));
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/busy", PeerReply::Error(503, "Busy, try later"));
    host.Peers().AddHandler(Method::Get, "/kiv-x/v1/count", [](const PeerRequest& request) {
        BindingProperty value;
        // Echoes the caller's handle, so the "1" expected below shows that the plugin's handle
        // travelled with the request.
        value.SetUnsigned(request.clientHandle);
        return PeerReply::Value(value);
    });
    EXPECT_EQ(RawGet(plugin, "/kiv-summoner/v1/current-summoner"),
              R"({"error":"","status":"200","value":"Ada"})");
    // The query is ignored when the resource is looked up, yet the transcript below keeps it.
    EXPECT_EQ(RawGet(plugin, "/kiv-summoner/v1/current-summoner?x=1"),
              R"({"error":"","status":"200","value":"Ada"})");
    EXPECT_EQ(RawGet(plugin, "/kiv-x/v1/busy"),
              R"({"error":"Busy, try later","status":"503","value":""})");
    EXPECT_EQ(RawGet(plugin, "/kiv-x/v1/count"), R"({"error":"","status":"200","value":"1"})");
    EXPECT_EQ(RawGet(plugin, "/kiv-x/v1/none"),
              R"({"error":"Not found","status":"404","value":""})");
    EXPECT_THAT(
        host.GetTranscript().Texts(CrossingKind::Request),
        ElementsAre("GET /kiv-summoner/v1/current-summoner -> 200 \"Ada\"",
                    "GET /kiv-summoner/v1/current-summoner?x=1 -> 200 \"Ada\"",
                    "GET /kiv-x/v1/busy -> 503 error: Busy, try later",
                    "GET /kiv-x/v1/count -> 200 1", "GET /kiv-x/v1/none -> 404 error: Not found"));
    // Must hold before element 0 is read.
    ASSERT_EQ(host.Peers().Requests().size(), 5u);
    EXPECT_EQ(host.Peers().Requests()[0].clientHandle, plugin.ClientHandle());
    // Every response was released exactly once.
    EXPECT_EQ(host.ResponseCounts().filled, 5u);
    // The 503 and 404 replies count as well: an error response needs its cleanup just as a value
    // does.
    EXPECT_EQ(host.ResponseCounts().cleanedUp, 5u);
    EXPECT_THAT(host.OutstandingResponses(), IsEmpty());
    EXPECT_THAT(host.Faults(), IsEmpty());
}

TEST(PeerPluginsTest, StreamedBodiesArriveInChunksAndAreReleasedOnce) {
    struct Case {
        const char* name;
        StreamScript script;
        const char* value;
        std::vector<std::string> reads;
    };
    const std::string sixteen = "0123456789abcdef";
    // The 19-byte chunk takes two reads, 16 + 3, and the first reports more although the script
    // marks the chunk as last. An empty last chunk still costs a read of 0 bytes. On a failed read
    // the plugin keeps what it has, appends its marker and stops. The claiming chunk holds three
    // bytes but reports 2, so only "ab" arrives.
    const Case cases[] = {
        // The raw plugin reads 16 bytes at a time: a longer chunk is handed over in pieces.
        {"pieces",
         {{{sixteen + "XYZ", false}}, 19},
         "0123456789abcdefXYZ",
         {"16 bytes, more", "3 bytes, end"}},
        {"chunks",
         {{{"ab", true}, {"cd", true}, {"", false}}, 0},
         "abcd",
         {"2 bytes, more", "2 bytes, more", "0 bytes, end"}},
        {"failing",
         {{{"ab", true}, StreamChunk::Failing()}, 0},
         "ab<read failed>",
         {"2 bytes, more", "fails"}},
        {"claiming", {{StreamChunk::Claiming("abc", 2, false)}, 0}, "ab", {"2 bytes, end"}},
    };
    // A new host per case keeps the counts at 1 rather than adding up across cases.
    for (const Case& c : cases) {
        SimulatedHost host;
        HostedPlugin& plugin = LoadRaw(host);
        host.Peers().AddReply(Method::Get, "/kiv-game-data/v1/big", PeerReply::Stream(c.script));
        // Status stays 200 with an empty error even in the failing case, since the read fails only
        // after the response has been filled.
        EXPECT_EQ(RawGet(plugin, "/kiv-game-data/v1/big"),
                  std::string(R"({"error":"","status":"200","value":")") + c.value + "\"}")
            << c.name;
        std::vector<std::string> reads;
        for (const std::string& text : host.GetTranscript().Texts(CrossingKind::StreamRead)) {
            // Looks for a space from index 4 on, passing over any earlier one, and keeps what
            // follows it, such as "16 bytes, more". If none is found, npos + 1 wraps to 0 and the
            // whole text is kept.
            reads.push_back(text.substr(text.find(' ', 4) + 1));
        }
        EXPECT_EQ(reads, c.reads) << c.name;
        ResponseCounts counts = host.ResponseCounts();
        EXPECT_EQ(counts.streams, 1u);
        // Releasing the stream and cleaning up the response are separate duties, and both are due
        // after a failed read too.
        EXPECT_EQ(counts.released, 1u) << c.name;
        EXPECT_EQ(counts.cleanedUp, 1u) << c.name;
        EXPECT_THAT(host.OutstandingResponses(), IsEmpty()) << c.name;
        EXPECT_THAT(host.Faults(), IsEmpty()) << c.name;
    }
}

TEST(PeerPluginsTest, ResourceChangesArePublishedUnderBothNames) {
    SimulatedHost host;
    // The first set finds no resource and publishes a Create; the same call on the now existing
    // URI publishes an Update.
    host.Peers().SetResource("/kiv-login/v1/session", ParseJsonValue(R"({"state":"LOGGING_IN"})"));
    host.Peers().SetResource("/kiv-login/v1/session", ParseJsonValue(R"({"state":"SUCCEEDED"})"));
    host.Peers().DeleteResource("/kiv-login/v1/session");
    std::vector<PublishedEvent> published = host.Published();
    // Three changes times two names. The specific name comes first, so even indices hold it and
    // odd ones the general OnJsonApiEvent.
    ASSERT_EQ(published.size(), 6u);
    std::vector<std::string> names;
    for (const PublishedEvent& event : published) {
        names.push_back(event.name);
    }
    EXPECT_THAT(names, ElementsAre("OnJsonApiEvent_kiv-login_v1_session", "OnJsonApiEvent",
                                   "OnJsonApiEvent_kiv-login_v1_session", "OnJsonApiEvent",
                                   "OnJsonApiEvent_kiv-login_v1_session", "OnJsonApiEvent"));
    EXPECT_EQ(
        ToJson(published[0].payload, nullptr, nullptr),
        R"({"data":{"state":"LOGGING_IN"},"eventType":"Create","uri":"/kiv-login/v1/session"})");
    // Index 3 is the general copy of the second change, which shows that the payload goes out
    // under that name too.
    EXPECT_EQ(published[3].payload.FindMember("eventType").GetString(), "Update");
    EXPECT_EQ(ToJson(published[4].payload, nullptr, nullptr),
              R"({"data":null,"eventType":"Delete","uri":"/kiv-login/v1/session"})");
    EXPECT_FALSE(host.Peers().HasResource("/kiv-login/v1/session"));
}

TEST(PeerPluginsTest, BackendMessagesArePushedUnderTheirTypesEventName) {
    SimulatedHost host;
    // Only the event name has its dots turned into underscores; typeName in the payload keeps
    // them. Unlike a resource change, a message is published once.
    host.Peers().PushBackendMessage(
        "com.ostrelworks.platform.messaging.persistence.SimpleDialogMessage",
        ParseJsonValue(R"({"msgId":"7"})"), "client", "topic");
    ASSERT_EQ(host.Published().size(), 1u);
    EXPECT_EQ(host.Published()[0].name,
              "OnVarnEvent_com_ostrelworks_platform_messaging_persistence_SimpleDialogMessage");
    EXPECT_EQ(
        ToJson(host.Published()[0].payload, nullptr, nullptr),
        R"({"body":{"msgId":"7"},"clientId":"client","subtopic":"topic",)"
        R"("typeName":"com.ostrelworks.platform.messaging.persistence.SimpleDialogMessage"})");
}

TEST(PeerPluginsTest, AHandlerMayChangeThePeersWhileAnswering) {
    SimulatedHost host;
    HostedPlugin& plugin = LoadRaw(host);
    // The handler registers a reply for the very route it is answering. Its own return value must
    // still serve the current request, and the new reply takes over from the next one, so the
    // peers cannot rely on their table staying unchanged during a handler call.
    host.Peers().AddHandler(Method::Get, "/kiv-x/v1/once", [&](const PeerRequest&) {
        host.Peers().AddReply(Method::Get, "/kiv-x/v1/once", PeerReply::Error(410, "Gone"));
        return PeerReply::Value(ParseJsonValue("1"));
    });
    EXPECT_EQ(RawGet(plugin, "/kiv-x/v1/once"), R"({"error":"","status":"200","value":"1"})");
    EXPECT_EQ(RawGet(plugin, "/kiv-x/v1/once"), R"({"error":"Gone","status":"410","value":""})");
}

}  // namespace
}  // namespace Ostrel::Host
