// Scenario steps that change a back-end service between calls: a scripted answer for some calls
// only, and the loot service's own data and faults.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "host/scenario.h"
#include "tests/host/raw_plugin_fixture.h"
#include "tests/host/temp_text_file.h"

namespace Ostrel::Host {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const std::string kData = KIV_HOST_TEST_DATA;

// The steps after a load with initialisation, in a world of the raw test world and, with
// lootWorld, the loot plugin's fixture world; the failures, or the scenario's error.
std::vector<std::string> Failures(const std::string& steps, bool lootWorld = false) {
    const std::string path = TestTempPath("_scenario.json");
    std::string worlds = "\"" + kData + "/raw_world.json\"";
    if (lootWorld) {
        worlds += ", \"" + kData + "/../../../host/fixtures/loot_demo_world.json\"";
    }
    std::ofstream(path) << R"({"plugin": {"library": ")" << kRawPlugin
                        << R"(", "loader": "load_raw_test_plugin"}, "world": [)" << worlds
                        << R"(], "steps": [{"do": "load"}, {"do": "initialize"}, )" << steps
                        << "]}";
    ScenarioRunner runner;
    auto run = runner.Run(path, {});
    std::remove(path.c_str());
    if (run.IsFailure()) {
        return {std::string("error: ") + run.GetFailure().Message()};
    }
    return run.Value().failures;
}

std::string Call(const char* service, const char* payload) {
    return std::string(R"({"do": "call", "method": "POST", "url": "/raw/v1/call", "bodyText": ")") +
           service + R"(", "expect": {"members": {"/payload": )" + payload + "}}}";
}

TEST(ScenarioServiceStepsTest, AScriptedAnswerForSomeCallsGoesBackToTheServicesOwn) {
    const std::string one = Call("loot.getAll", R"("{\"a\":1}")");
    const std::string two = Call("loot.getAll", R"("2")");
    EXPECT_THAT(Failures(R"({"do": "service", "name": "loot.getAll", "reply": {"payload": 2},
                             "onCall": 2, "times": 2}, )" +
                         one + ", " + two + ", " + two + ", " + one),
                IsEmpty());
    // Without onCall or times, every later call gets it.
    EXPECT_THAT(Failures(R"({"do": "service", "name": "loot.getAll", "reply": {"payload": 2}}, )" +
                         two + ", " + two + ", " + two),
                IsEmpty());
    // A call outside the script of a service nobody registered fails as it would without one.
    EXPECT_THAT(
        Failures(
            R"({"do": "service", "name": "loot.none", "reply": {"payload": 2}, "times": 1}, )" +
            Call("loot.none", R"("2")") +
            R"(, {"do": "call", "method": "POST", "url": "/raw/v1/call", "bodyText": "loot.none",
                               "expect": {"members": {"/error": "No simulated back-end service loot.none"}}})"),
        IsEmpty());
    EXPECT_THAT(
        Failures(R"({"do": "service", "name": "loot.getAll", "reply": {}, "onCall": 0})"),
        ElementsAre(AllOf(StartsWith("error: "),
                          HasSubstr("step 3 (service): \"onCall\" and \"times\" count from 1"))));
}

// The raw plugin calls the loot service with no stamps: every answer holds the whole player loot.
TEST(ScenarioServiceStepsTest, AScenarioChangesTheLootServicesDataAndTurnsOnItsFaults) {
    const std::string call =
        R"({"do": "call", "method": "POST", "url": "/raw/v1/call",
            "bodyText": "loot.getAllPlayerLootAndAllDefinitions"})";
    const std::string keys = R"({"do": "expect", "kind": "FrontEndResponse", "latest": true,
                                  "contains": "{\\\"count\\\":)";
    EXPECT_THAT(
        Failures(
            call + ", " + keys +
                R"(3,\\\"expiryTime\\\":-1,\\\"lootName\\\":\\\"MATERIAL_key\\\""},)" +
                R"({"do": "lootCount", "lootName": "MATERIAL_key", "count": 7}, )" + call + ", " +
                keys + R"(7,\\\"expiryTime\\\":-1,\\\"lootName\\\":\\\"MATERIAL_key\\\""},)" +
                R"({"do": "lootFault", "method": "getAllPlayerLootAndAllDefinitions", "fault": "ErrorReply"}, )" +
                call + R"(, {"do": "expect", "kind": "FrontEndResponse", "latest": true,
                                  "members": {"/body/error": "LOOT_SERVICE_UNAVAILABLE"}},)" +
                R"({"do": "lootFault", "method": "getAllPlayerLootAndAllDefinitions", "fault": "None"}, )" +
                call + R"(, {"do": "expect", "kind": "FrontEndResponse", "latest": true,
                                  "members": {"/body/error": ""}})",
            true),
        IsEmpty());
    struct Case {
        std::string steps;
        bool lootWorld;
        const char* error;
    };
    const Case cases[] = {
        {R"({"do": "lootCount", "lootName": "X", "count": 1})", false,
         "step 3 (lootCount): the scenario's world has no loot service (\"lootWorld\")"},
        {R"({"do": "lootCount", "count": 1})", true, "step 3 (lootCount): needs a \"lootName\""},
        {R"({"do": "lootCount", "lootName": "X", "count": "1"})", true, "needs a whole \"count\""},
        {R"({"do": "lootCount", "lootName": "X", "count": 4294967296})", true,
         "\"count\" must fit 32 bits"},
        {R"({"do": "lootFault", "method": "craftPlayerLootWithRefId", "fault": "Broken"})", true,
         "step 3 (lootFault): unknown fault \"Broken\" (None, ErrorReply"},
        {R"({"do": "lootFault", "fault": "None"})", true, "needs a \"method\""},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(Failures(c.steps, c.lootWorld),
                    ElementsAre(AllOf(StartsWith("error: "), HasSubstr(c.error))))
            << c.steps;
    }
}

}  // namespace
}  // namespace Ostrel::Host
