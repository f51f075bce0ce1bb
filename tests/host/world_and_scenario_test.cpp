#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/scenario.h"
#include "host/world_file.h"
#include "tests/host/raw_plugin_fixture.h"
#include "tests/host/temp_text_file.h"

namespace Ostrel::Host {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

const std::string kData = KIV_HOST_TEST_DATA;

// A file written to a temporary path named by the test (ctest runs tests side by side), so
// each case can be one line.
class WorldText : public TempTextFile {
public:
    // suffix: for a second file held at the same time in one test.
    explicit WorldText(const std::string& text, const std::string& suffix = "")
        : TempTextFile(text, suffix + ".json") {}
};

TEST(WorldFileTest, AWorldDeclaresResourcesRepliesAndServices) {
    SimulatedHost host;
    ASSERT_TRUE(LoadWorldFile(host, kData + "/raw_world.json").HasValue());
    EXPECT_EQ(host.Peers().Resource("/kiv-summoner/v1/current-summoner").GetString(), "Ada");
    EXPECT_EQ(host.Peers().Resource("/kiv-login/v1/session").GetString(), "LOGGED_IN");
    EXPECT_EQ(host.Peers().Resource("/kiv-game-data/v1/levels.json").Size(), 3u);
    PeerRequest get;
    get.method = static_cast<uint32_t>(Method::Get);
    get.url = "/kiv-x/v1/busy";
    EXPECT_EQ(host.Peers().Answer(get).Summary(), "503 error: Busy");
    // The request is reused with a new url; the method stays Get.
    get.url = "/kiv-x/v1/big";
    EXPECT_EQ(host.Peers().Answer(get).Summary(), "200 stream of 2 chunks");
    PeerRequest invoke;
    invoke.method = static_cast<uint32_t>(Method::Post);
    // Session invokes are answered by the backend, not by the peers that serve the urls above.
    invoke.url = kSessionInvokeUrl;
    EXPECT_EQ(host.Backend().Answer(invoke).Summary(), "500 error: Invoke failed");
}

// A fixed reply for a POST to the back end's own endpoints would never be seen among the peers'
// (the back end answers those first): it is the back end's answer, in a world's "replies" and a
// scenario's "reply" step alike, and one for the service proxy is refused.
TEST(WorldFileTest, AFixedReplyForTheBackEndsEndpointsIsTheBackEnds) {
    struct Case {
        const char* url;
        const char* answer;  // the back end's answer to a POST of the url afterwards
    };
    const Case cases[] = {
        {"/kiv-login/v1/session/invoke", "503 error: persistence down"},
        {"/telemetry/v1/events/any", "503 error: persistence down"},
    };
    const std::string reply = R"(, "status": 503, "error": "persistence down"})";
    for (const Case& c : cases) {
        WorldText world(std::string(R"({"replies": [{"method": "POST", "url": ")") + c.url + "\"" +
                        reply + "]}");
        SimulatedHost host;
        ASSERT_TRUE(LoadWorldFile(host, world.Path()).HasValue()) << c.url;
        WorldText scenario(std::string(R"({"plugin": {"library": ")") + kRawPlugin +
                               R"("}, "steps": [{"do": "reply", "method": "POST", "url": ")" +
                               c.url + "\"" + reply + "]}",
                           "_scenario");
        ScenarioRunner runner;
        auto run = runner.Run(scenario.Path(), {});
        ASSERT_TRUE(run.HasValue()) << c.url << ": " << run.GetFailure().Message();
        for (SimulatedHost* answering : {&host, runner.Host()}) {
            PeerRequest post;
            post.method = static_cast<uint32_t>(Method::Post);
            post.url = c.url;
            EXPECT_EQ(answering->Backend().Answer(post).Summary(), c.answer) << c.url;
        }
    }
    // A GET of the same URL is a peer's.
    SimulatedHost host;
    ASSERT_TRUE(AddFixedReply(host, Method::Get, kSessionInvokeUrl, PeerReply::Error(404, "no"))
                    .HasValue());
    PeerRequest get;
    get.method = static_cast<uint32_t>(Method::Get);
    get.url = kSessionInvokeUrl;
    EXPECT_EQ(host.Peers().Answer(get).Summary(), "404 error: no");
    // The service proxy answers with each service's reply.
    WorldText proxy(std::string(R"({"replies": [{"method": "POST", "url": ")") + kServiceProxyUrl +
                    "\"" + reply + "]}");
    auto refused = LoadWorldFile(host, proxy.Path());
    ASSERT_TRUE(refused.IsFailure());
    EXPECT_THAT(refused.GetFailure().Message(),
                AllOf(HasSubstr("reply 0: the service proxy"), HasSubstr("\"services\"")));
    WorldText step(
        std::string(R"({"plugin": {"library": ")") + kRawPlugin +
            R"(", "loader": "load_raw_test_plugin"}, "steps": [{"do": "reply", "method": "POST", "url": ")" +
            kServiceProxyUrl + "?x=1\"" + reply + "]}",
        "_scenario");
    auto stepRefused = ScenarioRunner().Run(step.Path(), {});
    ASSERT_TRUE(stepRefused.IsFailure());
    EXPECT_THAT(
        stepRefused.GetFailure().Message(),
        AllOf(HasSubstr("step 1 (reply): the service proxy"), HasSubstr("\"service\" step")));
}

TEST(WorldFileTest, BadWorldsAreRefusedWithTheirPlace) {
    struct Case {
        std::string text;
        const char* message;
    };
    // The name the world file of this test has, for a world that includes itself.
    const std::string path = TestTempPath(".json");
    const std::string self = path.substr(path.find_last_of("/\\") + 1);
    const Case cases[] = {
        {R"({"resource": {}})", "unknown member \"resource\""},
        {R"({"services": {"a.b": {"timing": "Later"}}})",
         "service a.b: reply: unknown timing \"Later\""},
        {R"({"services": {"a.b": {"delayMs": -1}}})", "\"delayMs\" must be a whole number"},
        {R"({"replies": [{"status": 200}]})", "reply 0: needs a \"url\""},
        // Numbers kept in 32 bits are refused when larger, not cut (4294967496 would be 200).
        {R"({"replies": [{"url": "/x", "status": 4294967496}]})",
         "reply 0: \"status\" must be at most 4294967295"},
        {R"({"replies": [{"url": "/x", "stream": {"chunks": [{"count": 4294967296}]}}]})",
         "chunk 0: \"count\" must be at most 4294967295"},
        {R"({"services": {"a.b": {"yields": 4294967297}}})",
         "service a.b: reply: \"yields\" must be at most 4294967295"},
        {R"({"services": {"a.b": {"postStatus": 4294967796}}})",
         "\"postStatus\" must be at most 4294967295"},
        {R"({"services": {"a.b": {"timing": "Delayed", "delayMs": 18446744073709551615}}})",
         "service a.b: reply: \"delayMs\" must be at most 4294967295"},
        {"", "is empty or not a file"},
        {R"({"replies": [{"url": "/x", "stream": {"chunks": 1}}]})", "\"chunks\" must be a list"},
        {R"({"resourceFiles": {"/x": "missing.json"}})", "Couldn't read"},
        {R"({"include": [")" + self + R"("]})", "include each other too deeply"},
        {R"([1])", "is not a JSON object"},
        {R"({"resources": )", "is not JSON"},
        // The maps are objects; a list would read as an empty map and the world would lack it.
        {R"({"resources": [1, 2]})", "\"resources\" must be an object"},
        {R"({"resourceFiles": ["a.json"]})", "\"resourceFiles\" must be an object"},
        {R"({"services": [1]})", "\"services\" must be an object"},
        {R"({"lootWorld": 5})", "\"lootWorld\" must be a file name"},
    };
    for (const Case& c : cases) {
        WorldText world(c.text);
        SimulatedHost host;
        auto loaded = LoadWorldFile(host, world.Path());
        ASSERT_TRUE(loaded.IsFailure()) << c.text;
        EXPECT_THAT(loaded.GetFailure().Message(), HasSubstr(c.message)) << c.text;
    }
}

// The loot world named by a world file is read as strictly: a misspelt member would leave the
// plugin's world without what it names.
TEST(WorldFileTest, BadLootWorldsAreRefused) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {R"({"lootService": "loot_service.json", "resorces": {}})", "unknown member \"resorces\""},
        {R"({"resources": {}})", "needs a \"lootService\""},
        {R"({"lootService": 5})", "\"lootService\" must be a text"},
        {R"({"lootService": "missing.json"})", "Couldn't read"},
    };
    for (const Case& c : cases) {
        const TempTextFile lootWorld(c.text, ".loot.json");
        WorldText world(R"({"lootWorld": ")" + lootWorld.Name() + "\"}");
        SimulatedHost host;
        auto loaded = LoadWorldFile(host, world.Path());
        ASSERT_TRUE(loaded.IsFailure()) << c.text;
        EXPECT_THAT(loaded.GetFailure().Message(), HasSubstr(c.message)) << c.text;
    }
}

