// Resource events, observers, backend messages and requests to peers, end to end through the
// simulated host.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "plugin/app_module.h"
#include "tests/plugin/hosted_fixture.h"

namespace Ostrel::Host {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class HostedEventsTest : public HostedTest {
protected:
    HostedPlugin& Observe(const std::string& uri) {
        HostedPlugin& plugin = *host.FindPlugin(1);
        EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/observe", Quoted(uri)).Summary(),
                  "0 true");
        return plugin;
    }
};

TEST_F(HostedEventsTest, ExactObserverReadsTheStateThenFollowsItsChanges) {
    const std::string uri = "/kiv-x/v1/profiles/1";
    host.Peers().PutResource(uri, JsonValue(R"({"name":"Ashe","level":30})"));
    HostedPlugin& plugin = Load();
    Observe(uri);
    EXPECT_THAT(Events(plugin), ElementsAre("Create /kiv-x/v1/profiles/1 Ashe/30"));

    host.Peers().SetResource(uri, JsonValue(R"({"name":"Brand","level":31})"));
    // A change that does not convert to the observer's type reaches nobody.
    host.Peers().PublishChange(uri, ResourceChange::Update, JsonValue(R"("not a profile")"));
    host.Peers().DeleteResource(uri);
    EXPECT_THAT(Events(plugin), ElementsAre("Create /kiv-x/v1/profiles/1 Ashe/30"))
        << "deliveries wait for the host to run";
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(Events(plugin), ElementsAre("Create /kiv-x/v1/profiles/1 Ashe/30",
                                            "Update /kiv-x/v1/profiles/1 Brand/31",
                                            "Delete /kiv-x/v1/profiles/1 /0"));
}

TEST_F(HostedEventsTest, PatternObserverMakesNoFirstReadAndMatchesEveryItem) {
    HostedPlugin& plugin = Load();
    const size_t requests = host.Peers().Requests().size();
    Observe("/kiv-x/v1/profiles/*");
    EXPECT_EQ(host.Peers().Requests().size(), requests);
    host.Peers().SetResource("/kiv-x/v1/profiles/2", JsonValue(R"({"name":"Cait","level":5})"));
    host.Peers().SetResource("/kiv-x/v1/profiles/2/deeper", JsonValue(R"({"name":"no"})"));
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(Events(plugin), ElementsAre("Create /kiv-x/v1/profiles/2 Cait/5"));
}

