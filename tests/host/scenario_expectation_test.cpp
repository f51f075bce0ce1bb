// The scenario's expectations against the raw test plugin: what each one looks at (its scope),
// member by member checks, order, and counts by resource.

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

// Runs the steps between a load with initialisation (steps 1 and 2) and a shutdown with
// unloading; the failed expectations, or the scenario's error as the one entry.
std::vector<std::string> Failures(const std::string& steps) {
    const std::string path = TestTempPath("_scenario.json");
    std::ofstream(path) << R"({"plugin": {"library": ")" << kRawPlugin
                        << R"(", "loader": "load_raw_test_plugin"}, "steps": [)"
                        << R"({"do": "load"}, {"do": "initialize"}, )" << steps
                        << R"(, {"do": "shutdown"}, {"do": "unload"}]})";
    ScenarioRunner runner;
    auto run = runner.Run(path, {});
    std::remove(path.c_str());
    if (run.IsFailure()) {
        return {std::string("error: ") + run.GetFailure().Message()};
    }
    return run.Value().failures;
}

constexpr const char* kEchoOne = R"({"do": "call", "url": "/raw/v1/echo?n=1"})";
constexpr const char* kEchoTwo = R"({"do": "call", "url": "/raw/v1/echo?n=2"})";
constexpr const char* kOneSeen =
    R"({"do": "expect", "kind": "FrontEndResponse", "contains": "n=1"})";

std::string Steps(std::initializer_list<std::string> steps) {
    std::string joined;
    for (const std::string& step : steps) {
        joined += (joined.empty() ? "" : ", ") + step;
    }
    return joined;
}

