// Resource events, observers, backend messages and requests to peers, end to end through the
// simulated host.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/app_module.h"
#include "tests/plugin/hosted_fixture.h"

namespace Ostrel::Host {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Makes a JSON string body out of plain text, for example /a becomes "/a" with the quotes
// included. Nothing is escaped, so the text must not contain quotes or backslashes.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Adds a shortcut for observing to the shared fixture, whose TearDown also fails a test if the
// host recorded any fault.
class HostedEventsTest : public HostedTest {
protected:
    // Call Load first: the plugin is looked up by id 1, the first one loaded into this host, and
    // the result is dereferenced at once. The check is an EXPECT because a fatal assertion cannot
    // be used in a function that returns a value.
    HostedPlugin& Observe(const std::string& uri) {
        HostedPlugin& plugin = *host.FindPlugin(1);
        EXPECT_EQ(plugin.Call(Method::Post, "/kiv-test/v1/observe", Quoted(uri)).Summary(),
                  "0 true");
        return plugin;
    }
};

TEST_F(HostedEventsTest, ExactObserverReadsTheStateThenFollowsItsChanges) {
    const std::string uri = "/kiv-x/v1/profiles/1";
    // Stored before the plugin observes it, so the Create event below comes from the observer's
    // own first read and not from a published change.
    host.Peers().PutResource(uri, JsonValue(R"({"name":"Ashe","level":30})"));
    HostedPlugin& plugin = Load();
    Observe(uri);
    // No run of the host is needed for this event: the first read is finished by the time the
    // observe call returns.
    EXPECT_THAT(Events(plugin), ElementsAre("Create /kiv-x/v1/profiles/1 Ashe/30"));

    host.Peers().SetResource(uri, JsonValue(R"({"name":"Brand","level":31})"));
    // A change that does not convert to the observer's type reaches nobody.
    host.Peers().PublishChange(uri, ResourceChange::Update, JsonValue(R"("not a profile")"));
    host.Peers().DeleteResource(uri);
    EXPECT_THAT(Events(plugin), ElementsAre("Create /kiv-x/v1/profiles/1 Ashe/30"))
        << "deliveries wait for the host to run";
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    // Three changes were published after the first read and two arrive, in order. The string
    // payload is dropped, and the deletion carries no state, so it is recorded with an empty name
    // and level 0.
    EXPECT_THAT(Events(plugin), ElementsAre("Create /kiv-x/v1/profiles/1 Ashe/30",
                                            "Update /kiv-x/v1/profiles/1 Brand/31",
                                            "Delete /kiv-x/v1/profiles/1 /0"));
}

TEST_F(HostedEventsTest, PatternObserverMakesNoFirstReadAndMatchesEveryItem) {
    HostedPlugin& plugin = Load();
    // Counted after Load, so that requests made during start-up do not blur the comparison.
    const size_t requests = host.Peers().Requests().size();
    Observe("/kiv-x/v1/profiles/*");
    EXPECT_EQ(host.Peers().Requests().size(), requests);
    host.Peers().SetResource("/kiv-x/v1/profiles/2", JsonValue(R"({"name":"Cait","level":5})"));
    // The star stands for one path segment: profiles/2 matches, profiles/2/deeper does not.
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
    // The event name is the observed path with its slashes turned into underscores and the star
    // left out.
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::Unsubscribe),
                ElementsAre("OnJsonApiEvent_kiv-x_v1_profiles"));
    // This path would have matched the pattern, so an empty record after the run shows that
    // delivery has ended.
    host.Peers().SetResource("/kiv-x/v1/profiles/3", JsonValue(R"({"name":"Darius"})"));
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    EXPECT_THAT(Events(plugin), IsEmpty());
}

TEST_F(HostedEventsTest, ConfigurationObservedAtStartUpGetsItsFirstState) {
    // Has to be in place before Load, because the plugin sets up this observer during
    // initialisation and reports the state it finds as a Create.
    host.Peers().PutResource("/kiv-platform-config/v1/namespaces/Test/Enabled", JsonValue("true"));
    HostedPlugin& plugin = Load();
    // The first state was a JSON boolean and this one is a JSON string; the observer accepts both
    // forms.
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
    // Only the first of the three messages gets through: the second has a string where a record is
    // expected, and the third is of a type the plugin does not handle.
    EXPECT_THAT(Events(plugin), ElementsAre("ping p1"));
    EXPECT_THAT(host.GetTranscript().Texts(CrossingKind::ScheduleCallback),
                Contains(HasSubstr("Event: OnVarnEvent (kiv.test.Ping) in 0.000s")));
}

