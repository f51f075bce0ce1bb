#pragma once

// World files: the simulated peers, resources and back-end services as JSON data, so a world
// (the fixture world of the loot plugin, a test's small one) is declared in files beside the
// scenarios instead of in code.
//
// A world file is one JSON object; every key is optional and unknown keys are an error:
//
//   {
//     "include": ["base.json"],                      other world files, applied first
//     "resources": {"/kiv-x/v1/y": <value>, ...},    peer resources, answered to GET; a value
//                                                    {"$webTokens": {type: claims}} is served
//                                                    as tokens (host/unsigned_web_token.h)
//     "resourceFiles": {"/kiv-game-data/v1/z.json": "z.json", ...}
//                                                    resources whose value is a JSON file
//     "replies": [                                   fixed replies by method and URL
//       {"method": "GET", "url": "/kiv-x/v1/busy", "status": 503, "error": "Busy"},
//       {"method": "GET", "url": "/kiv-x/v1/big", "stream": {"length": 6,
//          "chunks": [{"text": "[1,2]", "more": true}, {"text": "", "fail": true}]}},
//       {"method": "POST", "url": "/kiv-x/v1/z", "status": 200, "body": <value>}
//     ],
//     "services": {                                  back-end services by "service.method"
//       "loot.getThing": {"payload": <value>, "timing": "Queued"},
//       "loot.broken":   {"error": "Service unavailable", "timing": "Delayed", "delayMs": 50}
//     },
//     "lootWorld": "loot_world.json",               the loot plugin's world (host/loot_world.h)
//     "sessionInvoke": {"status": 500, "error": "Invoke failed"},   default: empty success
//     "telemetry": {"status": 200}
//   }
//
// A reply for a POST to the back end's own endpoints is the back end's: one for the session
// invoke answers every invoke, one for a telemetry URL every telemetry event (as "sessionInvoke"
// and "telemetry" do); the service proxy takes none, its answers are the services'.
//
// Paths are relative to the directory of the file that names them. A service reply's
// "payload" is a value written as JSON text for the reply; "payloadText" gives the text itself
// (for payloads that are not JSON). Timings are the names of ReplyTiming; "delayMs" and
// "yields" go with Delayed and OnYield; "postError" (with "postStatus", default 500) makes the
// POST itself fail.

#include <memory>
#include <string>

#include "binding/failure/maybe_type.h"
#include "binding/value/binding_property.h"
#include "host/backend_services.h"
#include "host/front_end.h"
#include "host/peer_reply.h"

namespace Ostrel::Host {

class LootService;
class SimulatedHost;

// lootService, when given, is set to the loot service a "lootWorld" installed (scenarios change
// its data and turn on its faults); it stays as it was when the world names none.
[[nodiscard]] MaybeType<Failure, void> LoadWorldFile(
    SimulatedHost& host, const std::string& path,
    std::shared_ptr<LootService>* lootService = nullptr);
// A parsed world; relative paths are resolved against baseDirectory.
[[nodiscard]] MaybeType<Failure, void> ApplyWorld(SimulatedHost& host, const BindingProperty& world,
                                                  const std::string& baseDirectory);

// The pieces, shared with scenarios: a service reply {payload | payloadText, error, status,
// timing, delayMs, yields} and a peer reply {status, body | error | stream}.
[[nodiscard]] MaybeType<Failure, ServiceReply> ReadServiceReply(const BindingProperty& value);
[[nodiscard]] MaybeType<Failure, PeerReply> ReadPeerReply(const BindingProperty& value);

// A fixed reply by method and URL, as a world's "replies" and a scenario's "reply" step give it:
// a peer's, or the back end's for its own endpoints (above); a failure for the service proxy.
[[nodiscard]] MaybeType<Failure, void> AddFixedReply(SimulatedHost& host, Method method,
                                                     const std::string& url, PeerReply reply);

// A JSON file as a value; the failure names the file.
[[nodiscard]] MaybeType<Failure, BindingProperty> ReadJsonFile(const std::string& path);
// The directory part of a path ("." when it has none), and a path joined to a directory
// (an absolute path stays as it is).
[[nodiscard]] std::string DirectoryOf(const std::string& path);
[[nodiscard]] std::string JoinPath(const std::string& directory, const std::string& path);

}  // namespace Ostrel::Host
