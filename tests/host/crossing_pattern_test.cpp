#include "host/internal/crossing_pattern.h"

#include <gtest/gtest.h>

#include "host/internal/value_text.h"
#include "tests/host/raw_plugin_fixture.h"

namespace Ostrel::Host::Internal {
namespace {

Crossing Made(CrossingKind kind, std::string subject, std::string detail) {
    Crossing crossing;
    crossing.kind = kind;
    crossing.subject = std::move(subject);
    crossing.detail = std::move(detail);
    return crossing;
}

TEST(CrossingPatternTest, TheValueOfACrossingIsWhatItCarries) {
    struct Case {
        CrossingKind kind;
        const char* detail;
        const char* value;  // JSON text; "empty" for none
    };
    const Case cases[] = {
        {CrossingKind::PublishEvent, R"({"uri":"/a","data":1})", R"({"data":1,"uri":"/a"})"},
        {CrossingKind::PublishEvent, R"({"uri":"/a"} (word 3, context 0))", R"({"uri":"/a"})"},
        {CrossingKind::DeliverEvent, "\"queued\"", "\"queued\""},
        {CrossingKind::DeliverEvent, "empty", "empty"},
        {CrossingKind::FrontEndCall, "[\"CHEST_generic\"]", "[\"CHEST_generic\"]"},
        {CrossingKind::FrontEndCall, "not json", "empty"},
        {CrossingKind::FrontEndResponse, R"(0 {"count":2})", R"({"body":{"count":2},"status":0})"},
        {CrossingKind::FrontEndResponse, "204", R"({"status":204})"},
        {CrossingKind::FrontEndResponse, "500 error: Loot disabled.",
         R"({"error":"Loot disabled.","status":500})"},
        {CrossingKind::FrontEndResponse, "0 \"SUCCESS\"", R"({"body":"SUCCESS","status":0})"},
        {CrossingKind::Request, "[1] -> 200 2", "empty"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValueText(CrossingValue(Made(c.kind, "x", c.detail))), c.value) << c.detail;
    }
}

TEST(CrossingPatternTest, EveryPartGivenMustHold) {
    const Crossing published = Made(CrossingKind::PublishEvent, "OnJsonApiEvent_kiv-loot_v1_x",
                                    R"({"data":{"count":2,"id":"A"},"eventType":"Update",)"
                                    R"("uri":"/kiv-loot/v1/x/A"})");
    struct Case {
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {R"({"kind": "PublishEvent"})", true},
        {R"({"kind": "DeliverEvent"})", false},
        {R"({"subject": "OnJsonApiEvent_kiv-loot_v1_x"})", true},
        {R"({"subject": "OnJsonApiEvent_kiv-loot_v1"})", false},  // exactly, not a prefix
        {R"({"contains": "\"count\":2"})", true},
        {R"({"contains": "\"count\":3"})", false},
        {R"({"members": {"/data/count": 2, "/uri": "/kiv-loot/v1/x/A"}})", true},
        {R"({"members": {"/data/count": 2, "/eventType": "Delete"}})", false},
        {R"({"members": {"/data/missing": null}})", false},
        {R"({"includes": {"data": {"id": "A"}}})", true},
        {R"({"includes": {"data": {"id": "B"}}})", false},
        {R"({"kind": "PublishEvent", "text": "OnJsonApiEvent_kiv-loot_v1_x {\"data\":{\"count\":2,)"
         R"(\"id\":\"A\"},\"eventType\":\"Update\",\"uri\":\"/kiv-loot/v1/x/A\"}"})",
         true},
        {R"({"text": "OnJsonApiEvent_kiv-loot_v1_x"})", false},
    };
    for (const Case& c : cases) {
        const BindingProperty object = ParseJsonValue(c.pattern);
        ObjectReader reader(object, "pattern");
        CrossingPattern pattern = ReadCrossingPattern(reader, false);
        ASSERT_EQ(reader.Error(), "") << c.pattern;
        EXPECT_EQ(pattern.Matches(published), c.matches) << c.pattern;
    }
}

TEST(CrossingPatternTest, BadPatternsAreTheReadersErrors) {
    struct Case {
        const char* pattern;
        const char* error;
    };
    const Case cases[] = {
        {R"({"kind": "Publish"})", "unknown crossing kind \"Publish\""},
        {R"({"contains": 5})", "\"contains\" must be a text"},
        {R"({"members": {"data": 1}})", "\"data\" is no JSON pointer"},
        {R"({"members": []})", "\"members\" must be an object"},
        {R"({"members": {}})", "\"members\" must be an object"},
        {R"({"kind": "Log", "count": 1})", "unknown member \"count\""},
    };
    for (const Case& c : cases) {
        const BindingProperty object = ParseJsonValue(c.pattern);
        ObjectReader reader(object, "pattern");
        (void)ReadCrossingPattern(reader, false);
        EXPECT_NE(reader.Error().find(c.error), std::string::npos)
            << c.pattern << ": " << reader.Error();
    }
    const BindingProperty none = ParseJsonValue("{}");
    ObjectReader reader(none, "pattern");
    (void)ReadCrossingPattern(reader, true);
    EXPECT_EQ(reader.Error(), "pattern: needs a \"kind\"");
}

// The closest crossings a failure shows come first by subject, then by how much of the wanted
// text they hold.
TEST(CrossingPatternTest, ClosenessRanksTheNearMissesFirst) {
    CrossingPattern pattern;
    pattern.kind = CrossingKind::Log;
    pattern.contains = "Acknowledged kiv-loot notification with id:m-1";
    const Crossing near = Made(CrossingKind::Log, "OKAY", "Acknowledged kiv-loot notification");
    const Crossing far = Made(CrossingKind::Log, "OKAY", "Received a message");
    EXPECT_GT(pattern.Closeness(near), pattern.Closeness(far));
    pattern.subject = "WARN";
    EXPECT_GT(pattern.Closeness(Made(CrossingKind::Log, "WARN", "x")), pattern.Closeness(near));
}

}  // namespace
}  // namespace Ostrel::Host::Internal