TEST_F(HostedEventsTest, RequestsToPeersReturnValuesErrorsAndStreams) {
    HostedPlugin& plugin = Load();
    // The plugin requests the URL itself and answers with the body it received as a string, which
    // is why successful results appear as quoted JSON text. A failed request comes back as a 500
    // with the failure message.
    auto fetch = [&](const std::string& url) {
        return plugin.Call(Method::Post, "/kiv-test/v1/fetch", Quoted(url)).Summary();
    };
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/value", PeerReply::Value(JsonValue("[1,2]")));
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/busy", PeerReply::Error(503, "busy"));
    const std::string full(4096, ' ');
    // Exactly 4096 bytes, one full read: 2 for "[7", 4093 spaces and 1 for the closing bracket.
    // The spaces vanish when the JSON is parsed, leaving [7].
    const std::string exact = "[7" + std::string(4093, ' ') + "]";
    // Each chunk pairs its text with a flag saying whether more follows. The announced length of 7
    // is the true sum, 3 + 2 + 2.
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/chunks",
                          PeerReply::Stream({{{"[1,", true}, {"2,", true}, {"3]", false}}, 7}));
    // The first chunk says that nothing follows, so "junk" must never be read; if it were, the
    // body would no longer be valid JSON.
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/exact",
                          PeerReply::Stream({{{exact, false}, {"junk", false}}, 4096}));
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/failing",
                          PeerReply::Stream({{{"[1", true}, StreamChunk::Failing()}, 0}));
    // The chunk holds 3 bytes but claims 5000, more than the 4096 a read takes, and has to be
    // treated as a broken stream.
    host.Peers().AddReply(
        Method::Get, "/kiv-x/v1/overlong",
        PeerReply::Stream({{StreamChunk::Claiming("[1]", 5000, false)}, 0xFFFFFFFFull}));
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/huge",
                          PeerReply::Stream({{{full, true}, {"[0]", false}}, 0xFFFFFFFFull}));

    EXPECT_EQ(fetch("/kiv-x/v1/value"), R"(0 "[1,2]")");
    // The peer's 503 is not passed on as the status; its error text is kept in the message.
    EXPECT_EQ(fetch("/kiv-x/v1/busy"), "500 error: Error response for GET /kiv-x/v1/busy: busy");
    EXPECT_EQ(fetch("/kiv-x/v1/missing"),
              "500 error: Error response for GET /kiv-x/v1/missing: Not found");
    // Limits the yield count to this one fetch, leaving out waits recorded earlier.
    const uint64_t mark = host.GetTranscript().Mark();
    EXPECT_EQ(fetch("/kiv-x/v1/chunks"), R"(0 "[1,2,3]")");
    // Each short read that says more follows gives the host one bracketed yield.
    size_t yields = 0;
    for (const Crossing& crossing : host.GetTranscript().Since(mark)) {
        yields += crossing.kind == CrossingKind::BeginWait && crossing.subject == "Wait: yield";
    }
    // "[1," and "2," are short and announce more, giving one yield each; "3]" ends the stream and
    // gives none.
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

    // Totals over the whole test, including the failed streams: error paths have to clean up
    // responses and release streams just as successful ones do.
    const Host::ResponseCounts counts = host.ResponseCounts();
    EXPECT_EQ(counts.cleanedUp, counts.filled);
    EXPECT_EQ(counts.released, counts.streams);
    EXPECT_THAT(host.OutstandingResponses(), IsEmpty());
}

