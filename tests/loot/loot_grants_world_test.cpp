// Loot grants end to end: dialog messages from the back end and from the login data packet,
// held back during a game, dismissed and acknowledged at the persistence messaging service.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::Method;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Feeds dialog messages to the plugin, by a back-end push or inside the login data packet, and
// follows each from its arrival to its dismissal. A message takes effect only once the host has
// run until idle; the grant list is then read back with Grants(), its events with GrantEvents()
// and the acknowledgements with Acknowledged(). The last two cover the current scope unless given
// a mark. Grants() makes a Call and so opens a new scope, which is why events and invokes are
// checked before it.
constexpr char kDialogMessage[] =
    "com.ostrelworks.platform.messaging.persistence.SimpleDialogMessage";
constexpr char kGrantsUri[] = "/kiv-loot/v1/loot-grants";

// Uses EXPECT because gtest's ASSERT macros return without a value and do not compile here; after
// bad text the test goes on with whatever the parser left in value.
BindingProperty Json(const std::string& text) {
    BindingResult parsed = ParseJson(text);
    EXPECT_TRUE(parsed.IsOk()) << text;
    return parsed.value;
}

std::string Text(const BindingProperty& value) { return ToJson(value, nullptr, nullptr); }

class LootGrantsWorldTest : public LootWorldTest {
protected:
    // A fatal failure here keeps the test body from running. The run to idle finishes the work
    // queued by the start, so that it does not mix with a test's own messages.
    void SetUp() override {
        LootWorldTest::SetUp();
        Start();
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    }

    // A dialog message whose params are the JSON text given, in a one-element list.
    void Push(const std::string& msgId, const std::string& params,
              const std::string& type = "championMasteryLootGrant") {
        BindingProperty message;
        message["accountId"].SetUnsigned(2001);
        message["msgId"].SetString(msgId);
        message["type"].SetString(type);
        // The text goes in as a string and is not parsed here, so a test can send broken JSON such
        // as {"gameId": inside a well-formed message.
        message["params"].AppendElement().SetString(params);
        host_.Peers().PushBackendMessage(kDialogMessage, message);
        // Delivers the message. A failed ASSERT leaves only Push, not the test that called it.
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    }

    // "id gameId lootName messageKey msgId" per grant shown.
    std::vector<std::string> Grants() {
        std::vector<std::string> grants;
        const BindingProperty list = Call(Method::Get, kGrantsUri).body;
        for (size_t i = 0; i < list.Size(); ++i) {
            const BindingProperty& g = list.GetElement(i);
            // An empty field still leaves its space: id 0, game 1, loot "L", no message key and
            // message "m-1" give "0 1 L  m-1", with two spaces before the last part.
            grants.push_back(
                g.FindMember("id").ToString() + " " + g.FindMember("gameId").ToString() + " " +
                g.FindMember("lootName").GetString() + " " +
                g.FindMember("messageKey").GetString() + " " + g.FindMember("msgId").GetString());
        }
        return grants;
    }

    // "eventType size" of each event of the list in the scope, or since the mark.
    std::vector<std::string> GrantEvents() const { return GrantEvents(ScopeStart()); }
    std::vector<std::string> GrantEvents(uint64_t mark) const {
        std::vector<std::string> out;
        for (const Publication& p : EventsSince(mark, kGrantsUri)) {
            // EventsSince also returns URIs below the one given; only events of the list itself
            // count here.
            if (p.uri == kGrantsUri) {
                out.push_back(p.eventType + " " + std::to_string(p.data.Size()));
            }
        }
        return out;
    }

    // "destination.method parameters" of each session invoke in the scope.
    std::vector<std::string> Acknowledged() const {
        std::vector<std::string> out;
        // Takes in all session invokes, not just acknowledgements, so an empty result means that
        // none was sent.
        for (const Host::SessionInvoke& invoke : Invokes()) {
            out.push_back(invoke.destination + "." + invoke.method + " " + Text(invoke.parameters));
        }
        return out;
    }
};

TEST_F(LootGrantsWorldTest, AMessageBecomesAGrantWithTheNextId) {
    Push("m-1", R"({"gameId":1,"lootName":"L","championId":7})");
    EXPECT_THAT(Logs(), Contains("Received 'championMasteryLootGrant' message for champion 7."));
    EXPECT_THAT(GrantEvents(), ElementsAre("Update 1"));
    const BindingProperty list = Call(Method::Get, kGrantsUri).body;
    ASSERT_EQ(list.Size(), 1u);
    // accountId and msgId come from the message itself, the rest from its params. What the params
    // leave out shows as an empty text or 0, and the grant's own id starts at 0.
    EXPECT_EQ(Text(list.GetElement(0)),
              R"({"accountId":2001,"championId":7,"gameId":1,"id":0,"lootName":"L",)"
              R"("messageKey":"","msgId":"m-1","playerGrade":"","playerId":0})");
    // A message key without a loot name is enough for a grant. The event carries the whole list,
    // hence size 2 and not 1.
    Push("m-2", R"({"gameId":2,"messageKey":"CHAMPION_X","championId":7})");
    EXPECT_THAT(GrantEvents(), ElementsAre("Update 2"));
    EXPECT_EQ(Grants(), (std::vector<std::string>{"0 1 L  m-1", "1 2  CHAMPION_X m-2"}));

    // An object as params serves as well.
    BindingProperty message = Json(R"({"accountId":2001,"msgId":"m-3",
        "type":"championMasteryLootGrant","params":{"gameId":3,"lootName":"M"}})");
    // Pushed directly, since Push would wrap the params in a list.
    host_.Peers().PushBackendMessage(kDialogMessage, message);
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(GrantEvents(), ElementsAre("Update 3"));
    EXPECT_EQ(Grants().back(), "2 3 M  m-3");
}

