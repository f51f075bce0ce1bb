/*
 * Runs a JSON scenario against a simulated host: it checks the steps, builds the host, applies the
 * world files, then carries out the steps in order and collects what went wrong. Two kinds of
 * trouble are kept apart: a scenario that cannot be carried out comes back as a Failure and ends
 * the run, while an unmet expectation is added to the result and the run goes on. Positions taken
 * in the transcript, the published events and the backend calls tell an expectation how far back
 * to look. After the steps, plugins still running are shut down first, and then the host's faults
 * and unreleased responses are gathered.
 */
#include "host/scenario.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "binding/codecs/json_writer.h"
#include "host/internal/crossing_pattern.h"
#include "host/internal/object_reader.h"
#include "host/internal/value_text.h"
#include "host/loot_service.h"
#include "host/unsigned_web_token.h"
#include "host/value_match.h"
#include "host/world_file.h"

namespace Ostrel::Host {
namespace {

using Internal::CrossingPattern;
using Internal::ObjectReader;
using Internal::ReadCrossingPattern;

// Tests by opening for reading, so a file that exists but cannot be opened counts as absent.
bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

// Scenarios name a library as Linux does ("libname.so", "name.so"); Windows builds the same
// library with a ".dll" ending instead.
std::string SystemLibraryFileName(const std::string& library) {
#if defined(_WIN32)
    // With "libname.so" the last three characters are replaced, giving "libname.dll"; a name with
    // another ending passes through as it is.
    constexpr std::string_view kLinuxSuffix = ".so";
    if (library.ends_with(kLinuxSuffix)) {
        return library.substr(0, library.size() - kLinuxSuffix.size()) + ".dll";
    }
#endif
    return library;
}

// Gives the three numbers of the version, or a Failure that quotes the text.
MaybeType<Failure, CoreVersion> ReadVersion(const std::string& text) {
    CoreVersion version;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    char extra = 0;
    // The trailing %c catches leftovers after the patch number: "18.0.0" fills three fields and
    // passes, "18.0" fills two, and "18.0.0x" fills four, so both of these are refused.
    if (std::sscanf(text.c_str(), "%u.%u.%u%c", &major, &minor, &patch, &extra) != 3) {
        return Failure("\"core\" must read major.minor.patch, not \"" + text + "\"");
    }
    version.major = major;
    version.minor = minor;
    version.patch = patch;
    return version;
}

// The texts of a list's elements in their order. A value that is not a list gives an empty result,
// because the loop's condition tests for that too; callers that must tell the two apart ask
// IsNameList first.
std::vector<std::string> Texts(const BindingProperty& list) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < list.Size() && list.IsCollection(); ++i) {
        texts.push_back(list.GetElement(i).GetString());
    }
    return texts;
}

// A list of non-empty texts (file or event names); [] is one.
bool IsNameList(const BindingProperty& list) {
    if (!list.IsCollection()) {
        return false;
    }
    for (size_t i = 0; i < list.Size(); ++i) {
        const BindingProperty& item = list.GetElement(i);
        if (!item.IsString() || item.GetString().empty()) {
            return false;
        }
    }
    return true;
}

// Puts a list into a message: {"a", "b"} becomes "[a, b]" and an empty list "[]".
std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) {
        joined += (joined.empty() ? "" : ", ") + text;
    }
    return "[" + joined + "]";
}

// The members each step may have, beside "do"; a nested object's members follow its name
// after a dot ("expect.status").
const std::map<std::string, std::set<std::string>>& StepMembers() {
    // A new step needs an entry here as well as a branch in Steps::Dispatch, since CheckSteps
    // refuses an action that is not a key of this table. The same holds for a new member of a
    // known step.
    static const std::map<std::string, std::set<std::string>> kMembers = {
        {"load", {"loader", "expect", "expect.fails"}},
        {"initialize", {"expect"}},
        {"call",
         {"method", "url", "body", "bodyText", "contentType", "headers", "queue", "queue.delayMs",
          "expect", "expect.status", "expect.body", "expect.error", "expect.routed",
          "expect.members", "expect.includes"}},
        {"putResource", {"uri", "value"}},
        {"setResource", {"uri", "value"}},
        {"deleteResource", {"uri"}},
        {"publishChange", {"uri", "eventType", "data"}},
        {"pushMessage", {"type", "body", "clientId", "subtopic"}},
        {"reply", {"method", "url", "status", "error", "body", "stream", "contentType"}},
        {"service", {"name", "reply", "onCall", "times"}},
        {"lootCount", {"lootName", "refId", "count"}},
        {"lootFault", {"method", "fault"}},
        {"advance", {"ms"}},
        {"runDue", {}},
        {"runUntilIdle", {}},
        {"memoryStats", {}},
        {"note", {"text"}},
        {"mark", {"name"}},
        {"shutdown", {"expect", "expect.refused", "expect.unsubscribed", "expect.leftSubscribed"}},
        {"unload", {"expect", "expect.unmapped"}},
        {"expect",
         {"kind", "subject", "text", "contains", "members", "includes", "count", "latest", "scope",
          "since", "sequence", "published", "uri", "eventType", "serviceCalls", "log", "faults"}},
    };
    return kMembers;
}

// The members of one object that the table does not know, as the first error.
std::string UnknownMember(const BindingProperty& object, const std::set<std::string>& known,
                          const std::string& prefix, const std::string& where) {
    // Walks the object's members and looks up prefix + name. With the prefix "expect." a member
    // "status" is looked up as "expect.status". An empty result means that the table knows them
    // all.
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        const std::string& name = it->first->text;
        // "do" is let through at the top level alone: inside "expect" or "queue" the prefix is not
        // empty, so a "do" there is an unknown member.
        if ((prefix.empty() && name == "do") || known.count(prefix + name) > 0) {
            continue;
        }
        std::string members;
        for (const std::string& member : known) {
            // Lists the names at this depth for the message: they start with the prefix and have
            // no further dot after it. For "call" at the top level "queue" is listed and
            // "queue.delayMs" is not; with the prefix "queue." the list is "delayMs".
            if (member.compare(0, prefix.size(), prefix) == 0 &&
                member.find('.', prefix.size()) == std::string::npos) {
                members += (members.empty() ? "" : ", ") + member.substr(prefix.size());
            }
        }
        return where + ": unknown member \"" + name + "\"" +
               (members.empty() ? " (it takes none but \"do\")"
                                : " (its members: " + members + ")");
    }
    return "";
}

// The error for a "do" that names no step: it names the steps there are.
std::string UnknownStep(const std::string& where) {
    std::string steps;
    for (const auto& entry : StepMembers()) {
        steps += (steps.empty() ? "" : ", ") + entry.first;
    }
    return where + ": unknown step (the steps: " + steps + ")";
}

