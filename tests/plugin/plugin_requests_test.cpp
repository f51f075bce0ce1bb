/*
 * Drives a module's typed requests and resource observers against a recording host whose answers
 * are scripted. A test fills in the fixture's Reply, the module sends a request, and Answer turns
 * the script into a host response while noting the arguments it received. The counters in Reply
 * then show how often the response was read, released and cleaned up, and the host's call list
 * shows what crossed over and in which order. Updates take the other way: the host delivers an
 * event and the observer's callback notes what was converted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "binding/codecs/json_reader.h"
#include "binding/codecs/json_writer.h"
#include "plugin/app_module.h"
#include "tests/common/recording_log_target.h"
#include "tests/plugin/recording_host.h"

namespace Ostrel {
namespace {

using Testing::LoggerTest;
using Testing::RecordingHost;

struct Summoner {
    std::string name;
    uint32_t level = 0;
};

// Left out of RegisterApi on purpose of the refusal test: with no registered fields it can't be
// converted to a host value.
struct Unregistered {
    int32_t x = 0;
};

// Registers the one record type the tests convert by field name, so results, list elements and
// updates of Summoner all go through this registration.
class RequestModule : public AppModule {
public:
    void RegisterApi() override {
        router->RegisterType<Summoner>("Summoner")
            .Field("name", &Summoner::name)
            .Field("level", &Summoner::level);
    }
};

// What the host answers: a value, an error with a status, or a stream read in chunks.
struct Reply {
    struct Chunk {
        std::string bytes;
        bool more;
        bool fails = false;
        uint32_t countOverride = 0;  // reported instead of the bytes' count when set
    };

    // Answer looks at error first, then chunks, then json, and uses the first that is set. With
    // none set the response carries no value at all, which the missing-result case depends on.
    const char* json = nullptr;
    const char* error = nullptr;
    uint32_t status = 0;
    std::vector<Chunk> chunks;
    uint64_t streamLength = 0;

    // Index of the chunk the next read hands out. It is not rewound between requests, so a test
    // that streams again assigns a fresh Reply.
    size_t next = 0;
    int reads = 0;
    int releases = 0;
    int cleanups = 0;
    std::vector<std::string> arguments;  // JSON text of each argument of the last request
};

// Plays the host's read callback: on entry count holds the buffer's capacity, on return the bytes
// delivered. A false return is a failed read, both for a chunk marked so and for a read past the
// last chunk, so reading on after the end shows up as an error.
bool ReadChunk(void* stream, void* buffer, uint32_t* count, uint8_t* more) {
    auto* reply = static_cast<Reply*>(stream);
    ++reply->reads;
    if (reply->next >= reply->chunks.size()) {
        return false;
    }
    const Reply::Chunk& chunk = reply->chunks[reply->next++];
    if (chunk.fails) {
        return false;
    }
    // The copy is held to the buffer's capacity whatever count is reported afterwards. With
    // countOverride 5000 and the bytes "[1]", three bytes are written and 5000 are claimed.
    std::memcpy(buffer, chunk.bytes.data(), std::min<size_t>(chunk.bytes.size(), *count));
    *count =
        chunk.countOverride != 0 ? chunk.countOverride : static_cast<uint32_t>(chunk.bytes.size());
    *more = chunk.more ? 1 : 0;
    return true;
}

// Members are destroyed in reverse order, so the module goes while the host it was initialized
// with still exists.
class RequestTest : public LoggerTest {
protected:
    void SetUp() override {
        LoggerTest::SetUp();
        PluginRegistration record{};
        record.majorVersion = 18;
        module.Register(&record, "kiv-test");
        ASSERT_TRUE(module.Initialize(host.Services()));
        // Set only after Initialize, so Answer serves the requests of the test body and none made
        // during start-up.
        host.onRequest = [this](HostResponse* out, const HostRequest* request) {
            Answer(out, request);
        };
        // Drops what Initialize recorded, so that calls[0] is the first call a test makes.
        host.calls.clear();
    }

    // Builds the response for one request from the script. Arguments are turned back into JSON
    // text so that tests can compare them as strings, and each must arrive without a name, since
    // they are passed by position.
    void Answer(HostResponse* out, const HostRequest* request) {
        reply.arguments.clear();
        for (uint32_t i = 0; i < request->argumentCount; ++i) {
            BindingProperty value;
            HostValueResult error{};
            EXPECT_TRUE(FromHostValue(error, value, request->arguments[i].value, "argument"));
            EXPECT_EQ(request->arguments[i].name, nullptr);
            reply.arguments.push_back(ToJson(value, nullptr, ""));
        }
        // A lambda without captures, because it is stored as a plain callback. It finds the
        // counters through the response's stream pointer, which is why stream is set below even
        // for answers that have no body to read.
        out->cleanup = [](HostResponse* response) {
            FreeHostValueResult(response->result);
            ++static_cast<Reply*>(response->stream)->cleanups;
        };
        out->stream = &reply;
        if (reply.error != nullptr) {
            SetHostValueResultError(out->result, reply.error);
            out->status = reply.status;
        } else if (!reply.chunks.empty()) {
            out->read = ReadChunk;
            out->release = [](void* stream) { ++static_cast<Reply*>(stream)->releases; };
            out->streamLength = reply.streamLength;
        } else if (reply.json != nullptr) {
            HostValueResult error{};
            ASSERT_TRUE(
                ToHostValue(error, out->result.value, ParseJson(reply.json).value, nullptr));
        }
    }

    // The recorded calls other than requests, joined with semicolons, so that an empty text means
    // the body was read without giving way to the host.
    std::string Yields() const {
        std::string text;
        for (const std::string& call : host.calls) {
            if (call.rfind("Request", 0) != 0) {
                text += call + ";";
            }
        }
        return text;
    }

    RecordingHost host;
    RequestModule module;
    Reply reply;
};

// Conversion failures name the method and path of the request and the spot that failed, written
// '<result>' for the value as a whole. A wrong shape fails a record or a list, but a null element
// inside a list does not.
TEST_F(RequestTest, TypedResultsAndTheirFailures) {
    reply.json = R"({"name":"Ashe","level":30})";
    MaybeType<Failure, Summoner> summoner =
        module.Request<Summoner>(HttpMethod::Get, "/kiv-summoner/v1/current-summoner");
    ASSERT_TRUE(summoner.HasValue()) << summoner.GetFailure().Message();
    EXPECT_EQ(summoner.Value().name, "Ashe");
    EXPECT_EQ(summoner.Value().level, 30u);
    EXPECT_EQ(host.calls[0],
              "Request 2 /kiv-summoner/v1/current-summoner (0 arguments, handle 77)");
    EXPECT_EQ(reply.cleanups, 1);

    const struct {
        const char* json;
        const char* message;
    } failures[] = {
        {nullptr, "Error converting response for GET /s: A value for '<result>' is required."},
        {R"("text")",
         "Error converting response for GET /s: Couldn't assign value to '<result>' of type "
         "Summoner because the input not a structure."},
    };
    for (const auto& f : failures) {
        reply.json = f.json;
        MaybeType<Failure, Summoner> failed = module.Request<Summoner>(HttpMethod::Get, "/s");
        ASSERT_TRUE(failed.IsFailure());
        EXPECT_STREQ(failed.GetFailure().Message(), f.message);
        // Code 0 sets a failed conversion apart from a host error, which carries its status, and
        // from a request that was never sent, which gives 400.
        EXPECT_EQ(failed.GetFailure().Code(), 0);
    }

    reply.json = R"("text")";
    MaybeType<Failure, std::vector<Summoner>> list =
        module.Request<std::vector<Summoner>>(HttpMethod::Get, "/l");
    ASSERT_TRUE(list.IsFailure());
    EXPECT_STREQ(list.GetFailure().Message(),
                 "Error converting response for GET /l: Couldn't assign value to '<result>' of "
                 "type vector because the input not a collection.");

    // The last element has no level and is accepted too: a missing field is no conversion failure.
    reply.json = R"([{"name":"a","level":1},null,{"name":"c"}])";
    list = module.Request<std::vector<Summoner>>(HttpMethod::Get, "/l");
    ASSERT_TRUE(list.HasValue()) << list.GetFailure().Message();
    ASSERT_EQ(list.Value().size(), 3u);
    EXPECT_EQ(list.Value()[1].name, "") << "an empty element stays a default record";
    EXPECT_EQ(list.Value()[2].name, "c");
}

TEST_F(RequestTest, HostErrorsCarryTheStatusAsCode) {
    reply.error = "No such resource";
    reply.status = 404;
    MaybeType<Failure, BindingProperty> failed =
        module.Request<BindingProperty>(HttpMethod::Get, "/kiv-x/v1/y");
    ASSERT_TRUE(failed.IsFailure());
    EXPECT_STREQ(failed.GetFailure().Message(),
                 "Error response for GET /kiv-x/v1/y: No such resource");
    EXPECT_EQ(failed.GetFailure().Code(), 404);
    EXPECT_EQ(reply.cleanups, 1);

    // A caller that wants no result still hears of the error. The same Reply is in use, so its
    // cleanup count goes on from 1 to 2.
    MaybeType<Failure, void> none = module.RequestNoResult(HttpMethod::Post, "/p");
    ASSERT_TRUE(none.IsFailure());
    EXPECT_STREQ(none.GetFailure().Message(), "Error response for POST /p: No such resource");
    EXPECT_EQ(reply.cleanups, 2);
}

TEST_F(RequestTest, ArgumentsGoInOrderAndAFailingOneSendsNothing) {
    reply.json = "null";
    const std::vector<BindingProperty> values = {ParseJson(R"({"a":1})").value};
    const StringMap properties = {{"k", "v"}};
    // One argument of each supported shape: string, number, list of strings, list of dynamic
    // values, string map and literal. Each must stay an argument of its own, so the lists are not
    // spread out.
    EXPECT_TRUE(module
                    .RequestNoResult(HttpMethod::Post, "/args", std::string("s"), 7u,
                                     std::vector<std::string>{"x", "y"}, values, properties,
                                     "literal")
                    .HasValue());
    EXPECT_EQ(reply.arguments,
              (std::vector<std::string>{R"("s")", "7", R"(["x","y"])", R"([{"a":1}])",
                                        R"({"k":"v"})", R"("literal")"}));

    host.calls.clear();
    // The first argument converts and the second does not, so the whole request is held back
    // rather than sent with one argument.
    MaybeType<Failure, void> refused =
        module.RequestNoResult(HttpMethod::Post, "/args", std::string("s"), Unregistered{});
    ASSERT_TRUE(refused.IsFailure());
    EXPECT_EQ(refused.GetFailure().Code(), 400);
    // Only the start is compared; the conversion's own text follows it.
    EXPECT_EQ(std::string(refused.GetFailure().Message())
                  .rfind("Request not sent: Error converting parameters for POST /args: ", 0),
              0u);
    EXPECT_TRUE(host.calls.empty()) << "nothing is sent";
}

TEST_F(RequestTest, StreamedBodiesAreReadInChunks) {
    // As long as the read buffer. A full chunk with more to come is followed by the next read at
    // once, while a shorter one makes the reader yield first: two full chunks give no yield, and
    // 100 bytes with more to come give one.
    const std::string full(4096, ' ');
    const struct {
        const char* label;
        std::vector<Reply::Chunk> chunks;
        int reads;
        std::string yields;
        const char* json;  // the body read, or null for the failure below
    } cases[] = {
        {"two full chunks and a short last",
         {{full, true}, {full, true}, {"[1,2,3]   ", false}},
         3,
         "",
         "[1,2,3]"},
        {"short with more, then the last",
         {{"[" + std::string(99, ' '), true}, {"4]", false}},
         2,
         "BeginWait Wait: yield 0;Yield;EndWait;",
         "[4]"},
        // A body of exactly one chunk stops where the host says no more follows.
        {"exactly 4096 bytes", {{"[5" + std::string(4093, ' ') + "]", false}}, 1, "", "[5]"},
        {"a read that fails",
         {{"[1", true}, {"", false, true}},
         2,
         "BeginWait Wait: yield 0;Yield;EndWait;",
         nullptr},
        {"a count beyond the buffer", {{"[1]", false, false, 5000}}, 1, "", nullptr},
    };
    for (const auto& c : cases) {
        // Resets the counters and the chunk index in place; the object stays the same one that
        // Answer points the response at.
        reply = Reply{};
        reply.chunks = c.chunks;
        reply.streamLength = 0xFFFFFFFFull;  // announced, and never reserved whole
        host.calls.clear();
        MaybeType<Failure, BindingProperty> body =
            module.Request<BindingProperty>(HttpMethod::Get, "/stream");
        EXPECT_EQ(reply.reads, c.reads) << c.label;
        EXPECT_EQ(Yields(), c.yields) << c.label;
        // Holds for the failing rows as well: a broken read must neither skip the release nor
        // repeat it.
        EXPECT_EQ(reply.releases, 1) << c.label;
        EXPECT_EQ(reply.cleanups, 1) << c.label;
        if (c.json != nullptr) {
            ASSERT_TRUE(body.HasValue()) << c.label << ": " << body.GetFailure().Message();
            EXPECT_EQ(ToJson(body.Value(), nullptr, ""), c.json) << c.label;
        } else {
            ASSERT_TRUE(body.IsFailure()) << c.label;
            EXPECT_STREQ(body.GetFailure().Message(),
                         "Error reading streamed response for GET /stream: Stream read error")
                << c.label;
        }
    }

    // The reads succeed here and the parse fails. The message keeps the streaming prefix, followed
    // by the parser's error text.
    reply = Reply{};
    reply.chunks = {{"{not json", false}};
    MaybeType<Failure, BindingProperty> invalid =
        module.Request<BindingProperty>(HttpMethod::Get, "/stream");
    ASSERT_TRUE(invalid.IsFailure());
    EXPECT_EQ(std::string(invalid.GetFailure().Message())
                  .rfind("Error reading streamed response for GET /stream: Error: ", 0),
              0u);
}

TEST_F(RequestTest, RequestsWithoutResultReadNothingAndStillCleanUp) {
    reply.chunks = {{"[1]", false}};
    EXPECT_TRUE(module.RequestNoResult(HttpMethod::Post, "/fire").HasValue());
    EXPECT_EQ(reply.reads, 0);
    EXPECT_EQ(reply.releases, 1) << "an unread stream is released once";
    EXPECT_EQ(reply.cleanups, 1);
}

// An observer first requests the current state and then follows events. An update whose data can't
// be converted never reaches the callback, except on a delete, which arrives with a default value.
TEST_F(RequestTest, ObserversReadTheStateFirstAndConvertUpdates) {
    reply.json = R"({"name":"Ashe","level":30})";
    std::vector<std::string> seen;
    module.ObserveResource<Summoner>(
        "/kiv-summoner/v1/current-summoner", [&](const ResourceUpdate<Summoner>& update) {
            seen.push_back(std::to_string(static_cast<int>(update.eventType)) + " " +
                           update.value.name + " " + std::to_string(update.value.level));
        });
    EXPECT_EQ(seen, std::vector<std::string>{"0 Ashe 30"}) << "the first read is a Create";
    auto deliver = [&](const char* type, const char* data) {
        BindingProperty event;
        event["uri"].SetString("/kiv-summoner/v1/current-summoner");
        event["eventType"].SetString(type);
        event["data"] = ParseJson(data).value;
        host.Deliver("OnJsonApiEvent_kiv-summoner_v1_current-summoner", event);
    };
    // Of these three, the first is dropped because true is no Summoner. The second gets through
    // with its level read from the text "31". The delete carries the same true as the first, yet
    // reports event type 2 with an empty name and level 0, hence the two spaces in "2  0".
    deliver("Update", "true");
    deliver("Update", R"({"name":"Brand","level":"31"})");
    deliver("Delete", "true");
    EXPECT_EQ(seen, (std::vector<std::string>{"0 Ashe 30", "1 Brand 31", "2  0"}));

    // Scalars and lists.
    std::vector<std::string> scalars;
    module.ObserveResource<bool>("/cfg/v1/ns/On", [&](const ResourceUpdate<bool>& update) {
        scalars.push_back(update.value ? "true" : "false");
    });
    module.ObserveResource<uint8_t>("/cfg/v1/ns/Flags", [&](const ResourceUpdate<uint8_t>& u) {
        scalars.push_back(std::to_string(u.value));
    });
    module.ObserveResource<std::vector<Summoner>>(
        "/list/v1/x/*", [&](const ResourceUpdate<std::vector<Summoner>>& u) {
            scalars.push_back(std::to_string(u.value.size()));
        });
    // The scripted reply is still the Summoner record, so whatever these first reads produced has
    // no bearing on the updates below.
    scalars.clear();  // the first reads
    // Five updates, three callbacks: 256 does not fit uint8_t and "no" is not a list, so both are
    // dropped. The text "true" converts to a bool, and the null element counts towards the list's
    // size of 2. Both /cfg resources share one event name, so the uri inside the event has to tell
    // them apart.
    for (const auto& [uri, data] : std::vector<std::pair<const char*, const char*>>{
             {"/cfg/v1/ns/On", R"("true")"},
             {"/cfg/v1/ns/Flags", "256"},
             {"/cfg/v1/ns/Flags", "255"},
             {"/list/v1/x/y", R"([null,{"name":"a"}])"},
             {"/list/v1/x/y", R"("no")"}}) {
        BindingProperty event;
        event["uri"].SetString(uri);
        event["eventType"].SetString("Update");
        event["data"] = ParseJson(data).value;
        host.Deliver(std::string(uri).rfind("/cfg", 0) == 0 ? "OnJsonApiEvent_cfg_v1_ns"
                                                            : "OnJsonApiEvent_list_v1_x",
                     event);
    }
    EXPECT_EQ(scalars, (std::vector<std::string>{"true", "255", "2"}));

    // A pattern makes no first read.
    host.calls.clear();
    // The call list must hold the subscription alone; a first read would add a Request entry.
    module.ObserveResource<bool>("/p/v1/q/*", [](const ResourceUpdate<bool>&) {});
    EXPECT_EQ(host.calls, std::vector<std::string>{"SubscribeEvent OnJsonApiEvent_p_v1_q 77 0"});
}

}  // namespace
}  // namespace Ostrel