TEST_F(LootGrantsWorldTest, MalformedAndForeignMessagesAreDropped) {
    // Parses well, but has neither a loot name nor a message key.
    Push("m-1", R"({"gameId":1})");
    EXPECT_THAT(Logs(), Contains("Malformed champion mastery loot grant message update recieved."));
    EXPECT_THAT(GrantEvents(), IsEmpty());
    Push("m-2", R"({"gameId":)");
    // Only the start is compared; what follows is the parser's own description of the error.
    EXPECT_THAT(Logs(), Contains(StartsWith("Malformed JSON message received: Error: ")));
    EXPECT_THAT(GrantEvents(), IsEmpty());
    // The params would make a good grant; the type alone rules the message out.
    Push("m-3", R"({"gameId":1,"lootName":"L"})", "somethingElse");
    EXPECT_THAT(GrantEvents(), IsEmpty());
    EXPECT_TRUE(Grants().empty());
    // A later good message still gets the first id.
    Push("m-4", R"({"gameId":1,"lootName":"L"})");
    EXPECT_EQ(Grants(), (std::vector<std::string>{"0 1 L  m-4"}));
}

TEST_F(LootGrantsWorldTest, GrantsWaitUntilTheGameIsOver) {
    ASSERT_TRUE(world_->Enter(host_, "inGame"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    // Taken after the game has begun, so the check below spans both pushes and leaves out what
    // entering the game caused.
    const uint64_t pushed = Mark();
    Push("m-1", R"({"gameId":1,"lootName":"L"})");
    Push("m-2", R"({"gameId":1,"lootName":"M"})");
    EXPECT_THAT(GrantEvents(pushed), IsEmpty());
    EXPECT_TRUE(Grants().empty());
    ASSERT_TRUE(world_->Enter(host_, "endOfGame"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    // Both held grants come out in one event with the full list, not in one event each.
    EXPECT_THAT(GrantEvents(), ElementsAre("Update 2"));
    EXPECT_EQ(Grants(), (std::vector<std::string>{"0 1 L  m-1", "1 1 M  m-2"}));
}

TEST_F(LootGrantsWorldTest, TheLoginPacketAcknowledgesLeaversAndShowsTheRest) {
    ASSERT_TRUE(world_->Enter(host_, "loginMessages"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    const std::string tag =
        R"("__class":"com.ostrelworks.platform.messaging.persistence.SimpleDialogMessageResponse")";
    // Compared as exact text and in order, so the place of "__class" before the other keys counts
    // too.
    EXPECT_EQ(Acknowledged(), (std::vector<std::string>{
                                  "clientFacadeService.callPersistenceMessaging [{" + tag +
                                      R"(,"accountId":2001,"command":"ack","msgId":"m-leaver"}])",
                                  "clientFacadeService.callPersistenceMessaging [{" + tag +
                                      R"(,"accountId":2001,"command":"ack","msgId":"m-unowned"}])",
                              }));
    EXPECT_THAT(Logs(), Contains("Acknowledged kiv-loot notification with id:m-leaver"));
    // The two acknowledged messages took no id: the grants shown are numbered 0 and 1.
    EXPECT_EQ(Grants(),
              (std::vector<std::string>{"0 77  CHAMPION_X m-key", "1 78 CHEST_generic  m-grant"}));

    // Mends duplicate grants: the packet again, as on any later update, shows nothing twice.
    BindingProperty packet = host_.Peers().Resource("/kiv-login/v1/login-data-packet");
    // Setting the resource again, even with the same content, stands for a further update of the
    // packet.
    host_.Peers().SetResource("/kiv-login/v1/login-data-packet", packet);
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(Grants().size(), 2u);
}

// Mends duplicate grants: the packet repeats its messages on every update, and one that comes
// again during a game must not be queued a second time either.
TEST_F(LootGrantsWorldTest, APacketRepeatedDuringAGameQueuesItsGrantOnce) {
    ASSERT_TRUE(world_->Enter(host_, "inGame"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    const uint64_t packets = Mark();
    const BindingProperty packet = Json(R"({
        "allSummonerData": {"summonerLevelAndPoints": {"summonerLevel": 9}},
        "simpleMessages": [{"accountId": 2001, "msgId": "m-grant",
                            "type": "championMasteryLootGrant",
                            "params": ["{\"gameId\":78,\"lootName\":\"CHEST_generic\"}"]}]})");
    // The host runs to idle in each round, so the plugin handles the second packet as an update of
    // its own, with the first grant already held back.
    for (int i = 0; i < 2; ++i) {
        host_.Peers().SetResource("/kiv-login/v1/login-data-packet", packet);
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    }
    // Held back, and no message key to acknowledge at once.
    EXPECT_THAT(GrantEvents(packets), IsEmpty());
    EXPECT_THAT(Crossings(Host::CrossingKind::Request, packets), IsEmpty());
    EXPECT_TRUE(Grants().empty());
    ASSERT_TRUE(world_->Enter(host_, "endOfGame"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    // Id 0 and a single entry: the repeated message neither added a grant nor used up an id.
    EXPECT_EQ(Grants(), (std::vector<std::string>{"0 78 CHEST_generic  m-grant"}));

    EXPECT_EQ(Call(Method::Delete, "/kiv-loot/v1/loot-grants/0").Summary(), "0");
    // Copied before Grants() below opens a new scope, in which this invoke would no longer be
    // found.
    const std::vector<Host::SessionInvoke> acknowledged = Invokes();
    ASSERT_EQ(acknowledged.size(), 1u);
    // Includes compares just the members named here; the parameters also carry others, such as the
    // account id.
    EXPECT_TRUE(Includes(acknowledged[0].parameters, R"([{"msgId":"m-grant","command":"ack"}])"));
    EXPECT_TRUE(Grants().empty());
}

TEST_F(LootGrantsWorldTest, AFailedAcknowledgementAtLoginIsOnlyAWarning) {
    // Must be set before the login messages arrive, as their acknowledgements are sent while the
    // packet is handled.
    host_.Backend().SetSessionInvokeReply(Host::PeerReply::Error(503, "persistence down"));
    ASSERT_TRUE(world_->Enter(host_, "loginMessages"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_THAT(Logs(), Contains("Failed to acknowledge kiv-loot notification with id:m-leaver"));
    EXPECT_THAT(Logs(), Contains("Failed to dismiss leaver or unowned champ from login data "
                                 "packet with id:m-leaver"));
    // The failure concerns only the messages that are not shown; the two real grants are listed as
    // usual.
    EXPECT_EQ(Grants().size(), 2u);
}

TEST_F(LootGrantsWorldTest, DismissingAcknowledgesAndPublishesWhatRemains) {
    // These three get the ids 0, 1 and 2, which the dismissals below use. The second has an empty
    // message id and becomes a grant all the same.
    Push("m-1", R"({"gameId":1,"lootName":"L"})");
    Push("", R"({"gameId":2,"lootName":"M"})");
    Push("m-3", R"({"gameId":3,"lootName":"N"})");

    // No grant has the id 9, so the list stays as it is and no event goes out.
    EXPECT_EQ(Call(Method::Delete, "/kiv-loot/v1/loot-grants/9").Summary(), "404 error: Not found");
    EXPECT_THAT(Logs(), Contains("Attempted to dismiss non-existant loot-grant with id:9"));
    EXPECT_THAT(GrantEvents(), IsEmpty());

    // Without a message id there is nothing to acknowledge. Mends a Delete of the whole list
    // while grants remain, which would drop them at the front end: the list stays an Update,
    // and only the last dismissal deletes it.
    EXPECT_EQ(Call(Method::Delete, "/kiv-loot/v1/loot-grants/1").Summary(), "0");
    EXPECT_TRUE(Acknowledged().empty());
    EXPECT_THAT(GrantEvents(), ElementsAre("Update 2"));
    EXPECT_EQ(Call(Method::Delete, "/kiv-loot/v1/loot-grants/0").Summary(), "0");
    const std::vector<Host::SessionInvoke> acknowledged = Invokes();
    ASSERT_EQ(acknowledged.size(), 1u);
    EXPECT_TRUE(Includes(acknowledged[0].parameters, R"([{"msgId":"m-1","command":"ack"}])"));
    EXPECT_THAT(GrantEvents(), ElementsAre("Update 1"));
    // Ids are not renumbered: the last grant keeps 2 after 1 and 0 are gone, so an id the front
    // end holds still names the same grant.
    EXPECT_EQ(Grants(), (std::vector<std::string>{"2 3 N  m-3"}));

    // A failed acknowledgement is the caller's 500; the grant is gone all the same.
    host_.Backend().SetSessionInvokeReply(Host::PeerReply::Error(503, "persistence down"));
    const Host::FrontEndResponse failed = Call(Method::Delete, "/kiv-loot/v1/loot-grants/2");
    EXPECT_EQ(failed.status, 500u);
    // rfind with position 0 can match only at the start, which makes this a prefix test; the rest
    // of the error text is left open.
    EXPECT_EQ(failed.error.rfind("Error response for POST /kiv-login/v1/session/invoke", 0), 0u)
        << failed.error;
    // The list is now empty, so the event is a Delete without elements, and it is published
    // although the acknowledgement failed.
    EXPECT_THAT(GrantEvents(), ElementsAre("Delete 0"));
    EXPECT_TRUE(Grants().empty());
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