// Every step read before the run: an unknown step or member, a misspelt crossing kind, a mark
// not set before, or a step that cannot follow the ones before it is refused at once.
MaybeType<Failure, void> CheckSteps(const BindingProperty& steps) {
    // Both follow the steps as a run would meet them: marks holds the names set so far, and
    // shutDownAt is the number, counted from 1, of the step that shut the current plugin down, or
    // 0 while none has.
    std::set<std::string> marks;
    size_t shutDownAt = 0;
    for (size_t i = 0; i < steps.Size(); ++i) {
        const BindingProperty& step = steps.GetElement(i);
        const std::string action = step.FindMember("do").GetString();
        const std::string where = "step " + std::to_string(i + 1) + " (" + action + ")";
        if (!step.IsStructure()) {
            return Failure("step " + std::to_string(i + 1) + ": is not a JSON object");
        }
        auto known = StepMembers().find(action);
        if (known == StepMembers().end()) {
            return Failure(UnknownStep(where));
        }
        std::string error = UnknownMember(step, known->second, "", where);
        // Checks one level down. "expect" can also be a plain value, as the true or false of
        // "initialize", and then there are no members to check. The "expect" step is left out
        // because its own members stand at its top level in the table, without the "expect."
        // prefix.
        for (const char* nested : {"expect", "queue"}) {
            const BindingProperty& object = step.FindMember(nested);
            if (error.empty() && object.IsStructure() && action != "expect") {
                error = UnknownMember(object, known->second, std::string(nested) + ".",
                                      where + " " + nested);
            }
        }
        if (!error.empty()) {
            return Failure(error);
        }
        // Marks are added to the set further down in this loop, so the mark must stand in an
        // earlier step; one set later in the list does not count.
        if (action == "expect" && step.HasMember("since") &&
            marks.count(step.FindMember("since").GetString()) == 0) {
            return Failure(where + ": no mark \"" + step.FindMember("since").GetString() +
                           "\" was set before");
        }
        if (action == "expect" && step.HasMember("kind") &&
            !Internal::CrossingKindFromName(step.FindMember("kind").GetString())) {
            return Failure(where + ": " +
                           Internal::UnknownCrossingKind(step.FindMember("kind").GetString()));
        }
        // A "sequence" that is not a list runs no round of the loop here; ExpectSequence refuses
        // it when the step is reached. The same goes for an element whose kind is not a text,
        // which is left to the reading of its pattern.
        const BindingProperty& sequence = step.FindMember("sequence");
        for (size_t k = 0; action == "expect" && sequence.IsCollection() && k < sequence.Size();
             ++k) {
            const BindingProperty& kind = sequence.GetElement(k).FindMember("kind");
            if (kind.IsString() && !Internal::CrossingKindFromName(kind.GetString())) {
                return Failure(where + " sequence " + std::to_string(k + 1) + ": " +
                               Internal::UnknownCrossingKind(kind.GetString()));
            }
        }
        if (action == "mark") {
            marks.insert(step.FindMember("name").GetString());
        }
        // Follows whether the plugin is shut down. A load starts afresh, and a shutdown expected
        // to be refused leaves the plugin running, so it is not counted. With load, shutdown,
        // shutdown as steps 1 to 3, step 3 is refused with the words "by step 2"; with a second
        // load between the two shutdowns they pass.
        if (action == "load") {
            shutDownAt = 0;
        } else if (action == "shutdown" && shutDownAt != 0) {
            return Failure(where + ": the plugin is already shut down, by step " +
                           std::to_string(shutDownAt));
        } else if (action == "shutdown" &&
                   !step.FindMember("expect").FindMember("refused").GetBool()) {
            shutDownAt = i + 1;
        }
    }
    return {};
}

}  // namespace

// One line for a report. The failures counted can outnumber the unmet expectations, because Run
// also adds host faults and responses not released; the steps are those that ended without an
// error of the scenario.
std::string ScenarioResult::Verdict() const {
    if (Passed()) {
        return "PASS " + name + ": " + std::to_string(steps) + " steps, " +
               std::to_string(expectations) + " expectations met";
    }
    return "FAIL " + name + ": " + std::to_string(failures.size()) + " failures in " +
           std::to_string(steps) + " steps";
}

// The steps of one run, over the runner's host.
class ScenarioRunner::Steps {
public:
    // The host and the result are held by reference and must outlive this object; the load options
    // are its own copy, the pattern from which each load step starts.
    Steps(SimulatedHost& host, ScenarioResult& result, LoadOptions load,
          std::shared_ptr<LootService> lootService)
        : host_(host),
          result_(result),
          load_(std::move(load)),
          lootService_(std::move(lootService)) {}

    // Carries out one step; index counts from 0, the messages and the transcript from 1. The
    // positions are taken before the dispatch, so what the step causes falls inside the scope that
    // begins with it.
    MaybeType<Failure, void> Run(const BindingProperty& step, size_t index) {
        std::string action = step.FindMember("do").GetString();
        std::string where = "step " + std::to_string(index + 1) + " (" + action + ")";
        stepNumber_ = index + 1;
        host_.SetStep(static_cast<uint32_t>(stepNumber_));
        // Moves the scopes' starts. Take call 3, expect 4, advance 5, call 6, expect 7: step 5
        // follows an expectation and opens the new default scope, so step 7 looks at steps 5 and
        // 6, or at step 6 alone with the scope "step". Notes, marks and expectations move neither
        // start, so several expectations in a row look at the same stretch.
        if (action != "expect" && action != "note" && action != "mark") {
            // The first step after a run of expectations opens the next expectations' scope.
            if (afterExpect_) {
                // Here() puts stepNumber_ into the position, so the number has to be set before
                // this.
                scopeStart_ = Here();
                afterExpect_ = false;
            }
            lastStep_ = Here();
        }
        // A step that checks its own outcome ends a scope as an expect step does.
        afterExpect_ = afterExpect_ || action == "expect" || step.HasMember("expect");
        ObjectReader reader(step, where);
        (void)reader.Get("do");
        MaybeType<Failure, void> ran = Dispatch(action, reader, where);
        if (ran.IsFailure()) {
            return ran;
        }
        // The reader is asked once the action has run, so an error it reports here comes after the
        // step has had its effect.
        std::string error = reader.Error();
        if (!error.empty()) {
            return Failure(error);
        }
        // A step whose expectations were not met is counted too: Check records the failure and the
        // step still ends normally.
        ++result_.steps;
        return {};
    }

private:
    // A member a step cannot do without: a step missing it would act on an empty name.
    static Failure Needs(const std::string& where, const char* name) {
        return Failure(where + ": needs a \"" + name + "\"");
    }

