// Loot grants end to end: dialog messages from the back end and from the login data packet,
// held back during a game, dismissed and acknowledged at the persistence messaging service.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "tests/loot/loot_world_fixture.h"

namespace Ostrel::Client::Loot::Testing {
namespace {

using Host::Method;

constexpr char kDialogMessage[] =
    "com.ostrelworks.platform.messaging.persistence.SimpleDialogMessage";
constexpr char kGrantsUri[] = "/kiv-loot/v1/loot-grants";

BindingProperty Json(const std::string& text) {
    BindingResult parsed = ParseJson(text);
    EXPECT_TRUE(parsed.IsOk()) << text;
    return parsed.value;
}

std::string Text(const BindingProperty& value) { return ToJson(value, nullptr, nullptr); }

class LootGrantsWorldTest : public LootWorldTest {
protected:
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
        message["params"].AppendElement().SetString(params);
        host_.Peers().PushBackendMessage(kDialogMessage, message);
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    }

    // "id gameId lootName messageKey msgId" per grant shown.
    std::vector<std::string> Grants() {
        std::vector<std::string> grants;
        const BindingProperty list = Call(Method::Get, kGrantsUri).body;
        for (size_t i = 0; i < list.Size(); ++i) {
            const BindingProperty& g = list.GetElement(i);
            grants.push_back(
                g.FindMember("id").ToString() + " " + g.FindMember("gameId").ToString() + " " +
                g.FindMember("lootName").GetString() + " " +
                g.FindMember("messageKey").GetString() + " " + g.FindMember("msgId").GetString());
        }
        return grants;
    }

    std::vector<std::string> GrantEvents(size_t mark) const {
        std::vector<std::string> out;
        for (const Publication& p : PublishedSince(mark)) {
            if (p.uri == kGrantsUri && p.name != "OnJsonApiEvent") {
                out.push_back(p.eventType + " " + std::to_string(p.data.Size()));
            }
        }
        return out;
    }

    std::vector<std::string> Acknowledged() {
        std::vector<std::string> out;
        for (const Host::SessionInvoke& invoke : host_.Backend().Invokes()) {
            out.push_back(invoke.destination + "." + invoke.method + " " + Text(invoke.parameters));
        }
        return out;
    }