TEST(WorldFileTest, PathsJoinRelativeToTheNamingFile) {
    EXPECT_EQ(DirectoryOf("a/b/c.json"), "a/b");
    // A bare name gives "." and JoinPath drops a "." directory again, so a file named without a
    // directory keeps its plain name through both calls.
    EXPECT_EQ(DirectoryOf("c.json"), ".");
    // The root keeps its slash; an empty result would turn an absolute place into a relative one.
    EXPECT_EQ(DirectoryOf("/c.json"), "/");
    EXPECT_EQ(JoinPath("a/b", "c.json"), "a/b/c.json");
    EXPECT_EQ(JoinPath(".", "c.json"), "c.json");
    EXPECT_EQ(JoinPath("a", "/abs/c.json"), "/abs/c.json");
    // Windows forms.
    EXPECT_EQ(DirectoryOf("C:\\w\\c.json"), "C:\\w");
    // Both separators count, and the last of either kind is where the path is cut: here the
    // backslash before "c.json", which leaves the earlier slash alone.
    EXPECT_EQ(DirectoryOf("C:\\w/d\\c.json"), "C:\\w/d");
    EXPECT_EQ(JoinPath("a", "C:\\abs\\c.json"), "C:\\abs\\c.json");
    // A drive letter is enough for a path to stand by itself, even with no separator after the
    // colon.
    EXPECT_EQ(JoinPath("a", "D:c.json"), "D:c.json");
    EXPECT_EQ(JoinPath("a", "\\abs\\c.json"), "\\abs\\c.json");
}