    // Chooses the action by the step's name. The steps that work on the host alone come first and
    // run without a plugin; those that need one follow after the check for a loaded plugin. A
    // returned Failure stops the run, so an outcome that a scenario may expect has to go through
    // Check instead.
    MaybeType<Failure, void> Dispatch(const std::string& action, ObjectReader& step,
                                      const std::string& where) {
        if (action == "load") {
            return Load(step, where);
        }
        if (action == "note") {
            host_.Note(step.String("text"));
            return {};
        }
        if (action == "mark") {
            std::string name = step.String("name");
            if (name.empty()) {
                return Needs(where, "name");
            }
            // A mark set again under the same name moves to the new place. Its position carries
            // the number of the mark step itself, which the messages of "since" name.
            marks_[name] = Here();
            return {};
        }
        if (action == "putResource" || action == "setResource") {
            std::string uri = step.String("uri");
            if (uri.empty()) {
                return Needs(where, "uri");
            }
            // The tokens are resolved in a copy, so the scenario's own tree stays as it was read.
            BindingProperty value;
            value.CopyFrom(step.Get("value"));
            ResolveWebTokens(value);
            if (action == "putResource") {
                host_.Peers().PutResource(uri, value);
            } else {
                host_.Peers().SetResource(uri, value);
            }
            return {};
        }
        if (action == "deleteResource") {
            std::string uri = step.String("uri");
            if (uri.empty()) {
                return Needs(where, "uri");
            }
            host_.Peers().DeleteResource(uri);
            return {};
        }
        if (action == "publishChange") {
            // Without an "eventType" the change is an Update. A given one must equal one of the
            // three names letter for letter; otherwise change stays unset and the step is refused
            // before anything is published.
            std::string type = step.String("eventType", "Update");
            std::optional<ResourceChange> change;
            for (ResourceChange known :
                 {ResourceChange::Create, ResourceChange::Update, ResourceChange::Delete}) {
                if (type == PluginResourceEventTypeName(known)) {
                    change = known;
                }
            }
            if (!change) {
                return Failure(where + ": unknown eventType \"" + type + "\"");
            }
            std::string uri = step.String("uri");
            if (uri.empty()) {
                return Needs(where, "uri");
            }
            host_.Peers().PublishChange(uri, *change, step.Get("data"));
            return {};
        }
        if (action == "pushMessage") {
            std::string type = step.String("type");
            if (type.empty()) {
                return Needs(where, "type");
            }
            host_.Peers().PushBackendMessage(type, step.Get("body"), step.String("clientId"),
                                             step.String("subtopic"));
            return {};
        }
        if (action == "reply") {
            return PeerReplyStep(step, where);
        }
        if (action == "service") {
            std::string name = step.String("name");
            if (name.empty()) {
                return Needs(where, "name");
            }
            // Read before the branches below, so a malformed reply is refused with the step's name
            // whether or not the step is scripted.
            MaybeType<Failure, ServiceReply> reply = ReadServiceReply(step.Get("reply"));
            if (reply.IsFailure()) {
                return Failure(where + ": " + reply.GetFailure().Message());
            }
            // One of the two members is enough to make the reply a scripted one, and the other
            // then takes the value 1: {"onCall": 3} is passed on as first 3, times 1, and
            // {"times": 2} as first 1, times 2. With neither, the reply is added without a range.
            if (!step.Has("onCall") && !step.Has("times")) {
                host_.Backend().Add(name, std::move(reply).Value());
                return {};
            }
            const uint32_t first = step.Unsigned32("onCall", 1);
            const uint32_t times = step.Unsigned32("times", 1);
            if (first == 0 || times == 0) {
                return Failure(where + ": \"onCall\" and \"times\" count from 1");
            }
            host_.Backend().Script(name, std::move(reply).Value(), first, times);
            return {};
        }
        if (action == "lootCount" || action == "lootFault") {
            return LootServiceStep(action, step, where);
        }
        if (action == "advance") {
            // The three steps that let the host's time or queue move hand their outcome to Ran, so
            // a failure inside them is an unmet expectation and the later steps still run.
            return Ran(host_.Advance(std::chrono::milliseconds(step.Unsigned32("ms"))), where);
        }
        if (action == "runDue") {
            return Ran(host_.RunDue(), where);
        }
        if (action == "runUntilIdle") {
            return Ran(host_.RunUntilIdle(), where);
        }
        if (action == "expect") {
            return Expect(step, where);
        }
        // Tested before plugin_, so a wrong name is reported as an unknown step even while no
        // plugin is loaded. The set must name the same steps as the branches below; a name without
        // a branch would fall through to the last return.
        static const std::set<std::string> kPluginSteps{"initialize", "call", "memoryStats",
                                                        "shutdown", "unload"};
        if (kPluginSteps.count(action) == 0) {
            return Failure(where + ": unknown step");
        }
        if (plugin_ == nullptr) {
            return Failure(where + ": no plugin is loaded");
        }
        if (action == "initialize") {
            // "expect" is a plain boolean in this step, unlike in the others. Left out, it means
            // that the plugin should initialize, so a false answer is a failure even where the
            // scenario says nothing of it.
            bool expected = step.Bool("expect", true);
            Check(plugin_->Initialize() == expected, where,
                  std::string("InitializePlugin should answer ") + (expected ? "true" : "false"));
            return {};
        }
        if (action == "call") {
            return Call(step, where);
        }
        if (action == "memoryStats") {
            (void)plugin_->MemoryStats();
            return {};
        }
        if (action == "shutdown") {
            return Shutdown(step, where);
        }
        if (action == "unload") {
            // The reader is built even without an "expect" member, so its errors are asked for at
            // the end just when the step has one. The unmapping itself is checked either way, with
            // true as the outcome wanted.
            ObjectReader expect(step.Get("expect"), where + " expect");
            bool unmapped = step.Has("expect") ? expect.Bool("unmapped", true) : true;
            MaybeType<Failure, void> unloaded = plugin_->Unload();
            // Compares success with the wish. An unload that fails although it should succeed
            // gives the host's own message; one that succeeds against {"unmapped": false} gives
            // the fixed text. plugin_ keeps its value afterwards, and Shutdown recognises such a
            // plugin by its state.
            Check(unloaded.HasValue() == unmapped, where,
                  unloaded.IsFailure() ? unloaded.GetFailure().Message()
                                       : "the library should have stayed mapped");
            return step.Has("expect") ? Checked(expect) : MaybeType<Failure, void>();
        }
        return Failure(where + ": unknown step");
    }

    MaybeType<Failure, void> Load(ObjectReader& step, const std::string& where) {
        // A copy, so a "loader" named in the step holds for this load and the next one starts
        // again from the scenario's own.
        LoadOptions options = load_;
        options.loader = step.String("loader", options.loader);
        if (options.loader.empty()) {
            return Failure(where + ": no loader named, in the scenario's \"plugin\" or the step");
        }
        MaybeType<Failure, HostedPlugin*> loaded = host_.Load(options);
        // With an "expect" the load is meant to fail, and its message must contain the text of
        // "fails". An empty text is found in every message, so it accepts any failure but still no
        // success.
        if (step.Has("expect")) {
            ObjectReader expect(step.Get("expect"), where + " expect");
            std::string fails = expect.String("fails");
            Check(loaded.IsFailure() &&
                      std::string(loaded.GetFailure().Message()).find(fails) != std::string::npos,
                  where, "loading should fail with \"" + fails + "\"");
            return Checked(expect);
        }
        if (loaded.IsFailure()) {
            return Failure(where + ": " + loaded.GetFailure().Message());
        }
        // Later steps act on the plugin loaded last. Those loaded before it stay in loaded_, so
        // that ShutDownRunning reaches them as well.
        plugin_ = loaded.Value();
        loaded_.push_back(plugin_);
        return {};
    }

