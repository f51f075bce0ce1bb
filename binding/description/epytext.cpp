/*
 * Builds epytext by appending to a string the caller owns and never clears it, so text already
 * there stays in front. An entry starts with its description, followed by "@" lines for its
 * parameters, members or enumerators, then its tags and any closing details. Type names in those
 * lines come from EpytextName, which calls itself once for the element of a list or map.
 */
#include "binding/description/epytext.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/format.h"

namespace Ostrel {
namespace {

constexpr const char kLineEnd[] = "\r\n";
constexpr const char kParagraphEnd[] = "\r\n\r\n";

// Empty text writes nothing at all, so a function without a description starts directly with its
// help or its first "@" line.
void AppendParagraph(std::string& out, const std::string& text) {
    if (!text.empty()) {
        out += EscapeEpytext(text);
        out += kParagraphEnd;
    }
}

void AppendTags(std::string& out, const std::vector<std::string>& tags) {
    if (!tags.empty()) {
        out += "@tags: ";
        out += JoinQuoted(tags, ",", "");
        out += kLineEnd;
    }
}

}  // namespace

// Reads the input once and writes to a second string, so the braces it inserts are not escaped
// again: "-{a}" becomes "E{-}E{lb}aE{rb}".
std::string EscapeEpytext(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only the very first character counts, so "-a-b" becomes "E{-}a-b".
        if (c == '-' && i == 0) {
            escaped += "E{-}";
        } else if (c == '{') {
            escaped += "E{lb}";
        } else if (c == '}') {
            escaped += "E{rb}";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string EpytextName(const BindingTypeReference& reference) {
    switch (reference.kind) {
        case BindingTypeKind::Blob:
            return "bytearray";
        case BindingTypeKind::Vector:
        case BindingTypeKind::Map: {
            // The descriptor belongs to the element, so it is handed down: a vector of a structure
            // named Item gives "list[L{Item}]". The element's own element kind is None, which ends
            // the recursion after one level of nesting.
            const std::string element =
                EpytextName({reference.elementKind, BindingTypeKind::None, reference.descriptor});
            return Format(reference.kind == BindingTypeKind::Vector ? "list[%1]" : "dict[%1]",
                          element);
        }
        case BindingTypeKind::Enum:
        case BindingTypeKind::Struct:
            if (reference.descriptor != nullptr) {
                return Format("L{%1}", reference.descriptor->name);
            }
            return BindingTypeName(reference.kind);
        default:
            return BindingTypeName(reference.kind);
    }
}

std::string JoinQuoted(const std::vector<std::string>& items, const char* separator,
                       const char* quote) {
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i != 0) {
            joined += separator;
        }
        joined += quote;
        joined += items[i];
        joined += quote;
    }
    return joined;
}

// Without a description the whole "@param" line is left out, and the "(optional)" mark with it;
// the "@type" line is written either way.
void AppendParameterEpytext(std::string& out, const BindingParameter& parameter) {
    if (!parameter.description.empty()) {
        out += "@param " + parameter.name + ": ";
        if (parameter.optional != 0) {
            out += "(optional) ";
        }
        out += EscapeEpytext(parameter.description);
        out += kLineEnd;
    }
    out += "@type " + parameter.name + ": " + EpytextName(parameter.type) + kLineEnd;
}

void AppendFunctionEpytext(std::string& out, const BindingFunctionDescriptor& function) {
    AppendParagraph(out, function.description);
    AppendParagraph(out, function.help);
    for (const BindingParameter& parameter : function.parameters) {
        AppendParameterEpytext(out, parameter);
    }
    if (function.result.kind != BindingTypeKind::None) {
        out += "@rtype: " + EpytextName(function.result) + kLineEnd;
    }
    AppendTags(out, function.tags);
    if (function.threadSafe != 0) {
        out += "@threadsafe: true\r\n";
    }
    // Tested apart from the result kind, so an async function without a result has no "@rtype"
    // line but still gets an "@async" line, with an empty name.
    if (function.async != 0) {
        out += "@async: " + EpytextName(function.result) + kLineEnd;
    }
}

void AppendStructEpytext(std::string& out, const BindingTypeDescriptor& type) {
    AppendParagraph(out, type.description);
    for (const BindingField& field : type.fields) {
        // Unlike a parameter, a member gets both lines even when its description is empty.
        out += "@ivar " + field.name + ": " + field.description + kLineEnd;
        out += "@type " + field.name + ": " + EpytextName(field.type) + kLineEnd;
    }
    AppendTags(out, type.tags);
}

void AppendEnumEpytext(std::string& out, const BindingTypeDescriptor& type) {
    AppendParagraph(out, type.description);
    // Pointers into type.values are sorted instead of copies; they stay valid because the type is
    // not changed here.
    std::vector<const BindingEnumValueDescriptor*> values;
    values.reserve(type.values.size());
    for (const auto& [name, value] : type.values) {
        values.push_back(&value);
    }
    // Compares as signed 32-bit numbers, the same form that is printed, so a value with all 32
    // bits set shows as -1 and comes before 0.
    std::stable_sort(values.begin(), values.end(), [](const auto* a, const auto* b) {
        return static_cast<int32_t>(a->value) < static_cast<int32_t>(b->value);
    });
    for (const BindingEnumValueDescriptor* value : values) {
        // Gives, for example, "@cvar Full: (1) Native help format"; without a description the line
        // ends at the bracket.
        out += "@cvar " + value->name + ": (" + std::to_string(static_cast<int32_t>(value->value)) +
               ")";
        if (!value->description.empty()) {
            out += " " + value->description;
        }
        out += kLineEnd;
    }
    AppendTags(out, type.tags);
    out += "@size: " + std::to_string(type.nativeSize) + kLineEnd;
}

// The paragraph end is written even for an empty description, so an event's text is never empty,
// unlike what AppendParagraph would give.
void AppendEventEpytext(std::string& out, const BindingEventDescriptor& event) {
    out += EscapeEpytext(event.description);
    out += kParagraphEnd;
    AppendTags(out, event.tags);
}

}  // namespace Ostrel