TEST(ScenarioTest, ARawScenarioRunsEveryKindOfStep) {
    ScenarioRunner runner;
    ScenarioOptions options;
    options.pluginPath = kRawPlugin;
    auto run = runner.Run(kData + "/raw_scenario.json", options);
    ASSERT_TRUE(run.HasValue()) << run.GetFailure().Message();
    EXPECT_THAT(run.Value().failures, ElementsAre());
    // The count is tied to raw_scenario.json, so adding or removing a step there means changing it
    // here and in the verdict below.
    EXPECT_EQ(run.Value().steps, 32u);
    EXPECT_THAT(run.Value().Verdict(), HasSubstr("PASS raw plugin through every step: 32 steps"));
    // The runner's host can still be inspected after Run returns, which lets the test see the
    // state the plugin was left in.
    EXPECT_EQ(runner.Host()->FindPlugin(2)->State(), PluginState::Unloaded);
}

TEST(ScenarioTest, FailedExpectationsAreListedAndHostFaultsCount) {
    ScenarioRunner runner;
    ScenarioOptions options;
    // Only a directory is given here, so the library has to be found by searching, unlike the test
    // above, which passes its full path.
    options.pluginDirectories.push_back(DirectoryOf(kRawPlugin));
    auto run = runner.Run(kData + "/raw_failing_scenario.json", options);
    // A failed expectation is a result, not an error: Run still has a value, and the failure is
    // listed in it.
    ASSERT_TRUE(run.HasValue()) << run.GetFailure().Message();
    // ElementsAre with a single matcher also proves that no other step added a failure. Steps are
    // counted from 1.
    EXPECT_THAT(run.Value().failures,
                ElementsAre(HasSubstr("step 3 (call): status should be 500 (got 200 ")));
    EXPECT_EQ(run.Value().Verdict(), "FAIL an expectation that fails: 1 failures in 5 steps");
}