    // Builds the request from the step's members and either runs it now and checks the answer, or
    // queues it and leaves the check to a callback that runs in a later step.
    MaybeType<Failure, void> Call(ObjectReader& step, const std::string& where) {
        FrontEndRequest request(MethodFromName(step.String("method", "GET")), step.String("url"));
        if (request.url.empty()) {
            return Needs(where, "url");
        }
        // A method name that is not a known one still reaches the plugin: the request keeps the
        // text as the scenario spells it beside Method::Other.
        if (request.method == Method::Other) {
            request.methodName = step.String("method");
        }
        // The JSON value is written out as text first.
        if (step.Has("body")) {
            request.body = ToJson(step.Get("body"), nullptr, nullptr);
        }
        // "bodyText" wins over "body", whose text is the fallback here. As it is passed on
        // unparsed, it can hold text that is not valid JSON.
        request.body = step.String("bodyText", request.body);
        request.contentType = step.String("contentType");
        const BindingProperty& headers = step.Get("headers");
        for (auto it = headers.MemberBegin(); it != headers.MemberEnd(); ++it) {
            request.headers.emplace_back(it->first->text, it->second.GetString());
        }
        if (step.Has("queue")) {
            ObjectReader queue(step.Get("queue"), where + " queue");
            Duration delay = std::chrono::milliseconds(queue.Unsigned32("delayMs"));
            // Asked before anything is queued, so a malformed delay leaves no call behind in the
            // host.
            std::string error = queue.Error();
            if (!error.empty()) {
                return Failure(error);
            }
            if (!step.Has("expect")) {
                plugin_->QueueCall(std::move(request), delay);
                return {};
            }
            // The expectation is checked when the queued call has run.
            auto expect = std::make_shared<BindingProperty>(step.Get("expect"));
            // The callback reads its own copy of the expectation, since the step's reader is gone
            // once this method returns. A malformed expectation is reported through Check, as
            // there is no step left to which a Failure could be returned. That check is counted
            // even when it passes: {"status": 200} on a queued call adds two expectations, on a
            // direct call one.
            plugin_->QueueCall(std::move(request), delay,
                               [this, expect, where](const FrontEndResponse& response) {
                                   ObjectReader reader(*expect, where + " expect");
                                   CheckResponse(reader, response, where);
                                   std::string malformed = reader.Error();
                                   Check(malformed.empty(), where, malformed);
                               });
            return {};
        }
        FrontEndResponse response = plugin_->Call(request);
        // Without an "expect" nothing is checked, so an error answer is accepted in silence.
        if (!step.Has("expect")) {
            return {};
        }
        ObjectReader expect(step.Get("expect"), where + " expect");
        CheckResponse(expect, response, where);
        return Checked(expect);
    }

    // Each member present is an expectation of its own, so one response can add several failures.
    // The errors of the expectation's own form are left to the caller, which reports them
    // differently for a direct and for a queued call.
    void CheckResponse(ObjectReader& expect, const FrontEndResponse& response,
                       const std::string& where) {
        std::string got = " (got " + response.Summary() + ")";
        if (expect.Has("routed")) {
            bool routed = expect.Bool("routed");
            Check(response.routed == routed, where,
                  std::string("the call should ") + (routed ? "" : "not ") + "be routed" + got);
        }
        if (expect.Has("status")) {
            uint64_t status = expect.Unsigned("status");
            Check(response.status == status, where,
                  "status should be " + std::to_string(status) + got);
        }
        // A failed response does not meet this, even if the value of its body were the one wanted.
        if (expect.Has("body")) {
            const BindingProperty& body = expect.Get("body");
            // Compared as JSON text: a number is the same number whatever its kind.
            Check(
                !response.failed && Internal::ValueText(response.body) == Internal::ValueText(body),
                where, "body should be " + Internal::ValueText(body) + got);
        }
        if (expect.Has("members") || expect.Has("includes")) {
            CrossingPattern pattern = ReadCrossingPattern(expect, false);
            BindingProperty body;
            body.CopyFrom(response.body);
            // One expectation for each pointer. The message ends with the value found there, with
            // the summary of the response if it failed, or else with what the lookup reported as
            // missing.
            for (const auto& [pointer, wanted] : pattern.members) {
                std::string missing;
                const BindingProperty* found =
                    response.failed ? nullptr : FindByPointer(body, pointer, &missing);
                Check(found != nullptr && ValuesEqual(*found, wanted), where,
                      "body member " + pointer + " should be " + Internal::ValueText(wanted) +
                          (found != nullptr  ? " (got " + Internal::ValueText(*found) + ")"
                           : response.failed ? got
                                             : " (" + missing + ")"));
            }
            if (pattern.includes) {
                Check(!response.failed && ValueContains(body, *pattern.includes), where,
                      "body should include " + Internal::ValueText(*pattern.includes) + got);
            }
        }
        if (expect.Has("error")) {
            std::string error = expect.String("error");
            // The response must have failed and its text must contain the one given. An empty text
            // therefore asks for a failure of any wording.
            Check(response.failed && response.error.find(error) != std::string::npos, where,
                  "error should hold \"" + error + "\"" + got);
        }
    }

    MaybeType<Failure, void> Shutdown(ObjectReader& step, const std::string& where) {
        // CheckSteps has already refused a second shutdown that can be seen in the list. This
        // catches the rest, such as a shutdown after an unload, or one after the host itself ended
        // the plugin at a wait; in the latter case the message names the latest of these waits.
        if (plugin_->State() == PluginState::ShutDown ||
            plugin_->State() == PluginState::Unloaded) {
            std::vector<std::string> stuck = host_.StuckWaits();
            return Failure(where + ": the plugin is shut down already" +
                           (stuck.empty() ? std::string()
                                          : ", by the host at its wait '" + stuck.back() +
                                                "', which could not end"));
        }
        MaybeType<Failure, ShutdownReport> report = plugin_->Shutdown();
        ObjectReader expect(step.Get("expect"), where + " expect");
        // Without an "expect" a refused shutdown is an error that stops the run; with one, the
        // refusal is compared with "refused" and the run goes on either way.
        if (!step.Has("expect")) {
            if (report.IsFailure()) {
                return Failure(where + ": " + report.GetFailure().Message());
            }
            return {};
        }
        bool refused = expect.Bool("refused");
        Check(report.IsFailure() == refused, where,
              refused ? "shutdown should be refused" : "shutdown should not be refused");
        // The lists come from the report, so after a refusal there is nothing to compare and they
        // are passed over.
        if (report.HasValue()) {
            for (const char* list : {"unsubscribed", "leftSubscribed"}) {
                if (!expect.Has(list)) {
                    continue;
                }
                if (!IsNameList(expect.Get(list))) {
                    // Put into the reader rather than through Check, so that the closing call of
                    // Checked returns it as an error of the scenario and not as an unmet
                    // expectation.
                    expect.Fail(std::string("\"") + list + "\" must be a list of event names");
                    continue;
                }
                std::vector<std::string> wanted = Texts(expect.Get(list));
                std::vector<std::string> got = std::string(list) == "unsubscribed"
                                                   ? report.Value().unsubscribed
                                                   : report.Value().leftSubscribed;
                // Both sides are sorted, so the order in which events are listed does not matter.
                // The number of times a name occurs still does: ["A", "A"] does not equal ["A"].
                std::sort(wanted.begin(), wanted.end());
                std::sort(got.begin(), got.end());
                Check(wanted == got, where,
                      std::string(list) + " should be " + Joined(wanted) + " (got " + Joined(got) +
                          ")");
            }
        }
        return Checked(expect);
    }

    // Changes the loot service's data or turns on one of its faults (host/loot_service.h).
    MaybeType<Failure, void> LootServiceStep(const std::string& action, ObjectReader& step,
                                             const std::string& where) {
        // Stays null unless one of the scenario's world files set up the service.
        if (lootService_ == nullptr) {
            return Failure(where + ": the scenario's world has no loot service (\"lootWorld\")");
        }
        if (action == "lootCount") {
            const std::string lootName = step.String("lootName");
            if (lootName.empty()) {
                return Needs(where, "lootName");
            }
            const BindingProperty& count = step.Get("count");
            // The kind of the JSON number decides, without conversion: 3 and -1 are taken, while
            // 2.5, "3" and a missing count are refused.
            if (count.GetType() != BindingPropertyType::Signed &&
                count.GetType() != BindingPropertyType::Unsigned) {
                return Failure(where + ": needs a whole \"count\" (0 or less removes the entry)");
            }
            const int64_t wanted = count.GetType() == BindingPropertyType::Signed
                                       ? count.GetSigned()
                                       : static_cast<int64_t>(count.GetUnsigned());
            if (wanted < INT32_MIN || wanted > INT32_MAX) {
                return Failure(where + ": \"count\" must fit 32 bits");
            }
            lootService_->SetPlayerLootCount(lootName, step.String("refId"),
                                             static_cast<int32_t>(wanted));
            return {};
        }
        const std::string method = step.String("method");
        if (method.empty()) {
            return Needs(where, "method");
        }
        const std::string name = step.String("fault");
        // The name is resolved before the service is touched, so an unknown one leaves the current
        // faults as they are.
        std::optional<LootServiceFault> fault = LootServiceFaultFromName(name);
        if (!fault) {
            return Failure(where + ": unknown fault \"" + name + "\" (None, ErrorReply, " +
                           "BadPayload, LateReply, NoReply, WrongStatus)");
        }
        lootService_->SetFault(method, *fault);
        return {};
    }

