#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binding/value/binding_property.h"
#include "host/internal/object_reader.h"
#include "host/transcript.h"

namespace Ostrel::Host::Internal {

// What a scenario's check looks for in one crossing. Every part given must hold:
//   kind       the crossing's kind
//   subject    its subject reads exactly this (an event's name, a call's "GET /url", a label)
//   text       its whole text reads exactly this
//   contains   its text holds this
//   members    JSON pointer -> value: each names a value in CrossingValue equal to it
//   includes   a value contained in CrossingValue (host/value_match.h)
struct CrossingPattern {
    std::optional<CrossingKind> kind;
    std::optional<std::string> subject;
    std::optional<std::string> text;
    std::optional<std::string> contains;
    std::vector<std::pair<std::string, BindingProperty>> members;
    std::optional<BindingProperty> includes;

    [[nodiscard]] bool Matches(const Crossing& crossing) const;
    // Whether it checks more than the kind and subject.
    [[nodiscard]] bool ChecksContent() const;
    // "a PublishEvent OnX holding \"...\" with /data/count 2", for messages.
    [[nodiscard]] std::string Describe() const;
    // How near a crossing comes to matching, for the closest crossings a failure shows: the
    // subject, the longest start of the wanted text it holds, the members it has right.
    [[nodiscard]] size_t Closeness(const Crossing& crossing) const;
};

// The value a crossing carries: an event's payload; {"status", "body"} or {"status", "error"}
// of a front-end response; the JSON body of a front-end call. Empty when it carries none.
[[nodiscard]] BindingProperty CrossingValue(const Crossing& crossing);

// The crossing kind of a name ("PublishEvent"), nullopt for no kind.
[[nodiscard]] std::optional<CrossingKind> CrossingKindFromName(const std::string& name);
// The error for a name that is no kind: it names the kinds there are.
[[nodiscard]] std::string UnknownCrossingKind(const std::string& name);

// Reads the pattern's members (kind, subject, text, contains, members, includes) from a step
// or a sequence element; errors are the reader's. A kind is needed when needsKind is set.
[[nodiscard]] CrossingPattern ReadCrossingPattern(ObjectReader& reader, bool needsKind);

}  // namespace Ostrel::Host::Internal