// A plugin the steps leave running is shut down at the end of the run, as the C++ fixtures do,
// so what that shutdown finds fails a scenario that has no shutdown step.
TEST(ScenarioTest, APluginLeftRunningIsShutDownAndWhatItLeftFailsTheRun) {
    const std::string misbehave =
        R"(, {"do": "call", "method": "POST", "url": "/raw/v1/misbehave", "bodyText": )";
    struct Case {
        std::string steps;
        std::vector<std::string> failures;
    };
    const Case cases[] = {
        {"", {}},
        {misbehave + R"("subscription"})",
         {"host fault: still subscribed to OnRawLeftover after ShutdownPlugin returned"}},
        {misbehave + R"("wait"})",
         {"host fault: the wait 'raw shutdown wait' is still open after ShutdownPlugin returned"}},
    };
    for (const Case& c : cases) {
        WorldText scenario(std::string(R"({"plugin": {"library": ")") + kRawPlugin +
                           R"(", "loader": "load_raw_test_plugin"}, "steps": [{"do": "load"}, )"
                           R"({"do": "initialize"})" +
                           c.steps + "]}");
        ScenarioRunner runner;
        auto run = runner.Run(scenario.Path(), {});
        ASSERT_TRUE(run.HasValue()) << run.GetFailure().Message();
        EXPECT_THAT(run.Value().failures, ElementsAreArray(c.failures)) << c.steps;
        EXPECT_EQ(runner.Host()->GetTranscript().Count(CrossingKind::Shutdown), 1u) << c.steps;
        EXPECT_EQ(runner.Host()->FindPlugin(1)->State(), PluginState::ShutDown) << c.steps;
    }
}

TEST(ScenarioTest, ScenariosThatCannotRunAreErrors) {
    struct Case {
        const char* steps;
        const char* message;
    };
    // The cases fail at different points: a step that is unknown, one that needs a loaded plugin,
    // one with a surplus member, two with an unknown word, and a "steps" that is no list.
    const Case cases[] = {
        {R"([{"do": "jump"}])", "step 1 (jump): unknown step"},
        {R"([{"do": "call", "url": "/x"}])", "step 1 (call): no plugin is loaded"},
        {R"([{"do": "advance", "ms": 1, "extra": 2}])",
         "step 1 (advance): unknown member \"extra\""},
        {R"([{"do": "expect", "kind": "Jump"}])", "unknown crossing kind \"Jump\""},
        {R"([{"do": "publishChange", "uri": "/x", "eventType": "Modify"}])",
         "step 1 (publishChange): unknown eventType \"Modify\""},
        {R"({"do": "load"})", "\"steps\" must be a list"},
    };
    for (const Case& c : cases) {
        // Plugin and loader are valid in these texts and only "steps" varies, so the message can
        // come from nothing else.
        WorldText scenario(std::string(R"({"plugin": {"library": ")") + kRawPlugin +
                           R"(", "loader": "load_raw_test_plugin"}, "steps": )" + c.steps + "}");
        ScenarioRunner runner;
        auto run = runner.Run(scenario.Path(), {});
        ASSERT_TRUE(run.IsFailure()) << c.steps;
        EXPECT_THAT(run.GetFailure().Message(), HasSubstr(c.message)) << c.steps;
    }
    // 4294967296 is one more than 32 bits hold and would be cut to 0. The message starts with
    // "scenario host", since the setting belongs to no step.
    WorldText tooLarge(std::string(R"({"plugin": {"library": ")") + kRawPlugin +
                       R"("}, "host": {"idleYieldCap": 4294967296}, "steps": []})");
    auto refused = ScenarioRunner().Run(tooLarge.Path(), {});
    ASSERT_TRUE(refused.IsFailure());
    EXPECT_STREQ(refused.GetFailure().Message(),
                 "scenario host: \"idleYieldCap\" must be at most 4294967295");
    ScenarioRunner runner;
    // Takes over the path of tooLarge, whose run is already finished.
    WorldText missing(R"({"plugin": {"library": "libnone.so"}, "steps": []})");
    ScenarioOptions nowhere;
    nowhere.pluginDirectories.push_back("/nowhere");
    auto run = runner.Run(missing.Path(), nowhere);
    ASSERT_TRUE(run.IsFailure());
    // The message lists the searched directories in order: those from the options first, then the
    // scenario's own.
    EXPECT_EQ(std::string(run.GetFailure().Message()),
              "Couldn't find the plugin library 'libnone.so' in [/nowhere, " +
                  DirectoryOf(missing.Path()) + "]");
}