    MaybeType<Failure, void> PeerReplyStep(ObjectReader& step, const std::string& where) {
        Method method = MethodFromName(step.String("method", "GET"));
        std::string url = step.String("url");
        if (url.empty()) {
            return Needs(where, "url");
        }
        BindingProperty reply;
        // Gathers the step's reply members into an object of their own for ReadPeerReply. Members
        // the step lacks are left out rather than set to something empty, so that ReadPeerReply
        // can tell "not given" from "given"; "method" and "url" stay outside, as they say where
        // the reply goes.
        reply.MakeStructure();
        for (const char* name : {"status", "error", "body", "stream", "contentType"}) {
            if (step.Has(name)) {
                reply[name] = step.Get(name);
            }
        }
        MaybeType<Failure, PeerReply> read = ReadPeerReply(reply);
        if (read.IsFailure()) {
            return Failure(where + ": " + read.GetFailure().Message());
        }
        MaybeType<Failure, void> added = AddFixedReply(host_, method, url, std::move(read).Value());
        if (added.IsFailure()) {
            return Failure(where + ": " + added.GetFailure().Message());
        }
        return {};
    }

    // Where the run stood at a point: the expectations' scopes start there.
    struct Position {
        // A boundary in the transcript's numbering: crossings with a higher sequence belong to the
        // scope, those up to and including it came before.
        uint64_t crossings = 0;
        // The two counts below are sizes of lists that grow during the run. The first serves as
        // the index of the scope's first event, the second is subtracted: 7 calls now and 4 at the
        // start make 3 in the scope.
        size_t published = 0;
        size_t serviceCalls = 0;
        size_t step = 0;  // the step that began there; 0 for the run's start
    };

    // Takes the three counters together, so that one position bounds crossings, events and calls
    // at the same moment.
    Position Here() const {
        return Position{host_.GetTranscript().Mark(), host_.PublishedCount(),
                        host_.Backend().Calls().size(), stepNumber_};
    }

    // The scope an expectation looks at, and its words for messages.
    MaybeType<Failure, std::pair<Position, std::string>> ScopeOf(ObjectReader& step,
                                                                 const std::string& where) {
        // "since" goes before "scope": a step that has both looks back to the mark. With neither,
        // the scope is "expect".
        if (step.Has("since")) {
            std::string mark = step.String("since");
            auto found = marks_.find(mark);
            if (found == marks_.end()) {
                return Failure(where + ": no mark \"" + mark + "\" was set before");
            }
            return std::pair{found->second, "since the mark \"" + mark + "\" (step " +
                                                std::to_string(found->second.step) + ")"};
        }
        const std::string scope = step.String("scope", "expect");
        // A position with step 0 has zero in its other fields too, so it also covers what was
        // recorded before the first step. scopeStart_ keeps this value until an acting step
        // follows the first expectation.
        auto since = [](const Position& at) {
            return at.step == 0 ? std::string("since the run began")
                                : "since step " + std::to_string(at.step);
        };
        if (scope == "expect") {
            return std::pair{scopeStart_, since(scopeStart_)};
        }
        if (scope == "step") {
            return std::pair{lastStep_, since(lastStep_)};
        }
        if (scope == "run") {
            return std::pair{Position{}, std::string("in the whole run")};
        }
        return Failure(where + ": unknown scope \"" + scope + "\" (expect, step or run)");
    }

    // The crossings of the scope.
    std::vector<Crossing> CrossingsFrom(const Position& from) const {
        return host_.GetTranscript().Since(from.crossings);
    }

    // Up to three crossings nearest the pattern, one line each, for a failure's message.
    static std::string Closest(const std::vector<const Crossing*>& candidates,
                               const CrossingPattern& pattern) {
        // Works on pointers, so the crossings stay where they are and the caller's list keeps its
        // order.
        std::vector<const Crossing*> ranked = candidates;
        // The closest first. The sort is stable, so among equally close ones the earlier crossings
        // win a place: with closeness 1, 3, 3, 2 for #4 to #7, the three kept are #5, #6 and #7.
        std::stable_sort(ranked.begin(), ranked.end(), [&](const Crossing* a, const Crossing* b) {
            return pattern.Closeness(*a) > pattern.Closeness(*b);
        });
        ranked.resize(std::min<size_t>(ranked.size(), 3));
        // Back into the order of the run, so that the lines read as a piece of the transcript.
        std::sort(ranked.begin(), ranked.end(),
                  [](const Crossing* a, const Crossing* b) { return a->sequence < b->sequence; });
        std::string out;
        for (const Crossing* crossing : ranked) {
            out += "\n      #" + std::to_string(crossing->sequence) + " " +
                   Transcript::Line(*crossing, 240);
            // The members looked for, as they are: a long payload is cut before them.
            if (!pattern.members.empty()) {
                // Kept for the whole loop, because the pointers from FindByPointer lead into it.
                const BindingProperty value = Internal::CrossingValue(*crossing);
                std::string members;
                for (const auto& [pointer, wanted] : pattern.members) {
                    const BindingProperty* found = FindByPointer(value, pointer);
                    std::string text = found != nullptr ? Internal::ValueText(*found) : "none";
                    // A text of 100 bytes is shown as its first 80 and "...", one of exactly 80 is
                    // shown whole.
                    if (text.size() > 80) {
                        text = text.substr(0, 80) + "...";
                    }
                    members += (members.empty() ? "" : ", ") + pointer + " " + text;
                }
                out += "\n        (" + members + ")";
            }
        }
        return out;
    }

    static std::string Times(size_t count) {
        return std::to_string(count) + (count == 1 ? " time" : " times");
    }