// A peer that answers full chunks with "more follows" for ever: the read stops once the body
// would pass its ceiling, fails as a broken stream does, and releases the stream once.
TEST_F(HostedEventsTest, AStreamThatNeverEndsStopsAtTheCeiling) {
    HostedPlugin& plugin = Load();
    // Full chunks of spaces never complete a JSON value and never end the stream, so only the size
    // limit can stop the reading.
    StreamScript endless{{{std::string(4096, ' '), true}}, 0};
    endless.endless = true;
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/endless", PeerReply::Stream(endless));
    // The differences taken from this snapshot belong to the one fetch below, whatever start-up
    // has already read.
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

// A host whose idle yields move the clock by 100 ms, so that a stream stalled for 30 s takes 300
// empty reads. Reads are no work the host runs, so every read of a test counts towards the
// idle-yield cap: it lies far above them all, and the time limit ends a stalled read first.
HostOptions StreamStallOptions() {
    HostOptions options;
    options.idleStep = std::chrono::milliseconds(100);
    options.idleYieldCap = 20000;
    return options;
}

class HostedStreamTest : public HostedTest {
protected:
    HostedStreamTest() : HostedTest(StreamStallOptions()) {}

    std::string Fetch(HostedPlugin& plugin, const std::string& url) {
        return plugin.Call(Method::Post, "/kiv-test/v1/fetch", Quoted(url)).Summary();
    }
};

// Mends a read without end: a peer that keeps saying "more follows" while it sends no byte for
// 30 s, or one byte at a time, is given up on as a broken stream, its stream released once.
TEST_F(HostedStreamTest, AStreamThatBringsTooLittleIsGivenUp) {
    HostedPlugin& plugin = Load();
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    const struct {
        const char* url;
        const char* chunk;
        uint64_t reads;
        Duration took;
    } cases[] = {
        // The read at 30 s finds the body no larger than at the start.
        {"/kiv-x/v1/empty", "", 301, std::chrono::seconds(30)},
        // 256 reads, and one more per 8 bytes; the body grows by 8 bytes every 800 ms.
        {"/kiv-x/v1/trickle", " ", 293, std::chrono::milliseconds(29200)},
    };
    for (const auto& c : cases) {
        StreamScript endless{{{c.chunk, true}}, 0};
        endless.endless = true;
        host.Peers().AddReply(Method::Get, c.url, PeerReply::Stream(endless));
        const Host::ResponseCounts before = host.ResponseCounts();
        const Duration start = host.Now();
        const std::string broken = std::string("500 error: Error reading streamed response for ") +
                                   "GET " + c.url + ": Stream read error";
        EXPECT_EQ(Fetch(plugin, c.url), broken);
        const Host::ResponseCounts after = host.ResponseCounts();
        EXPECT_EQ(after.reads - before.reads, c.reads) << c.url;
        EXPECT_EQ(after.released - before.released, 1u) << c.url;
        EXPECT_EQ(host.Now() - start, c.took) << c.url;
    }
    EXPECT_THAT(host.StuckWaits(), IsEmpty()) << "the time limit ends the reads, not the host";
    // Bodies handed over in short pieces that each bring something are read whole: "[", spaces
    // and "]" in 400 pieces of 50 bytes, and in 2,048 of 8 bytes.
    const struct {
        size_t count;
        size_t size;
    } honest[] = {{400, 50}, {2048, 8}};
    for (const auto& h : honest) {
        std::vector<StreamChunk> pieces(h.count, StreamChunk(std::string(h.size, ' '), true));
        pieces.front().bytes[0] = '[';
        pieces.back() = StreamChunk(std::string(h.size - 1, ' ') + "]", false);
        const std::string url = "/kiv-x/v1/pieces/" + std::to_string(h.size);
        host.Peers().AddReply(Method::Get, url, PeerReply::Stream({pieces, h.count * h.size}));
        const Host::ResponseCounts before = host.ResponseCounts();
        EXPECT_EQ(Fetch(plugin, url), R"(0 "[]")") << url;
        EXPECT_EQ(host.ResponseCounts().reads - before.reads, h.count) << url;
    }
    EXPECT_THAT(host.OutstandingResponses(), IsEmpty());
}

// An honest peer that stalls twice for 25 s, each time shorter than the limit, though 250 empty
// reads long, and then sends the rest: the body is read whole.
TEST_F(HostedStreamTest, AStallShorterThanTheLimitIsFollowedByTheWholeBody) {
    HostedPlugin& plugin = Load();
    ASSERT_TRUE(host.RunUntilIdle().HasValue());
    const std::vector<StreamChunk> stall(250, StreamChunk("", true));
    std::vector<StreamChunk> chunks{{"[1,2,3,4,", true}};
    chunks.insert(chunks.end(), stall.begin(), stall.end());
    chunks.emplace_back("5,6,7,8,", true);
    chunks.insert(chunks.end(), stall.begin(), stall.end());
    chunks.emplace_back("9]", false);
    host.Peers().AddReply(Method::Get, "/kiv-x/v1/stalling", PeerReply::Stream({chunks, 0}));
    const Host::ResponseCounts before = host.ResponseCounts();
    const Duration start = host.Now();
    EXPECT_EQ(Fetch(plugin, "/kiv-x/v1/stalling"), R"(0 "[1,2,3,4,5,6,7,8,9]")");
    const Host::ResponseCounts after = host.ResponseCounts();
    EXPECT_EQ(after.reads - before.reads, chunks.size());
    EXPECT_EQ(after.released - before.released, 1u);
    // Longer than the limit in all, which only each stall must stay under.
    EXPECT_EQ(host.Now() - start, std::chrono::milliseconds(50200));
    EXPECT_THAT(host.OutstandingResponses(), IsEmpty());
}

}  // namespace
}  // namespace Ostrel::Host