// A file that is no scenario, or one missing what it needs, says what is wrong before anything
// is loaded; none of these may fall back to a default and run.
TEST(ScenarioTest, MalformedScenarioFilesSayWhatIsWrong) {
    const std::string plugin = std::string(R"("plugin": {"library": ")") + kRawPlugin +
                               R"(", "loader": "load_raw_test_plugin"})";
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"", "is empty or not a file"},
        {" \n", "is empty or not a file"},
        {"[1]", "': is not a JSON object"},
        // Where the text stops being JSON, counted as an editor does.
        {"{\n  \"steps\": ]}", "' at line 2, column 12 is not JSON"},
        {R"({"steps": []})", "': needs a \"plugin\""},
        {R"({"name": "t", "tour": ["a.json"]})", "': is a tour, and a tour lists scenarios"},
        {R"({"plugin": {"loader": "x"}, "steps": []})", " plugin: needs a \"library\""},
        {R"({"plugin": {"library": ")" + std::string(kRawPlugin) +
             R"("}, "steps": [{"do": "load"}]})",
         "step 1 (load): no loader named"},
        {"{" + plugin + R"(, "host": {"delivery": "Sometimes"}, "steps": []})",
         "scenario host: unknown delivery \"Sometimes\""},
        {"{" + plugin + R"(, "world": "world.json", "steps": []})",
         "\"world\" must be a list of file names"},
        {"{" + plugin + R"(, "world": [3], "steps": []})",
         "\"world\" must be a list of file names"},
        // A step missing what it acts on would act on an empty name, or check nothing.
        {"{" + plugin + R"(, "steps": [{"do": "putResource", "value": 1}]})",
         "step 1 (putResource): needs a \"uri\""},
        {"{" + plugin + R"(, "steps": [{"do": "deleteResource"}]})", "needs a \"uri\""},
        {"{" + plugin + R"(, "steps": [{"do": "publishChange"}]})", "needs a \"uri\""},
        {"{" + plugin + R"(, "steps": [{"do": "pushMessage", "body": 1}]})",
         "step 1 (pushMessage): needs a \"type\""},
        {"{" + plugin + R"(, "steps": [{"do": "service", "reply": {}}]})",
         "step 1 (service): needs a \"name\""},
        {"{" + plugin + R"(, "steps": [{"do": "reply", "status": 200}]})",
         "step 1 (reply): needs a \"url\""},
        {"{" + plugin + R"(, "steps": [{"do": "load"}, {"do": "call", "method": "GET"}]})",
         "step 2 (call): needs a \"url\""},
        {"{" + plugin +
             R"(, "steps": [{"do": "load"}, {"do": "initialize"},)"
             R"( {"do": "shutdown", "expect": {"unsubscribed": "OnVarnEvent_x"}}]})",
         "step 3 (shutdown) expect: \"unsubscribed\" must be a list of event names"},
        {"{" + plugin + R"(, "steps": [{"do": "expect"}]})",
         "step 1 (expect): needs one of \"kind\", \"sequence\", \"faults\""},
        {"{" + plugin + R"(, "steps": [{"do": "expect", "kind": "Load"}]})",
         "needs \"text\", \"contains\", \"members\", \"includes\" or \"count\" with its \"kind\""},
        {"{" + plugin + R"(, "steps": [{"do": "advance", "ms": 18446744073709551615}]})",
         "step 1 (advance): \"ms\" must be at most 4294967295"},
        {"{" + plugin +
             R"(, "steps": [{"do": "load"}, {"do": "initialize"},)"
             R"( {"do": "call", "url": "/x", "queue": {"delayMs": 4294967296}}]})",
         "\"delayMs\" must be at most 4294967295"},
    };
    for (const Case& c : cases) {
        WorldText scenario(c.text);
        auto run = ScenarioRunner().Run(scenario.Path(), {});
        ASSERT_TRUE(run.IsFailure()) << c.text;
        EXPECT_THAT(run.GetFailure().Message(), HasSubstr(c.message)) << c.text;
    }
    auto directory = ScenarioRunner().Run(testing::TempDir(), {});
    ASSERT_TRUE(directory.IsFailure());
    EXPECT_THAT(directory.GetFailure().Message(), HasSubstr("is empty or not a file"));
}

}  // namespace
}  // namespace Ostrel::Host