    MaybeType<Failure, void> Expect(ObjectReader& step, const std::string& where) {
        // The step's members decide what is checked, and the first that applies wins, in this
        // order: "faults", "published" or "uri", "serviceCalls", "log", "sequence", "kind".
        if (step.Has("faults")) {
            // The run's own tally: what the run may leave behind at its end.
            if (step.Has("scope") || step.Has("since")) {
                return Failure(where +
                               ": \"faults\" counts the whole run; a scoped count is "
                               "{\"kind\": \"Fault\", \"count\": n}");
            }
            uint64_t faults = step.Unsigned("faults");
            Check(host_.Faults().size() == faults, where,
                  std::to_string(faults) + " faults expected, " +
                      std::to_string(host_.Faults().size()) + " recorded");
            // Tells Run how many faults the run may end with, whether or not the check above
            // passed. A later "faults" step replaces the number.
            faultsExpected_ = faults;
            return {};
        }
        MaybeType<Failure, std::pair<Position, std::string>> scope = ScopeOf(step, where);
        if (scope.IsFailure()) {
            return std::move(scope).GetFailure();
        }
        const Position from = scope.Value().first;
        // A reference into scope, which lives until this method returns.
        const std::string& within = scope.Value().second;
        if (step.Has("published") || step.Has("uri")) {
            return ExpectPublished(step, where, from, within);
        }
        if (step.Has("serviceCalls")) {
            uint64_t wanted = step.Unsigned("serviceCalls");
            size_t calls = host_.Backend().Calls().size() - from.serviceCalls;
            Check(calls == wanted, where,
                  std::to_string(wanted) + " service calls expected " + within + ", " +
                      std::to_string(calls) + " made");
            return {};
        }
        if (step.Has("log")) {
            // "log" is a short form: the text becomes the "contains" of a pattern of the kind Log.
            // It can be combined with "count" but not with "latest", since false is passed for it.
            CrossingPattern pattern;
            pattern.kind = CrossingKind::Log;
            pattern.contains = step.String("log");
            return ExpectPattern(step, where, from, within, pattern, false);
        }
        if (step.Has("sequence")) {
            return ExpectSequence(step, where, from, within);
        }
        if (!step.Has("kind")) {
            return Failure(where + ": needs one of \"kind\", \"sequence\", \"faults\", " +
                           "\"published\", \"uri\", \"serviceCalls\", \"log\"");
        }
        CrossingPattern pattern = ReadCrossingPattern(step, true);
        for (const char* later : {"count", "latest"}) {
            (void)step.Get(later);
        }
        // A malformed pattern is returned before the matching, so it is not mistaken for an
        // expectation that the run did not meet.
        std::string malformed = step.Error();
        if (!malformed.empty()) {
            return Failure(malformed);
        }
        // A kind alone says too little to be a check. {"kind": "Fault"} is refused, whereas adding
        // "count": 0 makes it a demand that there be none, and "latest" makes it look at one
        // definite crossing.
        if (!step.Has("count") && !pattern.ChecksContent() && !step.Bool("latest")) {
            return Failure(where + ": needs \"text\", \"contains\", \"members\", \"includes\" " +
                           "or \"count\" with its \"kind\"");
        }
        return ExpectPattern(step, where, from, within, pattern, step.Bool("latest"));
    }

    // One crossing (the latest of its kind and subject, when latest) matches the pattern, or
    // exactly "count" do.
    MaybeType<Failure, void> ExpectPattern(ObjectReader& step, const std::string& where,
                                           const Position& from, const std::string& within,
                                           const CrossingPattern& pattern, bool latest) {
        // The pattern must have its kind set, as it is dereferenced below: "log" sets it, and
        // Expect lets a pattern pass only with a "kind" member that was read without error.
        if (latest && step.Has("count")) {
            return Failure(where + ": \"latest\" checks one crossing, it has no \"count\"");
        }
        // Owns the crossings to which the two lists below point, so it must neither change nor go
        // away before the messages are built.
        const std::vector<Crossing> crossings = CrossingsFrom(from);
        // The pattern without its content. Crossings that match it are the candidates: right in
        // kind and subject, perhaps wrong in what they hold. They make the messages useful when
        // nothing matches fully.
        CrossingPattern ofKind;
        ofKind.kind = pattern.kind;
        ofKind.subject = pattern.subject;
        std::vector<const Crossing*> candidates;
        std::vector<const Crossing*> matched;
        for (const Crossing& crossing : crossings) {
            if (ofKind.Matches(crossing)) {
                candidates.push_back(&crossing);
                // With latest, matched stays empty on purpose: the last candidate decides, even if
                // an earlier one would have matched.
                if (!latest && pattern.Matches(crossing)) {
                    matched.push_back(&crossing);
                }
            }
        }
        const std::string wanted = pattern.Describe();
        const std::string kind = CrossingKindName(*pattern.kind);
        if (latest) {
            if (candidates.empty()) {
                // The first two characters of the description are cut off here and below, so that
                // "no" or "the latest" can stand in front of the rest.
                Check(false, where, "no " + ofKind.Describe().substr(2) + " " + within);
            } else {
                Check(pattern.Matches(*candidates.back()), where,
                      "the latest " + ofKind.Describe().substr(2) + " " + within + " should be " +
                          wanted + "; it is" + Closest({candidates.back()}, pattern));
            }
            return {};
        }
        if (step.Has("count")) {
            // The number must be exact, and 0 asks that nothing match. The message is built in
            // advance and is dropped by Check when the numbers agree.
            uint64_t count = step.Unsigned("count");
            std::string message = wanted + " should appear " + Times(count) + " " + within +
                                  ", did " + Times(matched.size());
            // Too many: the surplus can be seen in the crossings listed. Too few: the missing ones
            // may lie before the scope, so the message says so if some do.
            if (matched.size() > count && !matched.empty()) {
                message += ":" + Closest(matched, pattern);
            } else if (matched.size() < count) {
                message += MatchedBefore(from, pattern);
            }
            Check(matched.size() == count, where, message);
            return {};
        }
        if (!matched.empty()) {
            // Nothing to report, but the call counts the expectation as one that was met.
            Check(true, where, "");
            return {};
        }
        std::string message = "expected " + wanted + " " + within;
        // With no candidate in the scope there is nothing close to show, so the message tells
        // instead how many of the kind came before it and whether one of those would have matched.
        if (candidates.empty()) {
            const size_t earlier = EarlierOfKind(from, ofKind);
            message += "; there is no " + kind + " there" +
                       (earlier > 0 ? " (" + std::to_string(earlier) + " before it)" : "");
            message += MatchedBefore(from, pattern);
        } else {
            message += "; the closest of its " + std::to_string(candidates.size()) + " " + kind +
                       " crossings there:" + Closest(candidates, pattern);
        }
        Check(false, where, message);
        return {};
    }

    // "; 1 before it matched, the latest in step 12 (...)" when crossings before the scope match
    // the pattern: a check placed after a step that opened a new scope misses them.
    std::string MatchedBefore(const Position& from, const CrossingPattern& pattern) const {
        size_t earlier = 0;
        uint32_t lastStep = 0;
        for (const Crossing& crossing : host_.GetTranscript().Entries()) {
            if (crossing.sequence <= from.crossings && pattern.Matches(crossing)) {
                ++earlier;
                // Overwritten with each match, so it ends as the step of the last one in the
                // transcript.
                lastStep = crossing.step;
            }
        }
        if (earlier == 0) {
            return "";
        }
        return "; " + std::to_string(earlier) + " before it matched, the latest in step " +
               std::to_string(lastStep) +
               " (a step after an expectation starts the next scope; a mark and \"since\" reach "
               "back further)";
    }

    // Counts by the pattern of kind and subject, where MatchedBefore uses the full one: the
    // difference tells a crossing that came too early from one that had other content.
    size_t EarlierOfKind(const Position& from, const CrossingPattern& ofKind) const {
        size_t earlier = 0;
        for (const Crossing& crossing : host_.GetTranscript().Entries()) {
            if (crossing.sequence <= from.crossings && ofKind.Matches(crossing)) {
                ++earlier;
            }
        }
        return earlier;
    }

