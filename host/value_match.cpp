#include "host/value_match.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace Ostrel::Host {
namespace {

bool IsNumber(const BindingProperty& value) {
    const BindingPropertyType type = value.GetType();
    return type == BindingPropertyType::Signed || type == BindingPropertyType::Unsigned ||
           type == BindingPropertyType::Float;
}

// Whole numbers of either kind compare exactly; a float compares by its value.
bool NumbersEqual(const BindingProperty& a, const BindingProperty& b) {
    const BindingPropertyType ta = a.GetType();
    const BindingPropertyType tb = b.GetType();
    if (ta == BindingPropertyType::Float || tb == BindingPropertyType::Float) {
        auto real = [](const BindingProperty& v) {
            switch (v.GetType()) {
                case BindingPropertyType::Signed:
                    return static_cast<double>(v.GetSigned());
                case BindingPropertyType::Unsigned:
                    return static_cast<double>(v.GetUnsigned());
                default:
                    return v.GetDouble();
            }
        };
        return real(a) == real(b);
    }
    if (ta == tb) {
        return ta == BindingPropertyType::Signed ? a.GetSigned() == b.GetSigned()
                                                 : a.GetUnsigned() == b.GetUnsigned();
    }
    const BindingProperty& s = ta == BindingPropertyType::Signed ? a : b;
    const BindingProperty& u = ta == BindingPropertyType::Signed ? b : a;
    return s.GetSigned() >= 0 && static_cast<uint64_t>(s.GetSigned()) == u.GetUnsigned();
}

// One reference token of a pointer, unescaped; nullopt for a bad escape.
std::optional<std::string> Unescape(const std::string& token) {
    std::string out;
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] != '~') {
            out += token[i];
            continue;
        }
        if (i + 1 == token.size() || (token[i + 1] != '0' && token[i + 1] != '1')) {
            return std::nullopt;
        }
        out += token[++i] == '0' ? '~' : '/';
    }
    return out;
}

const BindingProperty* Fail(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
    return nullptr;
}

}  // namespace

const BindingProperty* FindByPointer(const BindingProperty& value, const std::string& pointer,
                                     std::string* error) {
    if (pointer.empty()) {
        return &value;
    }
    if (pointer[0] != '/') {
        return Fail(error, "a JSON pointer starts with \"/\": \"" + pointer + "\"");
    }
    const BindingProperty* at = &value;
    std::string path;
    size_t start = 1;
    for (;;) {
        const size_t end = std::min(pointer.find('/', start), pointer.size());
        std::optional<std::string> token = Unescape(pointer.substr(start, end - start));
        if (!token) {
            return Fail(error, "a bad \"~\" escape in \"" + pointer + "\"");
        }
        path += "/" + pointer.substr(start, end - start);
        if (at->IsStructure()) {
            if (!at->HasMember(*token)) {
                return Fail(error, "no member " + path);
            }
            at = &at->FindMember(*token);
        } else if (at->IsCollection()) {
            uint64_t index = 0;
            const char* first = token->data();
            const char* last = first + token->size();
            auto [stop, failed] = std::from_chars(first, last, index);
            // Indexes are plain decimals: no sign, no leading zero.
            if (token->empty() || failed != std::errc() || stop != last ||
                (token->size() > 1 && (*token)[0] == '0')) {
                return Fail(error, path + " is no index of a list");
            }
            if (index >= at->Size()) {
                return Fail(error, "no element " + path + " (the list has " +
                                       std::to_string(at->Size()) + ")");
            }
            at = &at->GetElement(index);
        } else {
            return Fail(error, "no member " + path + ": what holds it is no object or list");
        }
        if (end == pointer.size()) {
            return at;
        }
        start = end + 1;
    }
}

bool ValuesEqual(const BindingProperty& a, const BindingProperty& b) {
    if (IsNumber(a) && IsNumber(b)) {
        return NumbersEqual(a, b);
    }
    if (a.GetType() != b.GetType()) {
        return false;
    }
    if (a.IsCollection()) {
        if (a.Size() != b.Size()) {
            return false;
        }
        for (uint64_t i = 0; i < a.Size(); ++i) {
            if (!ValuesEqual(a.GetElement(i), b.GetElement(i))) {
                return false;
            }
        }
        return true;
    }
    if (a.IsStructure()) {
        if (a.Size() != b.Size()) {
            return false;
        }
        for (auto it = a.MemberBegin(); it != a.MemberEnd(); ++it) {
            if (!b.HasMember(it->first->text) ||
                !ValuesEqual(it->second, b.FindMember(it->first->text))) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

bool ValueContains(const BindingProperty& actual, const BindingProperty& expected) {
    if (expected.IsStructure()) {
        if (!actual.IsStructure()) {
            return false;
        }
        for (auto it = expected.MemberBegin(); it != expected.MemberEnd(); ++it) {
            if (!actual.HasMember(it->first->text) ||
                !ValueContains(actual.FindMember(it->first->text), it->second)) {
                return false;
            }
        }
        return true;
    }
    if (expected.IsCollection()) {
        if (!actual.IsCollection()) {
            return false;
        }
        // Earliest match first: a later element can then only do better for the rest.
        uint64_t next = 0;
        for (uint64_t i = 0; i < expected.Size(); ++i) {
            while (next < actual.Size() &&
                   !ValueContains(actual.GetElement(next), expected.GetElement(i))) {
                ++next;
            }
            if (next == actual.Size()) {
                return false;
            }
            ++next;
        }
        return true;
    }
    return ValuesEqual(actual, expected);
}

}  // namespace Ostrel::Host
