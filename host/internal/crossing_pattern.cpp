#include "host/internal/crossing_pattern.h"

#include "binding/codecs/json_reader.h"
#include "host/internal/value_text.h"
#include "host/value_match.h"

namespace Ostrel::Host::Internal {
namespace {

// A value's JSON text, parsed; empty for text that is no JSON.
BindingProperty Parsed(const std::string& text) {
    if (text.empty() || text == "empty") {
        return {};
    }
    BindingResult parsed = ParseJson(text);
    return parsed.IsOk() ? std::move(parsed.value) : BindingProperty();
}

// A published event's detail may end in the record's word and context.
BindingProperty PublishedPayload(const std::string& detail) {
    BindingProperty whole = Parsed(detail);
    if (!whole.IsEmpty()) {
        return whole;
    }
    const size_t suffix = detail.rfind(" (word ");
    return suffix == std::string::npos ? BindingProperty() : Parsed(detail.substr(0, suffix));
}

// "0 {json}", "0", "500 error: text": FrontEndResponse::Summary.
BindingProperty ResponseValue(const std::string& detail) {
    BindingProperty value;
    const size_t space = detail.find(' ');
    const std::string status = detail.substr(0, space);
    if (status.empty() || status.find_first_not_of("0123456789") != std::string::npos) {
        return value;
    }
    value["status"].SetUnsigned(std::stoull(status));
    if (space == std::string::npos) {
        return value;
    }
    const std::string rest = detail.substr(space + 1);
    constexpr std::string_view kError = "error: ";
    if (rest.rfind(kError, 0) == 0) {
        value["error"].SetString(rest.substr(kError.size()));
    } else {
        value["body"] = Parsed(rest);
    }
    return value;
}

// The length of the longest start of wanted that text holds.
size_t HeldPrefix(const std::string& text, const std::string& wanted) {
    size_t low = 0;
    size_t high = wanted.size();
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (text.find(std::string_view(wanted).substr(0, middle)) != std::string::npos) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

}  // namespace

BindingProperty CrossingValue(const Crossing& crossing) {
    switch (crossing.kind) {
        case CrossingKind::PublishEvent:
            return PublishedPayload(crossing.detail);
        case CrossingKind::DeliverEvent:
        case CrossingKind::FrontEndCall:
            return Parsed(crossing.detail);
        case CrossingKind::FrontEndResponse:
            return ResponseValue(crossing.detail);
        default:
            return {};
    }
}

std::optional<CrossingKind> CrossingKindFromName(const std::string& name) {
    for (int i = 0; i <= static_cast<int>(CrossingKind::Fault); ++i) {
        if (name == CrossingKindName(static_cast<CrossingKind>(i))) {
            return static_cast<CrossingKind>(i);
        }
    }
    return std::nullopt;
}

std::string UnknownCrossingKind(const std::string& name) {
    std::string kinds;
    for (int i = 0; i <= static_cast<int>(CrossingKind::Fault); ++i) {
        kinds += (kinds.empty() ? "" : ", ") +
                 std::string(CrossingKindName(static_cast<CrossingKind>(i)));
    }
    return "unknown crossing kind \"" + name + "\" (the kinds: " + kinds + ")";
}

bool CrossingPattern::ChecksContent() const {
    return text || contains || !members.empty() || includes;
}

bool CrossingPattern::Matches(const Crossing& crossing) const {
    if ((kind && crossing.kind != *kind) || (subject && crossing.subject != *subject)) {
        return false;
    }
    if (text || contains) {
        const std::string whole = crossing.Text();
        if ((text && whole != *text) || (contains && whole.find(*contains) == std::string::npos)) {
            return false;
        }
    }
    if (members.empty() && !includes) {
        return true;
    }
    const BindingProperty value = CrossingValue(crossing);
    for (const auto& [pointer, wanted] : members) {
        const BindingProperty* found = FindByPointer(value, pointer);
        if (found == nullptr || !ValuesEqual(*found, wanted)) {
            return false;
        }
    }
    return !includes || ValueContains(value, *includes);
}

std::string CrossingPattern::Describe() const {
    std::string out = "a " + std::string(kind ? CrossingKindName(*kind) : "crossing");
    if (subject) {
        out += " " + Quoted(*subject);
    }
    if (text) {
        out += " reading " + Quoted(*text);
    }
    if (contains) {
        out += " holding " + Quoted(*contains);
    }
    for (const auto& [pointer, wanted] : members) {
        out += " with " + pointer + " " + ValueText(wanted);
    }
    if (includes) {
        out += " including " + ValueText(*includes);
    }
    return out;
}

size_t CrossingPattern::Closeness(const Crossing& crossing) const {
    size_t score = 0;
    if (subject && crossing.subject == *subject) {
        score += 1000;
    }
    const std::string whole = crossing.Text();
    for (const std::optional<std::string>* wanted : {&text, &contains}) {
        if (*wanted) {
            score += HeldPrefix(whole, **wanted);
        }
    }
    if (!members.empty() || includes) {
        const BindingProperty value = CrossingValue(crossing);
        for (const auto& [pointer, wanted] : members) {
            const BindingProperty* found = FindByPointer(value, pointer);
            score += found == nullptr ? 0 : ValuesEqual(*found, wanted) ? 100 : 10;
        }
        if (includes && ValueContains(value, *includes)) {
            score += 100;
        }
    }
    return score;
}

CrossingPattern ReadCrossingPattern(ObjectReader& reader, bool needsKind) {
    CrossingPattern pattern;
    const std::string kindName = reader.String("kind");
    if (!kindName.empty()) {
        pattern.kind = CrossingKindFromName(kindName);
        if (!pattern.kind) {
            reader.Fail(UnknownCrossingKind(kindName));
        }
    } else if (needsKind) {
        reader.Fail("needs a \"kind\"");
    }
    for (auto [name, field] :
         {std::pair{"subject", &pattern.subject}, std::pair{"text", &pattern.text},
          std::pair{"contains", &pattern.contains}}) {
        if (reader.Has(name)) {
            *field = reader.String(name);
        }
    }
    if (reader.Has("members")) {
        const BindingProperty& members = reader.Get("members");
        if (!members.IsStructure() || members.Size() == 0) {
            reader.Fail("\"members\" must be an object of JSON pointers and their values");
        }
        for (auto it = members.MemberBegin(); members.IsStructure() && it != members.MemberEnd();
             ++it) {
            const std::string& pointer = it->first->text;
            if (!pointer.empty() && pointer[0] != '/') {
                reader.Fail("\"members\": \"" + pointer + "\" is no JSON pointer (\"/a/0/b\")");
            }
            BindingProperty value;
            value.CopyFrom(it->second);
            pattern.members.emplace_back(pointer, std::move(value));
        }
    }
    if (reader.Has("includes")) {
        BindingProperty value;
        value.CopyFrom(reader.Get("includes"));
        pattern.includes = std::move(value);
    }
    return pattern;
}

}  // namespace Ostrel::Host::Internal