    // The patterns match crossings in their order; others may stand between.
    MaybeType<Failure, void> ExpectSequence(ObjectReader& step, const std::string& where,
                                            const Position& from, const std::string& within) {
        const BindingProperty& list = step.Get("sequence");
        if (!list.IsCollection() || list.Size() == 0) {
            return Failure(where + ": \"sequence\" must be a non-empty list of crossings");
        }
        std::vector<CrossingPattern> patterns;
        // The patterns are all read before the first is matched, so an error in the last element
        // is found even if the first would not match.
        for (size_t i = 0; i < list.Size(); ++i) {
            ObjectReader element(list.GetElement(i), where + " sequence " + std::to_string(i + 1));
            patterns.push_back(ReadCrossingPattern(element, false));
            std::string error = element.Error();
            // Such a pattern, for example from an empty object, would accept whatever crossing
            // comes next and check nothing.
            if (error.empty() && !patterns.back().kind && !patterns.back().subject &&
                !patterns.back().ChecksContent()) {
                error = element.Where() + ": matches every crossing; give it a \"kind\"";
            }
            if (!error.empty()) {
                return Failure(error);
            }
        }
        const std::vector<Crossing> crossings = CrossingsFrom(from);
        size_t next = 0;
        const Crossing* previous = nullptr;
        for (size_t i = 0; i < patterns.size(); ++i) {
            // Takes the earliest crossing that fits, which leaves the longest remainder for the
            // later patterns. For the patterns A, B and the crossings B, A, C, B, A is found at
            // index 1 and B at index 3; the B at index 0 is passed over and not looked at again.
            while (next < crossings.size() && !patterns[i].Matches(crossings[next])) {
                ++next;
            }
            // The search ran out. The message names the element by its number from 1 and the
            // crossing at which the one before it was found, or the scope if this is the first.
            if (next == crossings.size()) {
                std::string message =
                    "sequence element " + std::to_string(i + 1) + ", " + patterns[i].Describe() +
                    ", not found " +
                    (previous == nullptr ? within
                                         : "after #" + std::to_string(previous->sequence) +
                                               " (element " + std::to_string(i) + ")");
                std::vector<const Crossing*> candidates;
                CrossingPattern ofKind;
                ofKind.kind = patterns[i].kind;
                ofKind.subject = patterns[i].subject;
                // Looks through the whole scope, not just the part after the previous match, so a
                // crossing that came too early is shown as well.
                for (const Crossing& crossing : crossings) {
                    if (ofKind.Matches(crossing)) {
                        candidates.push_back(&crossing);
                    }
                }
                if (!candidates.empty()) {
                    message += "; the closest " + within + ":" + Closest(candidates, patterns[i]);
                }
                Check(false, where, message);
                return {};
            }
            // Steps past the crossing used, so that two equal patterns need two crossings.
            previous = &crossings[next++];
        }
        // The whole sequence counts as one expectation, however many elements it has.
        Check(true, where, "");
        return {};
    }

    // Publications by event name, by the uri of their payload, or both. By uri alone a change
    // counts once: the generic "OnJsonApiEvent" repeats every change under its own name.
    MaybeType<Failure, void> ExpectPublished(ObjectReader& step, const std::string& where,
                                             const Position& from, const std::string& within) {
        const std::string name = step.String("published");
        const std::string uri = step.String("uri");
        const std::string eventType = step.String("eventType");
        // An empty text switches its filter off below, so one given empty would count events the
        // scenario did not mean.
        if ((step.Has("published") && name.empty()) || (step.Has("uri") && uri.empty())) {
            return Failure(where + ": \"published\" and \"uri\" name an event and a resource");
        }
        std::vector<PublishedEvent> published = host_.Published();
        size_t count = 0;
        // Events published before the scope are skipped by index.
        for (size_t i = from.published; i < published.size(); ++i) {
            const PublishedEvent& event = published[i];
            const BindingProperty& payload = event.payload;
            // An event is dropped by the first filter it fails. One change to a resource published
            // under its own name and under "OnJsonApiEvent" counts once by "uri" alone; with
            // "published": "OnJsonApiEvent" and the same uri it is the generic one that counts,
            // again once.
            if ((!name.empty() && event.name != name) ||
                (name.empty() && event.name == "OnJsonApiEvent") ||
                (!uri.empty() && payload.FindMember("uri").GetString() != uri) ||
                (!eventType.empty() && payload.FindMember("eventType").ToString() != eventType)) {
                continue;
            }
            ++count;
        }
        // Names the thing looked for: the uri, the event name, or "name of uri" when both are
        // given, with the event type in front if there is one.
        std::string what = name.empty() ? uri : uri.empty() ? name : name + " of " + uri;
        if (!eventType.empty()) {
            what = eventType + " " + what;
        }
        // With "count" the number must be exact, so 0 demands that nothing was published; without
        // it one or more will do.
        if (step.Has("count")) {
            uint64_t wanted = step.Unsigned("count");
            Check(count == wanted, where,
                  what + " should be published " + Times(wanted) + " " + within + ", was " +
                      Times(count));
        } else {
            Check(count > 0, where, what + " should be published " + within);
        }
        return {};
    }

    // Turns the outcome of a host action into an expectation, counted also when it succeeds, and
    // itself returns success in both cases, which keeps the run going.
    MaybeType<Failure, void> Ran(MaybeType<Failure, void> result, const std::string& where) {
        Check(result.HasValue(), where, result.IsFailure() ? result.GetFailure().Message() : "");
        return {};
    }

    // A malformed expectation is an error of the scenario.
    MaybeType<Failure, void> Checked(ObjectReader& expect) {
        std::string error = expect.Error();
        if (!error.empty()) {
            return Failure(error);
        }
        return {};
    }

    // The one place where expectations are counted and failures recorded. It does not stop the
    // step, so a step can report several failures, and the message is used just when the check did
    // not pass.
    void Check(bool passed, const std::string& where, const std::string& message) {
        ++result_.expectations;
        if (!passed) {
            result_.failures.push_back(where + ": " + message);
        }
    }

public:
    // Shuts down every plugin the steps left running, as the host would at its end, so that
    // what the shutdown finds (a subscription left, a wait left open) is a fault of the run.
    void ShutDownRunning() {
        // Goes through the loaded plugins in the order of loading, not just the current one. Those
        // already shut down, unloaded or not running for another reason are left alone.
        for (HostedPlugin* plugin : loaded_) {
            if (plugin->State() == PluginState::Running) {
                host_.Note("the steps are over: the host shuts the plugin down",
                           plugin->ClientHandle());
                (void)plugin->Shutdown();
            }
        }
    }

    // Read by Run after the last step, hence public. At 0, the value without a "faults" step, one
    // fault is already too many unless the scenario allows faults.
    uint64_t faultsExpected_ = 0;

private:
    SimulatedHost& host_;
    // Counts from 1; 0 means that no step has begun.
    size_t stepNumber_ = 0;
    // Where the default scope of expectations begins, and below it where the latest acting step
    // began.
    Position scopeStart_;
    Position lastStep_;
    // True from an expectation until the next acting step, which then opens a new scope.
    bool afterExpect_ = false;
    std::map<std::string, Position> marks_;
    ScenarioResult& result_;
    LoadOptions load_;
    std::shared_ptr<LootService> lootService_;
    // Null until a load succeeds. The pointer comes from the host's Load and is not freed here.
    HostedPlugin* plugin_ = nullptr;
    std::vector<HostedPlugin*> loaded_;  // every plugin the steps loaded, plugin_ the latest
};

ScenarioRunner::ScenarioRunner() = default;
ScenarioRunner::~ScenarioRunner() = default;

