#include "host/world_file.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "binding/codecs/json_reader.h"
#include "host/internal/object_reader.h"
#include "host/loot_world.h"
#include "host/simulated_host.h"
#include "host/unsigned_web_token.h"

namespace Ostrel::Host {
namespace {

using Internal::ObjectReader;

// " at line L, column C" for the reader's "at offset N." (bytes from 0), "" without one.
std::string LineAndColumn(const std::string& text, const std::string& error) {
    constexpr std::string_view kAt = " at offset ";
    const size_t at = error.rfind(kAt);
    if (at == std::string::npos) {
        return "";
    }
    const size_t offset =
        std::min<size_t>(std::strtoull(error.c_str() + at + kAt.size(), nullptr, 10), text.size());
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return " at line " + std::to_string(line) + ", column " +
           std::to_string(offset - lineStart + 1);
}

// Include chains deeper than this are taken for a cycle.
constexpr int kMaxIncludeDepth = 16;

// Reads a scripted stream, keeping the chunks in list order. The announced length is not compared
// with the chunk texts, so a script may announce 6 and send only the 5 characters of "[1,2]".
MaybeType<Failure, StreamScript> ReadStream(const BindingProperty& value,
                                            const std::string& where) {
    ObjectReader reader(value, where + " stream");
    StreamScript script;
    script.announcedLength = reader.Unsigned("length");
    const BindingProperty& chunks = reader.Get("chunks");
    if (!chunks.IsCollection()) {
        // Fail only records the problem. The loop's IsCollection test then skips the value, and
        // the check after the loop returns the failure.
        reader.Fail("\"chunks\" must be a list");
    }
    for (size_t i = 0; i < chunks.Size() && chunks.IsCollection(); ++i) {
        ObjectReader chunk(chunks.GetElement(i), where + " chunk " + std::to_string(i));
        StreamChunk piece(chunk.String("text"), chunk.Bool("more"));
        piece.fail = chunk.Bool("fail");
        // Without "count", reportedCount keeps what the StreamChunk constructor gave it, so an
        // explicit count can differ from the text's size.
        if (chunk.Has("count")) {
            piece.reportedCount = chunk.Unsigned32("count");
        }
        std::string error = chunk.Error();
        if (!error.empty()) {
            return Failure(error);
        }
        script.chunks.push_back(std::move(piece));
    }
    std::string error = reader.Error();
    if (!error.empty()) {
        return Failure(error);
    }
    return script;
}

MaybeType<Failure, void> ApplyWorldAt(SimulatedHost& host, const BindingProperty& world,
                                      const std::string& baseDirectory, const std::string& where,
                                      int depth, std::shared_ptr<LootService>* lootService);

// The members of a peer reply, read from an object that may hold others (a reply's method and
// URL); the caller checks the reader's error.
MaybeType<Failure, PeerReply> ReadPeerReplyFrom(ObjectReader& reader) {
    PeerReply reply;
    // A missing status means 200 even when "error" is given; unlike in ReadServiceReply, the error
    // does not change the default.
    reply.status = reader.Unsigned32("status", 200);
    reply.error = reader.String("error");
    reply.body = reader.Get("body");
    reply.contentType = reader.String("contentType");
    if (reader.Has("stream")) {
        MaybeType<Failure, StreamScript> stream = ReadStream(reader.Get("stream"), reader.Where());
        if (stream.IsFailure()) {
            return std::move(stream).GetFailure();
        }
        reply.stream = std::move(stream).Value();
    }
    return reply;
}

MaybeType<Failure, void> LoadWorldAt(SimulatedHost& host, const std::string& path, int depth,
                                     std::shared_ptr<LootService>* lootService) {
    if (depth > kMaxIncludeDepth) {
        return Failure("World files include each other too deeply at '" + path + "'");
    }
    MaybeType<Failure, BindingProperty> world = ReadJsonFile(path);
    if (world.IsFailure()) {
        return std::move(world).GetFailure();
    }
    return ApplyWorldAt(host, world.Value(), DirectoryOf(path), "world file '" + path + "'", depth,
                        lootService);
}

MaybeType<Failure, void> ApplyWorldAt(SimulatedHost& host, const BindingProperty& world,
                                      const std::string& baseDirectory, const std::string& where,
                                      int depth, std::shared_ptr<LootService>* lootService) {
    ObjectReader reader(world, where);
    const BindingProperty& includes = reader.Get("include");
    for (size_t i = 0; i < includes.Size() && includes.IsCollection(); ++i) {
        const BindingProperty& include = includes.GetElement(i);
        if (!include.IsString()) {
            return Failure(where + ": \"include\" must list file names");
        }
        MaybeType<Failure, void> included =
            LoadWorldAt(host, JoinPath(baseDirectory, include.GetString()), depth + 1, lootService);
        if (included.IsFailure()) {
            return included;
        }
    }
    // The maps are read member by member: anything else would read as an empty map.
    for (const char* map : {"resources", "resourceFiles", "services"}) {
        const BindingProperty& value = reader.Get(map);
        if (!value.IsEmpty() && !value.IsStructure()) {
            return Failure(where + ": \"" + map + "\" must be an object");
        }
    }
    const BindingProperty& resources = reader.Get("resources");
    for (auto it = resources.MemberBegin(); it != resources.MemberEnd(); ++it) {
        BindingProperty value;
        value.CopyFrom(it->second);
        ResolveWebTokens(value);
        host.Peers().PutResource(it->first->text, value);
    }
    const BindingProperty& files = reader.Get("resourceFiles");
    for (auto it = files.MemberBegin(); it != files.MemberEnd(); ++it) {
        if (!it->second.IsString()) {
            return Failure(where + ": \"resourceFiles\" must map URIs to file names");
        }
        MaybeType<Failure, BindingProperty> value =
            ReadJsonFile(JoinPath(baseDirectory, it->second.GetString()));
        if (value.IsFailure()) {
            return std::move(value).GetFailure();
        }
        host.Peers().PutResource(it->first->text, value.Value());
    }
    const BindingProperty& replies = reader.Get("replies");
    for (size_t i = 0; i < replies.Size() && replies.IsCollection(); ++i) {
        ObjectReader entry(replies.GetElement(i), where + " reply " + std::to_string(i));
        Method method = MethodFromName(entry.String("method", "GET"));
        std::string url = entry.String("url");
        if (url.empty()) {
            entry.Fail("needs a \"url\"");
        }
        MaybeType<Failure, PeerReply> reply = ReadPeerReplyFrom(entry);
        if (reply.IsFailure()) {
            return reply.GetFailure();
        }
        std::string error = entry.Error();
        if (!error.empty()) {
            return Failure(error);
        }
        MaybeType<Failure, void> added = AddFixedReply(host, method, url, std::move(reply).Value());
        if (added.IsFailure()) {
            return Failure(where + " reply " + std::to_string(i) + ": " +
                           added.GetFailure().Message());
        }
    }
    const BindingProperty& services = reader.Get("services");
    for (auto it = services.MemberBegin(); it != services.MemberEnd(); ++it) {
        MaybeType<Failure, ServiceReply> reply = ReadServiceReply(it->second);
        if (reply.IsFailure()) {
            return Failure(where + " service " + it->first->text + ": " +
                           reply.GetFailure().Message());
        }
        host.Backend().Add(it->first->text, std::move(reply).Value());
    }
    if (reader.Has("lootWorld")) {
        // The loot plugin's world, with its loot service's own rules (host/loot_world.h).
        const BindingProperty& name = reader.Get("lootWorld");
        if (!name.IsString() || name.GetString().empty()) {
            return Failure(where + ": \"lootWorld\" must be a file name");
        }
        MaybeType<Failure, LootWorld> loot =
            LootWorld::LoadFile(JoinPath(baseDirectory, name.GetString()));
        if (loot.IsFailure()) {
            return Failure(where + " lootWorld: " + loot.GetFailure().Message());
        }
        loot.Value().PutInto(host);
        if (lootService != nullptr) {
            *lootService = loot.Value().SharedService();
        }
    }
    for (const char* endpoint : {"sessionInvoke", "telemetry"}) {
        if (!reader.Has(endpoint)) {
            continue;
        }
        MaybeType<Failure, PeerReply> reply = ReadPeerReply(reader.Get(endpoint));
        if (reply.IsFailure()) {
            return Failure(where + " " + endpoint + ": " + reply.GetFailure().Message());
        }
        if (std::string(endpoint) == "sessionInvoke") {
            host.Backend().SetSessionInvokeReply(std::move(reply).Value());
        } else {
            host.Backend().SetTelemetryReply(std::move(reply).Value());
        }
    }
    std::string error = reader.Error();
    if (error.empty() && ((!includes.IsEmpty() && !includes.IsCollection()) ||
                          (!replies.IsEmpty() && !replies.IsCollection()))) {
        error = where + ": \"include\" and \"replies\" must be lists";
    }
    if (!error.empty()) {
        return Failure(error);
    }
    return {};
}

}  // namespace

MaybeType<Failure, void> LoadWorldFile(SimulatedHost& host, const std::string& path,
                                       std::shared_ptr<LootService>* lootService) {
    return LoadWorldAt(host, path, 0, lootService);
}

MaybeType<Failure, void> ApplyWorld(SimulatedHost& host, const BindingProperty& world,
                                    const std::string& baseDirectory) {
    return ApplyWorldAt(host, world, baseDirectory, "world", 0, nullptr);
}

MaybeType<Failure, void> AddFixedReply(SimulatedHost& host, Method method, const std::string& url,
                                       PeerReply reply) {
    PeerRequest request;
    request.method = static_cast<uint32_t>(method);
    request.url = url;
    if (!host.Backend().Handles(request)) {
        host.Peers().AddReply(method, url, std::move(reply));
        return {};
    }
    const std::string path = url.substr(0, url.find('?'));
    if (path == kServiceProxyUrl) {
        return Failure(std::string("the service proxy (") + kServiceProxyUrl +
                       ") answers with each service's reply: give one as a service (a world's "
                       "\"services\", a scenario's \"service\" step)");
    }
    if (path == kSessionInvokeUrl) {
        host.Backend().SetSessionInvokeReply(std::move(reply));
    } else {
        host.Backend().SetTelemetryReply(std::move(reply));
    }
    return {};
}

MaybeType<Failure, ServiceReply> ReadServiceReply(const BindingProperty& value) {
    ObjectReader reader(value, "reply");
    ServiceReply reply;
    if (reader.Has("payload")) {
        reply = ServiceReply::Payload(reader.Get("payload"));
    }
    // With both keys present "payloadText" wins; with neither, the payload stays as ServiceReply
    // starts it.
    reply.payload = reader.String("payloadText", reply.payload);
    reply.error = reader.String("error");
    // The default follows the error: {"error": "Busy"} gives status "ERROR" and {} gives "OK". An
    // explicit "status" overrides either.
    reply.status = reader.String("status", reply.error.empty() ? "OK" : "ERROR");
    std::string timing = reader.String("timing", "Queued");
    std::optional<ReplyTiming> known = ReplyTimingFromName(timing);
    if (!known) {
        reader.Fail("unknown timing \"" + timing + "\"");
    }
    // The fallback only lets reading go on after an unknown name; the failure recorded above is
    // still returned at the end.
    reply.timing = known.value_or(ReplyTiming::Queued);
    reply.delay = std::chrono::milliseconds(reader.Unsigned32("delayMs"));
    reply.yields = reader.Unsigned32("yields", 1);
    reply.postError = reader.String("postError");
    reply.postStatus = reader.Unsigned32("postStatus", 500);
    std::string error = reader.Error();
    if (!error.empty()) {
        return Failure(error);
    }
    return reply;
}

MaybeType<Failure, PeerReply> ReadPeerReply(const BindingProperty& value) {
    ObjectReader reader(value, "reply");
    MaybeType<Failure, PeerReply> reply = ReadPeerReplyFrom(reader);
    std::string error = reader.Error();
    // A failure from the stream is returned ahead of the reader's own error, which is consulted
    // for a reply that was otherwise read successfully.
    if (reply.IsFailure() || error.empty()) {
        return reply;
    }
    return Failure(error);
}

MaybeType<Failure, BindingProperty> ReadJsonFile(const std::string& path) {
    // A directory opens as an empty file on Linux and not at all on Windows: say the same on both.
    std::error_code kindError;
    if (std::filesystem::is_directory(path, kindError)) {
        return Failure("'" + path + "' is empty or not a file");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return Failure("Couldn't read '" + path + "'");
    }
    std::ostringstream text;
    text << file.rdbuf();
    // An empty text would parse as the empty value.
    if (text.str().find_first_not_of(" \t\r\n") == std::string::npos) {
        return Failure("'" + path + "' is empty or not a file");
    }
    BindingResult parsed = ParseJson(text.str());
    if (!parsed.IsOk()) {
        return Failure("'" + path + "'" + LineAndColumn(text.str(), parsed.GetErrorMessage()) +
                       " is not JSON: " + parsed.GetErrorMessage());
    }
    return std::move(parsed.value);
}

std::string DirectoryOf(const std::string& path) {
    // Windows paths may use "\" too: accepting both everywhere keeps the rule one rule.
    size_t slash = path.find_last_of("/\\");
    // "a/b.json" gives "a", "b.json" gives "." and "/b.json" gives "/"; without the middle case
    // the root would become an empty string.
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string JoinPath(const std::string& directory, const std::string& path) {
    // Absolute: from a root, or from a Windows drive ("C:").
    if (!path.empty() &&
        (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'))) {
        return path;
    }
    // "." is dropped instead of prefixed, so "b.json" stays "b.json" in messages, while "worlds"
    // and "b.json" give "worlds/b.json".
    return directory.empty() || directory == "." ? path : directory + "/" + path;
}

}  // namespace Ostrel::Host