    bool Logged(const std::string& text) const {
        for (const Host::LogLine& line : host_.Logs()) {
            if (line.text == text) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(LootGrantsWorldTest, AMessageBecomesAGrantWithTheNextId) {
    const size_t published = PublishedMark();
    Push("m-1", R"({"gameId":1,"lootName":"L","championId":7})");
    EXPECT_TRUE(Logged("Received 'championMasteryLootGrant' message for champion 7."));
    const BindingProperty list = Call(Method::Get, kGrantsUri).body;
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(Text(list.GetElement(0)),
              R"({"accountId":2001,"championId":7,"gameId":1,"id":0,"lootName":"L",)"
              R"("messageKey":"","msgId":"m-1","playerGrade":"","playerId":0})");
    Push("m-2", R"({"gameId":2,"messageKey":"CHAMPION_X","championId":7})");
    EXPECT_EQ(Grants(), (std::vector<std::string>{"0 1 L  m-1", "1 2  CHAMPION_X m-2"}));
    EXPECT_EQ(GrantEvents(published), (std::vector<std::string>{"Update 1", "Update 2"}));

    // An object as params serves as well.
    BindingProperty message = Json(R"({"accountId":2001,"msgId":"m-3",
        "type":"championMasteryLootGrant","params":{"gameId":3,"lootName":"M"}})");
    host_.Peers().PushBackendMessage(kDialogMessage, message);
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(Grants().back(), "2 3 M  m-3");
}

TEST_F(LootGrantsWorldTest, MalformedAndForeignMessagesAreDropped) {
    Push("m-1", R"({"gameId":1})");
    EXPECT_TRUE(Logged("Malformed champion mastery loot grant message update recieved."));
    Push("m-2", R"({"gameId":)");
    bool parseError = false;
    for (const Host::LogLine& line : host_.Logs()) {
        parseError =
            parseError || line.text.rfind("Malformed JSON message received: Error: ", 0) == 0;
    }
    EXPECT_TRUE(parseError);
    Push("m-3", R"({"gameId":1,"lootName":"L"})", "somethingElse");
    EXPECT_TRUE(Grants().empty());
    // A later good message still gets the first id.
    Push("m-4", R"({"gameId":1,"lootName":"L"})");
    EXPECT_EQ(Grants(), (std::vector<std::string>{"0 1 L  m-4"}));
}

TEST_F(LootGrantsWorldTest, GrantsWaitUntilTheGameIsOver) {
    ASSERT_TRUE(world_->Enter(host_, "inGame"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    const size_t published = PublishedMark();
    Push("m-1", R"({"gameId":1,"lootName":"L"})");
    Push("m-2", R"({"gameId":1,"lootName":"M"})");
    EXPECT_TRUE(Grants().empty());
    EXPECT_TRUE(GrantEvents(published).empty());
    ASSERT_TRUE(world_->Enter(host_, "endOfGame"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(Grants(), (std::vector<std::string>{"0 1 L  m-1", "1 1 M  m-2"}));
    EXPECT_EQ(GrantEvents(published), (std::vector<std::string>{"Update 2"}));
}

TEST_F(LootGrantsWorldTest, TheLoginPacketAcknowledgesLeaversAndShowsTheRest) {
    ASSERT_TRUE(world_->Enter(host_, "loginMessages"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    const std::string tag =
        R"("__class":"com.ostrelworks.platform.messaging.persistence.SimpleDialogMessageResponse")";
    EXPECT_EQ(Acknowledged(), (std::vector<std::string>{
                                  "clientFacadeService.callPersistenceMessaging [{" + tag +
                                      R"(,"accountId":2001,"command":"ack","msgId":"m-leaver"}])",
                                  "clientFacadeService.callPersistenceMessaging [{" + tag +
                                      R"(,"accountId":2001,"command":"ack","msgId":"m-unowned"}])",
                              }));
    EXPECT_EQ(Grants(),
              (std::vector<std::string>{"0 77  CHAMPION_X m-key", "1 78 CHEST_generic  m-grant"}));
    EXPECT_TRUE(Logged("Acknowledged kiv-loot notification with id:m-leaver"));

    // Mends duplicate grants: the packet again, as on any later update, shows nothing twice.
    BindingProperty packet = host_.Peers().Resource("/kiv-login/v1/login-data-packet");
    host_.Peers().SetResource("/kiv-login/v1/login-data-packet", packet);
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(Grants().size(), 2u);
}

// Mends duplicate grants: the packet repeats its messages on every update, and one that comes
// again during a game must not be queued a second time either.
TEST_F(LootGrantsWorldTest, APacketRepeatedDuringAGameQueuesItsGrantOnce) {
    ASSERT_TRUE(world_->Enter(host_, "inGame"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    const BindingProperty packet = Json(R"({
        "allSummonerData": {"summonerLevelAndPoints": {"summonerLevel": 9}},
        "simpleMessages": [{"accountId": 2001, "msgId": "m-grant",
                            "type": "championMasteryLootGrant",
                            "params": ["{\"gameId\":78,\"lootName\":\"CHEST_generic\"}"]}]})");
    for (int i = 0; i < 2; ++i) {
        host_.Peers().SetResource("/kiv-login/v1/login-data-packet", packet);
        ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    }
    EXPECT_TRUE(Grants().empty());
    ASSERT_TRUE(world_->Enter(host_, "endOfGame"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_EQ(Grants(), (std::vector<std::string>{"0 78 CHEST_generic  m-grant"}));

    EXPECT_EQ(Call(Method::Delete, "/kiv-loot/v1/loot-grants/0").Summary(), "0");
    ASSERT_EQ(Acknowledged().size(), 1u);
    EXPECT_NE(Acknowledged()[0].find(R"("msgId":"m-grant")"), std::string::npos);
    EXPECT_TRUE(Grants().empty());
}

TEST_F(LootGrantsWorldTest, AFailedAcknowledgementAtLoginIsOnlyAWarning) {
    host_.Backend().SetSessionInvokeReply(Host::PeerReply::Error(503, "persistence down"));
    ASSERT_TRUE(world_->Enter(host_, "loginMessages"));
    ASSERT_TRUE(host_.RunUntilIdle().HasValue());
    EXPECT_TRUE(Logged("Failed to acknowledge kiv-loot notification with id:m-leaver"));
    EXPECT_TRUE(Logged(
        "Failed to dismiss leaver or unowned champ from login data packet with id:m-leaver"));
    EXPECT_EQ(Grants().size(), 2u);
}

TEST_F(LootGrantsWorldTest, DismissingAcknowledgesAndPublishesWhatRemains) {
    Push("m-1", R"({"gameId":1,"lootName":"L"})");
    Push("", R"({"gameId":2,"lootName":"M"})");
    Push("m-3", R"({"gameId":3,"lootName":"N"})");
    const size_t published = PublishedMark();

    EXPECT_EQ(Call(Method::Delete, "/kiv-loot/v1/loot-grants/9").Summary(), "404 error: Not found");
    EXPECT_TRUE(Logged("Attempted to dismiss non-existant loot-grant with id:9"));

    // Without a message id there is nothing to acknowledge.
    EXPECT_EQ(Call(Method::Delete, "/kiv-loot/v1/loot-grants/1").Summary(), "0");
    EXPECT_TRUE(Acknowledged().empty());
    EXPECT_EQ(Call(Method::Delete, "/kiv-loot/v1/loot-grants/0").Summary(), "0");
    ASSERT_EQ(Acknowledged().size(), 1u);
    EXPECT_NE(Acknowledged()[0].find(R"("msgId":"m-1")"), std::string::npos);
    EXPECT_EQ(Grants(), (std::vector<std::string>{"2 3 N  m-3"}));

    // A failed acknowledgement is the caller's 500; the grant is gone all the same.
    host_.Backend().SetSessionInvokeReply(Host::PeerReply::Error(503, "persistence down"));
    const Host::FrontEndResponse failed = Call(Method::Delete, "/kiv-loot/v1/loot-grants/2");
    EXPECT_EQ(failed.status, 500u);
    EXPECT_EQ(failed.error.rfind("Error response for POST /kiv-login/v1/session/invoke", 0), 0u)
        << failed.error;
    EXPECT_TRUE(Grants().empty());
    // Mends a Delete of the whole list while grants remain, which would drop them at the front
    // end: the list stays an Update, and only the last dismissal deletes it.
    EXPECT_EQ(GrantEvents(published),
              (std::vector<std::string>{"Update 2", "Update 1", "Delete 0"}));
}

}  // namespace
}  // namespace Ostrel::Client::Loot::Testing