namespace Ostrel::Host {
namespace {

// Every step is read before the run: a misspelt member in the last step stops the scenario
// before its first step, and a step that cannot follow the ones before it says why.
TEST(ScenarioTest, EveryStepIsReadBeforeAnythingRuns) {
    const std::string start = std::string(R"({"plugin": {"library": ")") + kRawPlugin +
                              R"(", "loader": "load_raw_test_plugin"}, "steps": [)"
                              R"({"do": "load"}, {"do": "initialize"}, )";
    struct Case {
        const char* steps;
        const char* message;
    };
    const Case cases[] = {
        // A misspelt name is told with the names there are.
        {R"({"do": "call", "url": "/x", "expect": {"stauts": 0}})",
         "step 3 (call) expect: unknown member \"stauts\" (its members: body, error, includes, "
         "members, routed, status)"},
        {R"({"do": "call", "url": "/x", "queue": {"delay": 5}})",
         "step 3 (call) queue: unknown member \"delay\" (its members: delayMs)"},
        {R"({"do": "runDue", "ms": 5})",
         "step 3 (runDue): unknown member \"ms\" (it takes none but \"do\")"},
        {R"({"do": "advance", "ms": 1}, {"do": "exepct", "kind": "Log", "count": 1})",
         "step 4 (exepct): unknown step (the steps: advance, call, deleteResource, expect, "},
        {R"({"do": "expect", "kind": "PublishEvents", "count": 1})",
         "step 3 (expect): unknown crossing kind \"PublishEvents\" (the kinds: "},
        {R"({"do": "expect", "sequence": [{"kind": "Log"}, {"kind": "Requests"}]})",
         "step 3 (expect) sequence 2: unknown crossing kind \"Requests\" (the kinds: "},
        {R"({"do": "expect", "kind": "Log", "count": 1, "latets": true})",
         "step 3 (expect): unknown member \"latets\" (its members: contains, count, eventType, "},
        {R"({"do": "expect", "kind": "Log", "count": 1, "since": "later"}, {"do": "mark", "name": "later"})",
         "step 3 (expect): no mark \"later\" was set before"},
        {R"({"do": "shutdown"}, {"do": "shutdown", "expect": {"leftSubscribed": []}})",
         "step 4 (shutdown): the plugin is already shut down, by step 3"},
        {R"(7)", "step 3: is not a JSON object"},
    };
    for (const Case& c : cases) {
        WorldText scenario(start + c.steps + "]}");
        ScenarioRunner runner;
        auto run = runner.Run(scenario.Path(), {});
        ASSERT_TRUE(run.IsFailure()) << c.steps;
        EXPECT_THAT(run.GetFailure().Message(), HasSubstr(c.message)) << c.steps;
        EXPECT_EQ(runner.Host(), nullptr) << "nothing may run before the steps are read";
    }
    WorldText misspeltKind(start + R"({"do": "expect", "kind": "Reqest", "count": 1}]})");
    auto kinds = ScenarioRunner().Run(misspeltKind.Path(), {});
    ASSERT_TRUE(kinds.IsFailure());
    EXPECT_THAT(kinds.GetFailure().Message(),
                AllOf(HasSubstr("FrontEndCall, FrontEndResponse, "), HasSubstr(", Request, "),
                      HasSubstr(", PublishEvent, "), HasSubstr(", Fault)")));
    // A refused shutdown leaves the plugin running: a later shutdown makes sense.
    WorldText refused(start + R"({"do": "call", "method": "POST", "url": "/raw/v1/wait-open"},
        {"do": "shutdown", "expect": {"refused": true}},
        {"do": "call", "method": "POST", "url": "/raw/v1/wait-close"}, {"do": "shutdown"}]})");
    auto run = ScenarioRunner().Run(refused.Path(), {});
    ASSERT_TRUE(run.HasValue()) << run.GetFailure().Message();
}

// The host shut the plugin down at a wait that could not end: a shutdown step after it says so.
TEST(ScenarioTest, AShutdownAfterTheHostsOwnSaysWhy) {
    WorldText scenario(std::string(R"({"plugin": {"library": ")") + KIV_TEST_PLUGIN +
                       R"(", "loader": "load_kiv_test"},
        "host": {"idleYieldCap": 20, "idleCapAction": "ShutDownWaitingPlugin"}, "steps": [
        {"do": "load"}, {"do": "initialize"},
        {"do": "service", "name": "loot.craft", "reply": {"payload": 1, "timing": "Never"}},
        {"do": "call", "method": "POST", "url": "/kiv-test/v1/craft", "body": "r"},
        {"do": "shutdown", "expect": {"leftSubscribed": []}}]})");
    auto run = ScenarioRunner().Run(scenario.Path(), {});
    ASSERT_TRUE(run.IsFailure());
    EXPECT_THAT(run.GetFailure().Message(),
                testing::MatchesRegex("step 5 \\(shutdown\\): the plugin is shut down already, by "
                                      "the host at its wait 'Wait: future<.*>', which could not "
                                      "end"));
}

}  // namespace
}  // namespace Ostrel::Host
