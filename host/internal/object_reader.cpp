/*
 * Turns the members of a JSON object into typed values and keeps one error text for the whole
 * read. The typed getters go through Get, which notes the name in known_, and Error later compares
 * the object's members with that set. Error therefore belongs after the last getter: a member not
 * yet asked for counts as unknown. The value is held by reference and has to outlive the reader.
 */
#include "host/internal/object_reader.h"

namespace Ostrel::Host::Internal {

ObjectReader::ObjectReader(const BindingProperty& value, std::string where)
    : value_(value), where_(std::move(where)) {
    // The failure is recorded, not thrown, and it also keeps Error from walking the members of a
    // value that is no object.
    if (!value.IsStructure()) {
        Fail("is not a JSON object");
    }
}

// Does not mark the name as known, so a member tested only here is still reported by Error.
bool ObjectReader::Has(const char* name) const { return value_.HasMember(name); }

const BindingProperty& ObjectReader::Get(const char* name) {
    known_.insert(name);
    return value_.FindMember(name);
}

std::string ObjectReader::String(const char* name, const std::string& fallback) {
    const BindingProperty& member = Get(name);
    if (member.IsEmpty()) {
        return fallback;
    }
    if (!member.IsString()) {
        Fail(std::string("\"") + name + "\" must be a text");
        return fallback;
    }
    return member.GetString();
}

uint64_t ObjectReader::Unsigned(const char* name, uint64_t fallback) {
    const BindingProperty& member = Get(name);
    if (member.IsEmpty()) {
        return fallback;
    }
    if (member.GetType() != BindingPropertyType::Unsigned) {
        Fail(std::string("\"") + name + "\" must be a whole number of 0 or more");
        return fallback;
    }
    return member.GetUnsigned();
}

uint32_t ObjectReader::Unsigned32(const char* name, uint32_t fallback) {
    // The fallback already fits in 32 bits, so just a number read from the object can be refused:
    // 4294967295 passes, 4294967296 does not.
    uint64_t number = Unsigned(name, fallback);
    if (number > UINT32_MAX) {
        Fail(std::string("\"") + name + "\" must be at most " + std::to_string(UINT32_MAX));
        return fallback;
    }
    return static_cast<uint32_t>(number);
}

bool ObjectReader::Bool(const char* name, bool fallback) {
    const BindingProperty& member = Get(name);
    if (member.IsEmpty()) {
        return fallback;
    }
    if (member.GetType() != BindingPropertyType::Bool) {
        Fail(std::string("\"") + name + "\" must be true or false");
        return fallback;
    }
    return member.GetBool() != 0;
}

void ObjectReader::Fail(const std::string& message) {
    if (error_.empty()) {
        error_ = where_ + ": " + message;
    }
}

std::string ObjectReader::Error() {
    // The test of error_ ends the walk at the first unknown member and skips it when a getter has
    // already failed.
    for (auto it = value_.MemberBegin(); it != value_.MemberEnd() && error_.empty(); ++it) {
        const std::string& name = it->first->text;
        if (known_.count(name) == 0) {
            Fail("unknown member \"" + name + "\"");
        }
    }
    return error_;
}

}  // namespace Ostrel::Host::Internal
