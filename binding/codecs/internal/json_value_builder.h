#pragma once

#include <rapidjson/rapidjson.h>

#include <cstdint>
#include <string>
#include <vector>

#include "binding/binding_property.h"

namespace Ostrel::internal {

// RapidJSON SAX handler that builds a value tree during the reader's single pass. A handler
// call that returns false stops the reader; failure() then says why.
class JsonValueBuilder {
public:
    JsonValueBuilder();

    bool Null();
    bool Bool(bool value);
    bool Int(int value);
    bool Uint(unsigned value);
    bool Int64(int64_t value);
    bool Uint64(uint64_t value);
    bool Double(double value);
    bool RawNumber(const char* text, rapidjson::SizeType length, bool copy);
    bool String(const char* text, rapidjson::SizeType length, bool copy);
    bool StartObject();
    bool Key(const char* text, rapidjson::SizeType length, bool copy);
    bool EndObject(rapidjson::SizeType memberCount);
    bool StartArray();
    bool EndArray(rapidjson::SizeType elementCount);

    BindingProperty& root() { return root_; }
    // Why the builder stopped the reader; empty while it has not.
    const std::string& failure() const { return failure_; }

private:
    // Points current_ at the slot of the next value: a new element when the innermost open
    // container is a collection, else where the last key (or the start) put it.
    bool Position();
    bool Open(bool structure);

    BindingProperty root_;
    BindingProperty* current_;
    // Only the innermost container grows, so pointers to the outer ones stay valid.
    std::vector<BindingProperty*> open_;
    std::string failure_;
};

}  // namespace Ostrel::internal
