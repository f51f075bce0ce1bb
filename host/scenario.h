#pragma once

// Scenarios: a short script of host actions and expectations, run against one plugin library in
// a simulated host, for the kiv-host demo and its tests.
//
// A scenario file is one JSON object:
//
//   {
//     "name": "ready after start-up",
//     "plugin": {"library": "kiv_test_plugin.so", "loader": "load_kiv_test", "core": "18.0.0"},
//                                                     (on Windows "x.so" is found as "x.dll")
//     "world": ["../fixtures/test_world.json"],       world files (host/world_file.h)
//     "host": {"idleYieldCap": 1000, "idleCapAction": "EndScenario", "delivery": "Queued"},
//     "allowFaults": false,                           faults of the host fail the run unless set
//     "steps": [ {"do": "load"}, {"do": "initialize"}, ... ]
//   }
//
// "plugin" is needed, with a "library" unless ScenarioOptions names one; "loader" may be left
// to the load steps. "core" (default "18.0.0") is the API version the host offers: a plugin
// that refuses it ends the process, as it would in a real host, so kiv-host dies with the
// plugin's fault code instead of printing a verdict.
//
// Steps, by "do" (members in brackets are optional):
//   load [loader] [expect: {"fails": text}]     initialize [expect: bool, default true]
//   call method url [body: value | bodyText] [contentType] [headers: {name: value}]
//        [queue: {"delayMs": n}] [expect: {status, body, error, routed, members, includes}]
//        (error matches when the response's error holds the text; members and includes check
//        the body member by member, as below)
//   putResource uri value     setResource uri value     deleteResource uri
//        (putResource changes a peer's resource quietly, as the world is before the plugin
//        looks; setResource publishes it, a Create when it is new, else an Update;
//        deleteResource publishes a Delete. A value {"$webTokens": {type: claims}} is served
//        as tokens, as in world files)
//   publishChange uri [eventType, default "Update"] [data]
//   pushMessage type [body] [clientId] [subtopic]
//   reply method url (status, error, body, stream as in world files)
//        a peer's fixed reply; a POST to the session invoke or a telemetry URL sets the back
//        end's answer to every later invoke or telemetry event; the service proxy takes none
//        (give its calls a "service" reply)
//   service name reply [onCall] [times]      gives "service.method" a scripted reply: without
//        onCall and times, every later call gets it and the service's own answers (the loot
//        service's, say) do not come back in this run; with onCall (1: the next call) or
//        times (default 1), only those calls get it, and the others are answered as before
//   lootCount lootName [refId] count         the count of one entry of the loot service's
//        player loot; 0 or less removes it (the world's "lootWorld" service, host/loot_service.h)
//   lootFault method fault                   turns on one of the loot service's faults for
//        the method: ErrorReply, BadPayload, LateReply (5 s late), NoReply, WrongStatus
//        (host/loot_service.h); "None" turns it off
//   advance ms     runDue     runUntilIdle   memoryStats     note text
//   mark name                                names this point of the run for "since"
//   shutdown [expect: {"refused": bool, "unsubscribed": [names], "leftSubscribed": [names]}]
//   unload [expect: {"unmapped": bool, default true}]
//   expect  one of:
//     {kind, [subject], [latest], [text], [contains], [members], [includes], [count]}
//           a crossing of that kind (and subject, when given: an event's name, a call's
//           "GET /url", a label) reading exactly text, holding contains, with each JSON
//           pointer of members naming an equal value ({"/data/count": 2}; a pointer that
//           names nothing matches no value, null neither), and including the value of includes
//           (a partial object: its members must be there, a list's elements in order, others
//           allowed between); the value of an event is its payload, of a FrontEndResponse
//           {"status", "body" | "error"}. With count, exactly that many such crossings; with
//           latest, the latest crossing of the kind (and subject) must match.
//     {sequence: [pattern, ...]}             crossings matching the patterns (each as above,
//           without count and latest) in this order, others allowed between
//     {published: name | uri: u, [eventType], [count]}   publications by event name, by the
//           uri of their payload, or both; by uri alone a change counts once (the generic
//           "OnJsonApiEvent" repeats each change)
//     {serviceCalls: n}    calls that reached a back-end service
//     {log: text, [count]} log lines holding text
//     {faults: n}          the host's faults of the whole run so far
//   Scope: an expectation looks at the crossings since the first step after the previous
//   expectation (an expect step, or a step with an "expect" of its own), so a run of expect
//   steps checks what the steps before it did, and nothing earlier can meet it. "scope": "step"
//   narrows it to the last step that was no expect, note or mark; "scope": "run" widens it to the
//   whole run; "since": name starts at a mark. Transcript lines carry the number of the step that
//   ran them ("[12]").
// A wait that cannot end (idleYieldCap yields in a row with nothing pending): by default
// ("EndScenario") the host shuts the plugin down inside it and the scenario ends there as failed,
// naming the wait; "ShutDownWaitingPlugin" goes on with the next steps (the fault fails the run
// unless allowed); "Abort" ends the process, as a bare SimulatedHost does.
// A plugin still running after the last step is shut down then, as a host does at its end, and
// what that shutdown finds (a subscription left, a wait left open) fails the run like any fault.
// Millisecond counts ("ms", "delayMs") are at most 4294967295. An unknown step or member, or a
// step that cannot run, is an error of the scenario, not a failed expectation.

#include <memory>
#include <string>
#include <vector>

#include "binding/failure/maybe_type.h"
#include "host/simulated_host.h"

namespace Ostrel::Host {

struct ScenarioOptions {
    // The plugin library; overrides the scenario's "library" when set.
    std::string pluginPath;
    // Where a library named by file name alone is looked for, in order.
    std::vector<std::string> pluginDirectories;
    // Reads the scenario, its steps and its worlds, and stops before the first step: a tour
    // checks all its scenarios so before it runs one.
    bool checkOnly = false;
};

struct ScenarioResult {
    std::string name;
    size_t steps = 0;
    size_t expectations = 0;
    std::vector<std::string> failures;  // failed expectations and host faults, in order

    [[nodiscard]] bool Passed() const { return failures.empty(); }
    // "PASS name: ..." or "FAIL name: ...".
    [[nodiscard]] std::string Verdict() const;
};

class ScenarioRunner {
public:
    ScenarioRunner();
    ~ScenarioRunner();

    // Runs the scenario file; a failure means the scenario could not be run at all.
    [[nodiscard]] MaybeType<Failure, ScenarioResult> Run(const std::string& path,
                                                         const ScenarioOptions& options);
    // The host of the last run (null before one), whose transcript the demo prints.
    [[nodiscard]] SimulatedHost* Host() const { return host_.get(); }

private:
    class Steps;
    std::unique_ptr<SimulatedHost> host_;
};

}  // namespace Ostrel::Host