TEST(ScenarioExpectationTest, AnExpectationSeesOnlyWhatHappenedSinceThePreviousOne) {
    struct Case {
        const char* what;
        std::string steps;
        std::vector<std::string> failures;  // held by the failures, in order
    };
    const Case cases[] = {
        {"the call just made", Steps({kEchoOne, kOneSeen}), {}},
        {"an earlier call cannot meet it",
         Steps({kEchoOne, kOneSeen, kEchoTwo, kOneSeen}),
         {"step 6 (expect): expected a FrontEndResponse holding \"n=1\" since step 5; the "
          "closest of its 1 FrontEndResponse crossings there:\n      #"}},
        {"unless the whole run is meant",
         Steps(
             {kEchoOne, kOneSeen, kEchoTwo,
              R"({"do": "expect", "kind": "FrontEndResponse", "contains": "n=1", "scope": "run"})"}),
         {}},
        {"a run of expect steps shares one scope",
         Steps({kEchoOne, kOneSeen, R"({"do": "expect", "kind": "FrontEndCall", "count": 1})"}),
         {}},
        {"every step since the previous expectation counts",
         Steps({kEchoOne, kOneSeen, kEchoTwo, kEchoTwo, R"({"do": "advance", "ms": 5})",
                R"({"do": "expect", "kind": "FrontEndResponse", "count": 2})"}),
         {}},
        {"before the first expectation, from the run's start",
         Steps({R"({"do": "expect", "kind": "Initialize", "count": 1})"}),
         {}},
        {"the last step alone",
         Steps(
             {kEchoOne, kEchoTwo,
              R"({"do": "expect", "kind": "FrontEndResponse", "count": 1, "scope": "step"})",
              R"({"do": "expect", "kind": "FrontEndResponse", "contains": "n=1", "scope": "step"})"}),
         {"step 6 (expect): expected a FrontEndResponse holding \"n=1\" since step 4"}},
        {"the latest of its kind",
         Steps(
             {kEchoOne, kEchoTwo,
              R"({"do": "expect", "kind": "FrontEndResponse", "latest": true, "contains": "n=2"})",
              R"({"do": "expect", "kind": "FrontEndResponse", "latest": true, "contains": "n=1"})"}),
         {"step 6 (expect): the latest FrontEndResponse since the run began should be a "
          "FrontEndResponse "
          "holding \"n=1\"; it is\n      #"}},
        {"since a mark",
         Steps(
             {kEchoOne, R"({"do": "mark", "name": "two"})", kEchoTwo, kEchoTwo,
              R"({"do": "expect", "kind": "FrontEndResponse", "count": 2, "since": "two"})",
              R"({"do": "expect", "kind": "FrontEndResponse", "contains": "n=1", "since": "two"})"}),
         {"step 8 (expect): expected a FrontEndResponse holding \"n=1\" since the mark \"two\" "
          "(step 4)"}},
        {"nothing of the kind in scope, but earlier",
         Steps({kEchoOne, kOneSeen, kEchoTwo,
                R"({"do": "expect", "kind": "Initialize", "contains": "true"})"}),
         {"expected a Initialize holding \"true\" since step 5; there is no Initialize there "
          "(1 before it); 1 before it matched, the latest in step 2 ("}},
        {"a count too low says what matched before the scope, and in which step",
         Steps({kEchoOne, kOneSeen, R"({"do": "advance", "ms": 5})",
                R"({"do": "expect", "kind": "FrontEndResponse", "contains": "n=1", "count": 1})"}),
         {"step 6 (expect): a FrontEndResponse holding \"n=1\" should appear 1 time since step 5, "
          "did 0 times; 1 before it matched, the latest in step 3 (a step after an expectation "
          "starts the next scope"}},
        {"a count too high lists what it found",
         Steps({kEchoOne, kEchoOne, R"({"do": "expect", "kind": "FrontEndResponse", "count": 1})"}),
         {"a FrontEndResponse should appear 1 time since the run began, did 2 times:\n      #"}},
        {"log lines in scope",
         Steps({R"({"do": "call", "method": "POST", "url": "/raw/v1/schedule/0"})",
                R"({"do": "runUntilIdle"})", R"({"do": "expect", "log": "tick"})", kEchoOne,
                R"({"do": "expect", "log": "tick"})"}),
         {"step 7 (expect): expected a Log holding \"tick\" since step 6; there is no Log there "
          "(2 before it)"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> failures = Failures(c.steps);
        ASSERT_EQ(failures.size(), c.failures.size())
            << c.what << ": " << testing::PrintToString(failures);
        for (size_t i = 0; i < failures.size(); ++i) {
            EXPECT_THAT(failures[i], HasSubstr(c.failures[i])) << c.what;
        }
    }
}

TEST(ScenarioExpectationTest, ResponsesAndPayloadsAreCheckedMemberByMember) {
    struct Case {
        const char* what;
        std::string steps;
        std::vector<std::string> failures;
    };
    const Case cases[] = {
        {"a call's body by pointer",
         R"({"do": "call", "url": "/raw/v1/echo?n=1", "body": {"a": [1, {"b": "c"}]},
             "expect": {"status": 200, "members": {"/url": "/raw/v1/echo?n=1",
                                                  "/contentType": "application/json"}}})",
         {}},
        {"a call's body, a member wrong and one missing",
         R"({"do": "call", "url": "/raw/v1/echo?n=1",
             "expect": {"members": {"/url": "/raw/v1/echo?n=2", "/nothing": 1}}})",
         {"step 3 (call): body member /nothing should be 1 (no member /nothing)",
          "step 3 (call): body member /url should be \"/raw/v1/echo?n=2\" (got "
          "\"/raw/v1/echo?n=1\")"}},
        {"a call's body includes a partial object",
         R"({"do": "call", "url": "/raw/v1/echo?n=1",
             "expect": {"includes": {"method": "2", "headers": ""}}})",
         {}},
        {"and not one it lacks",
         R"({"do": "call", "url": "/raw/v1/echo?n=1", "expect": {"includes": {"method": "6"}}})",
         {"step 3 (call): body should include {\"method\":\"6\"} (got 200 {"}},
        {"a response crossing's status and body",
         Steps(
             {kEchoOne,
              R"({"do": "expect", "kind": "FrontEndResponse",
                    "members": {"/status": 200, "/body/url": "/raw/v1/echo?n=1"}})",
              R"({"do": "expect", "kind": "FrontEndResponse", "includes": {"body": {"method": "6"}}})"}),
         {"step 5 (expect): expected a FrontEndResponse including {\"body\":{\"method\":\"6\"}} "
          "since the run began; the closest"}},
        {"a host's publication, by subject and member",
         Steps({R"({"do": "publishChange", "uri": "/kiv-a/v1/b", "data": {"count": 5}})",
                R"({"do": "expect", "kind": "Note", "subject": "publish OnJsonApiEvent_kiv-a_v1_b",
                    "count": 1})"}),
         {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> failures = Failures(c.steps);
        ASSERT_EQ(failures.size(), c.failures.size())
            << c.what << ": " << testing::PrintToString(failures);
        for (size_t i = 0; i < failures.size(); ++i) {
            EXPECT_THAT(failures[i], HasSubstr(c.failures[i])) << c.what;
        }
    }
}