// Returns a Failure when the scenario cannot be read or carried out; otherwise the result, whose
// failures say what the run found wrong.
MaybeType<Failure, ScenarioResult> ScenarioRunner::Run(const std::string& path,
                                                       const ScenarioOptions& options) {
    MaybeType<Failure, BindingProperty> parsed = ReadJsonFile(path);
    if (parsed.IsFailure()) {
        return std::move(parsed).GetFailure();
    }
    const BindingProperty& scenario = parsed.Value();
    const std::string where = "scenario '" + path + "'";
    ObjectReader reader(scenario, where);
    if (!scenario.IsStructure()) {
        return Failure(reader.Error());
    }
    if (reader.Has("tour")) {
        return Failure(where + ": is a tour, and a tour lists scenarios, not tours");
    }
    // Every step is read before anything runs: a fault in the last step stops the first.
    if (scenario.FindMember("steps").IsCollection()) {
        MaybeType<Failure, void> checked = CheckSteps(scenario.FindMember("steps"));
        if (checked.IsFailure()) {
            return Failure(where + ": " + checked.GetFailure().Message());
        }
    }
    ScenarioResult result;
    // A scenario without a name goes by its path in the verdict.
    result.name = reader.String("name", path);

    if (!reader.Has("plugin")) {
        return Failure(where + ": needs a \"plugin\"");
    }
    ObjectReader plugin(reader.Get("plugin"), where + " plugin");
    LoadOptions load;
    load.loader = plugin.String("loader");
    MaybeType<Failure, CoreVersion> core = ReadVersion(plugin.String("core", "18.0.0"));
    if (core.IsFailure()) {
        return std::move(core).GetFailure();
    }
    load.core = core.Value();
    std::string library = plugin.String("library");
    std::string error = plugin.Error();
    if (!error.empty()) {
        return Failure(error);
    }
    // A path in the options goes before the scenario's "library", which then need not be given and
    // is not searched for.
    load.path = options.pluginPath;
    if (load.path.empty()) {
        if (library.empty()) {
            return Failure(where + " plugin: needs a \"library\"");
        }
        const std::string fileName = SystemLibraryFileName(library);
        // The directories of the options are searched first and the scenario's own last. The first
        // that holds the file wins, because load.path is no longer empty after it.
        std::vector<std::string> directories = options.pluginDirectories;
        directories.push_back(DirectoryOf(path));
        for (const std::string& directory : directories) {
            if (load.path.empty() && FileExists(JoinPath(directory, fileName))) {
                load.path = JoinPath(directory, fileName);
            }
        }
        if (load.path.empty()) {
            return Failure("Couldn't find the plugin library '" + library + "' in " +
                           Joined(directories));
        }
    }

    ObjectReader hostOptions(reader.Get("host"), "scenario host");
    HostOptions settings;
    // A wait that cannot end: the host shuts the plugin down inside it and the scenario ends.
    settings.idleCapAction = IdleCapAction::ShutDownWaitingPlugin;
    // "EndScenario" is no action of the host: the host is told to shut the waiting plugin down,
    // and this flag makes the loop over the steps stop afterwards. "ShutDownWaitingPlugin" gives
    // the host the same action but lets the later steps run.
    bool endsAtIdleCap = true;
    if (reader.Has("host")) {
        settings.idleYieldCap = hostOptions.Unsigned32("idleYieldCap", settings.idleYieldCap);
        std::string action = hostOptions.String("idleCapAction", "EndScenario");
        settings.idleCapAction =
            action == "Abort" ? IdleCapAction::Abort : IdleCapAction::ShutDownWaitingPlugin;
        endsAtIdleCap = action == "EndScenario";
        // The choice above turns an unknown word into the default, so it has to be refused here,
        // before the settings are used; the delivery below follows the same pattern.
        if (action != "EndScenario" && action != "Abort" && action != "ShutDownWaitingPlugin") {
            return Failure("scenario host: unknown idleCapAction \"" + action +
                           "\" (EndScenario, ShutDownWaitingPlugin or Abort)");
        }
        std::string delivery = hostOptions.String("delivery", "Queued");
        settings.delivery =
            delivery == "Immediate" ? DeliveryMode::Immediate : DeliveryMode::Queued;
        if (delivery != "Queued" && delivery != "Immediate") {
            return Failure("scenario host: unknown delivery \"" + delivery + "\"");
        }
        error = hostOptions.Error();
        if (!error.empty()) {
            return Failure(error);
        }
    }
    // Made anew for each run, so nothing from a previous scenario's host is carried over. It
    // belongs to the runner, not to this call, and still exists after Run returns.
    host_ = std::make_unique<SimulatedHost>(settings);

    const BindingProperty& worlds = reader.Get("world");
    if (!worlds.IsEmpty() && !IsNameList(worlds)) {
        return Failure(where + ": \"world\" must be a list of file names");
    }
    std::shared_ptr<LootService> lootService;
    // World files are applied in the order listed and found relative to the scenario's directory.
    // They come before the first step, and lootService is handed on to the steps with whatever a
    // world has put there.
    for (const std::string& world : Texts(worlds)) {
        MaybeType<Failure, void> applied =
            LoadWorldFile(*host_, JoinPath(DirectoryOf(path), world), &lootService);
        if (applied.IsFailure()) {
            return applied.GetFailure();
        }
    }
    bool allowFaults = reader.Bool("allowFaults");
    const BindingProperty& steps = reader.Get("steps");
    error = reader.Error();
    if (!error.empty()) {
        return Failure(error);
    }
    if (!steps.IsCollection()) {
        return Failure("scenario '" + path + "': \"steps\" must be a list");
    }
    // Stops after the steps have been checked, the library found and the world files applied, but
    // before a plugin is loaded. The result then has no steps and no expectations.
    if (options.checkOnly) {
        return result;
    }

    Steps runner(*host_, result, load, lootService);
    // Holds the exact text of the host's fault about the stuck wait, so that it can be told from
    // the others below; the wording here has to stay the same as the host's.
    std::optional<std::string> stuckFault;
    for (size_t i = 0; i < steps.Size(); ++i) {
        MaybeType<Failure, void> ran = runner.Run(steps.GetElement(i), i);
        if (ran.IsFailure()) {
            // An error of the scenario ends the run at once: what was collected in the result is
            // given up and the closing checks below are not made.
            return ran.GetFailure();
        }
        // Asked after each step, so the step named in the failure is the one during which the wait
        // got stuck.
        std::vector<std::string> stuck = host_->StuckWaits();
        if (endsAtIdleCap && !stuck.empty()) {
            const std::string cap = std::to_string(settings.idleYieldCap);
            stuckFault = "the plugin yielded " + cap + " times with nothing pending: its wait '" +
                         stuck.front() + "' cannot end";
            result.failures.push_back(
                "step " + std::to_string(i + 1) + " (" +
                steps.GetElement(i).FindMember("do").GetString() + "): the wait '" + stuck.front() +
                "' cannot end: nothing was pending for " + cap +
                " yields; the host shut the plugin down inside it, and the scenario ends here");
            break;
        }
    }
    // Before the faults are read: a shutdown can add faults and release responses, and both lists
    // below should show the state after it.
    runner.ShutDownRunning();
    std::vector<std::string> faults = host_->Faults();
    // Over the number expected, the faults are all listed, since the expected ones cannot be told
    // from the rest: with 1 expected and 3 recorded, three lines are added. With "allowFaults"
    // none are.
    if (!allowFaults && faults.size() > runner.faultsExpected_) {
        for (const std::string& fault : faults) {
            // The stuck wait is reported once, above.
            if (fault != stuckFault) {
                result.failures.push_back("host fault: " + fault);
            }
        }
    }
    // Checked whatever "allowFaults" says: a response still held after the shutdown is a failure
    // of its own.
    for (const std::string& outstanding : host_->OutstandingResponses()) {
        result.failures.push_back("not released: " + outstanding);
    }
    return result;
}

}  // namespace Ostrel::Host