TEST_F(HostedEventsTest, UnobservingEndsTheSubscription) {
    HostedPlugin& plugin = Load();
    Observe("/kiv-x/v1/profiles/*");
    EXPECT_EQ(
        plugin.Call(Method::Post, "/kiv-test/v1/unobserve", R"("/kiv-x/v1/profiles/*")").Summary(),
        "0 true");
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::Unsubscribe),
                ElementsAre("OnJsonApiEvent_kiv-x_v1_profiles"));
    host.Peers().SetResource("/kiv-x/v1/profiles/3", JsonValue(R"({"name":"Darius"})"));
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(Events(plugin), IsEmpty());
}

TEST_F(HostedEventsTest, ConfigurationObservedAtStartUpGetsItsFirstState) {
    host.Peers().PutResource("/kiv-platform-config/v1/namespaces/Test/Enabled", JsonValue("true"));
    HostedPlugin& plugin = Load();
    host.Peers().SetResource("/kiv-platform-config/v1/namespaces/Test/Enabled",
                             JsonValue(R"("false")"));
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(Events(plugin),
                ElementsAre("Create /kiv-platform-config/v1/namespaces/Test/Enabled true",
                            "Update /kiv-platform-config/v1/namespaces/Test/Enabled false"));
}

TEST_F(HostedEventsTest, BackendMessagesBecomeTasksThatRunOnTheNextRun) {
    HostedPlugin& plugin = Load();
    host.Peers().PushBackendMessage("kiv.test.Ping", JsonValue(R"({"itemId":"p1"})"));
    host.Peers().PushBackendMessage("kiv.test.Ping", JsonValue(R"("no record")"));
    host.Peers().PushBackendMessage("kiv.test.Other", JsonValue(R"({"itemId":"p2"})"));
    ASSERT_TRUE(host.RunDue().HasValue());
    EXPECT_THAT(Events(plugin), ElementsAre("ping p1"));
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::ScheduleCallback),
                Contains(HasSubstr("Event: OnVarnEvent (kiv.test.Ping) in 0.000s")));
}

TEST_F(HostedEventsTest, RequestsToPeersReturnValuesErrorsAndStreams) {
    HostedPlugin& plugin = Load();
    auto fetch = [&](const std::string& url) {
        return plugin.Call(Method::Post, "/kiv-test/v1/fetch", Quoted(url)).Summary();
    };
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/value", PeerReply::Value(JsonValue("[1,2]")));
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/busy", PeerReply::Error(503, "busy"));
    const std::string full(4096, ' ');
    const std::string exact = "[7" + std::string(4093, ' ') + "]";
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/chunks",
                          PeerReply::Stream({{{"[1,", true}, {"2,", true}, {"3]", false}}, 7}));
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/exact",
                          PeerReply::Stream({{{exact, false}, {"junk", false}}, 4096}));
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/failing",
                          PeerReply::Stream({{{"[1", true}, StreamChunk::Failing()}, 0}));
    host.Peers().AddReply(
        Method::Get, "/kiv-x/v1/overlong",
        PeerReply::Stream({{StreamChunk::Claiming("[1]", 5000, false)}, 0xFFFFFFFFull}));
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/huge",
                          PeerReply::Stream({{{full, true}, {"[0]", false}}, 0xFFFFFFFFull}));

    EXPECT_EQ(fetch("/kiv-x/v1/value"), R"(0 "[1,2]")");
    EXPECT_EQ(fetch("/kiv-x/v1/busy"), "500 error: Error response for GET /kiv-x/v1/busy: busy");
    EXPECT_EQ(fetch("/kiv-x/v1/missing"),
              "500 error: Error response for GET /kiv-x/v1/missing: Not found");
    const uint64_t mark = host.GetTranscript().Mark();
    EXPECT_EQ(fetch("/kiv-x/v1/chunks"), R"(0 "[1,2,3]")");
    // Each short read that says more follows gives the host one bracketed yield.
    size_t yields = 0;
    for (const Crossing& crossing : host.GetTranscript().Since(mark)) {
        yields += crossing.kind == CrossingKind::BeginWait && crossing.subject == "Wait: yield";
    }
    EXPECT_EQ(yields, 2u);
    EXPECT_EQ(fetch("/kiv-x/v1/exact"), R"(0 "[7]")") << "no read after the last chunk";
    EXPECT_EQ(fetch("/kiv-x/v1/failing"),
              "500 error: Error reading streamed response for GET /kiv-x/v1/failing: Stream read "
              "error");
    EXPECT_EQ(fetch("/kiv-x/v1/overlong"),
              "500 error: Error reading streamed response for GET /kiv-x/v1/overlong: Stream read "
              "error");
    // An announced length of 4 GiB - 1 is not reserved up front.
    EXPECT_EQ(fetch("/kiv-x/v1/huge"), R"(0 "[0]")");

    const Host::ResponseCounts counts = host.ResponseCounts();
    EXPECT_EQ(counts.cleanedUp, counts.filled);
    EXPECT_EQ(counts.released, counts.streams);
    EXPECT_THAT(host.OutstandingResponses(), IsEmpty());
}

// A peer that answers full chunks with "more follows" for ever: the read stops once the body
// would pass its ceiling, fails as a broken stream does, and releases the stream once.
TEST_F(HostedEventsTest, AStreamThatNeverEndsStopsAtTheCeiling) {
    HostedPlugin& plugin = Load();
    StreamScript endless{{{std::string(4096, ' '), true}}, 0};
    endless.endless = true;
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/endless", PeerReply::Stream(endless));
    const Host::ResponseCounts before = host.ResponseCounts();
    EXPECT_EQ(
        plugin.Call(Method::Post, "/kiv-test/v1/fetch", Quoted("/kiv-x/v1/endless")).Summary(),
        "500 error: Error reading streamed response for GET /kiv-x/v1/endless: Stream read "
        "error");
    const Host::ResponseCounts after = host.ResponseCounts();
    // Exactly the ceiling is taken; the read after it is refused.
    EXPECT_EQ(after.reads - before.reads, kMaxStreamedBodyBytes / 4096 + 1);
    EXPECT_EQ(after.released - before.released, 1u);
    EXPECT_EQ(after.cleanedUp, after.filled);
    EXPECT_THAT(host.OutstandingResponses(), IsEmpty());
}

// Mends a read without end: a peer that keeps saying "more follows" while it sends no byte, or
// one at a time, is given up on as a broken stream, its stream released once.
TEST_F(HostedEventsTest, AStreamThatBringsTooLittleIsGivenUp) {
    HostedPlugin& plugin = Load();
    const struct {
        const char* url;
        const char* chunk;
        uint64_t reads;
    } cases[] = {
        {"/kiv-x/v1/empty", "", 64},      // no byte in 64 reads in a row
        {"/kiv-x/v1/trickle", " ", 260},  // 256 reads, and one more per 64 bytes
    };
    for (const auto& c : cases) {
        StreamScript endless{{{c.chunk, true}}, 0};
        endless.endless = true;
        host.Peers().AddReply(Method::Get, c.url, PeerReply::Stream(endless));
        const Host::ResponseCounts before = host.ResponseCounts();
        EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/fetch", Quoted(c.url)).Summary(),
                  std::string("500 error: Error reading streamed response for GET ") + c.url +
                      ": Stream read error");
        const Host::ResponseCounts after = host.ResponseCounts();
        EXPECT_EQ(after.reads - before.reads, c.reads) << c.url;
        EXPECT_EQ(after.released - before.released, 1u) << c.url;
    }
    // A body handed over in short pieces that each bring something is read whole: 400 pieces
    // of 50 bytes, "[", spaces and "]".
    std::vector<StreamChunk> pieces(400, StreamChunk(std::string(50, ' '), true));
    pieces.front().bytes[0] = '[';
    pieces.back() = StreamChunk(std::string(49, ' ') + "]", false);
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/pieces", PeerReply::Stream({pieces, 20000}));
    EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/fetch", Quoted("/kiv-x/v1/pieces")).Summary(),
              R"(0 "[]")");
    EXPECT_THAT(host.OutstandingResponses(), IsEmpty());
}

}  // namespace
}  // namespace Ostrel::Host