TEST(ScenarioExpectationTest, SequencesHoldInOrderWithOthersBetween) {
    const std::string calls = Steps({kEchoOne, kEchoTwo});
    EXPECT_THAT(Failures(calls + R"(, {"do": "expect", "sequence": [
                    {"kind": "FrontEndCall", "subject": "GET /raw/v1/echo?n=1"},
                    {"kind": "FrontEndResponse", "contains": "n=1"},
                    {"kind": "FrontEndResponse", "contains": "n=2"}]})"),
                IsEmpty());
    EXPECT_THAT(Failures(calls + R"(, {"do": "expect", "sequence": [
                    {"kind": "FrontEndResponse", "contains": "n=2"},
                    {"kind": "FrontEndCall", "subject": "GET /raw/v1/echo?n=1"}]})"),
                ElementsAre(HasSubstr("step 5 (expect): sequence element 2, a FrontEndCall \"GET "
                                      "/raw/v1/echo?n=1\", not found after #")));
    // The first element is looked for in the scope too.
    EXPECT_THAT(Failures(Steps({kEchoOne, kOneSeen, kEchoTwo}) + R"(, {"do": "expect",
                    "sequence": [{"kind": "FrontEndCall", "subject": "GET /raw/v1/echo?n=1"}]})"),
                ElementsAre(HasSubstr("sequence element 1, a FrontEndCall \"GET "
                                      "/raw/v1/echo?n=1\", not found since step 5")));
}

// An event's name is made of the first segments of its uri: two resources may share it, so
// counts by uri are what tell them apart.
TEST(ScenarioExpectationTest, PublicationsCountByNameByUriAndByEventType) {
    const std::string changes =
        Steps({R"({"do": "publishChange", "uri": "/kiv-a/v1/b", "data": 1})",
               R"({"do": "publishChange", "uri": "/kiv-a/v1/b/c", "eventType": "Delete"})"});
    EXPECT_THAT(Failures(changes + R"(,
        {"do": "expect", "published": "OnJsonApiEvent_kiv-a_v1_b", "count": 2},
        {"do": "expect", "published": "OnJsonApiEvent", "count": 2},
        {"do": "expect", "uri": "/kiv-a/v1/b", "count": 1},
        {"do": "expect", "uri": "/kiv-a/v1/b/c", "eventType": "Delete", "count": 1},
        {"do": "expect", "uri": "/kiv-a/v1/b", "eventType": "Delete", "count": 0},
        {"do": "expect", "published": "OnJsonApiEvent", "uri": "/kiv-a/v1/b", "count": 1})"),
                IsEmpty());
    EXPECT_THAT(Failures(changes + R"(,
        {"do": "expect", "uri": "/kiv-a/v1/b", "count": 2},
        {"do": "publishChange", "uri": "/kiv-a/v1/d"},
        {"do": "expect", "uri": "/kiv-a/v1/b"})"),
                ElementsAre("step 5 (expect): /kiv-a/v1/b should be published 2 times since the "
                            "run began, was 1 time",
                            "step 7 (expect): /kiv-a/v1/b should be published since step 6"));
}

TEST(ScenarioExpectationTest, MalformedExpectationsAreErrors) {
    struct Case {
        std::string steps;
        const char* error;
    };
    const Case cases[] = {
        {R"({"do": "expect", "kind": "Log", "count": 1, "scope": "lately"})",
         "step 3 (expect): unknown scope \"lately\" (expect, step or run)"},
        {R"({"do": "expect", "kind": "Log", "count": 1, "since": "nowhere"})",
         "step 3 (expect): no mark \"nowhere\" was set before"},
        {R"({"do": "expect", "faults": 0, "scope": "step"})",
         "\"faults\" counts the whole run; a scoped count is {\"kind\": \"Fault\""},
        {R"({"do": "expect", "kind": "Log", "latest": true, "count": 1})",
         "\"latest\" checks one crossing, it has no \"count\""},
        {R"({"do": "expect", "sequence": []})", "\"sequence\" must be a non-empty list"},
        {R"({"do": "expect", "sequence": [{}]})",
         "step 3 (expect) sequence 1: matches every crossing; give it a \"kind\""},
        {R"({"do": "expect", "sequence": [{"kind": "Log", "count": 1}]})",
         "step 3 (expect) sequence 1: unknown member \"count\""},
        {R"({"do": "expect", "kind": "Log", "members": {"x": 1}})", "\"x\" is no JSON pointer"},
        {R"({"do": "expect", "uri": ""})", "\"published\" and \"uri\" name an event"},
        {R"({"do": "mark"})", "step 3 (mark): needs a \"name\""},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(Failures(c.steps),
                    ElementsAre(AllOf(StartsWith("error: "), HasSubstr(c.error))))
            << c.steps;
    }
}

}  // namespace
}  // namespace Ostrel::Host
