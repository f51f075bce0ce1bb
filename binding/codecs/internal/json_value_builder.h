#pragma once

#include <rapidjson/rapidjson.h>

#include <cstdint>
#include <string>
#include <vector>

#include "binding/codecs/internal/json_text_cache.h"
#include "binding/codecs/zero_byte_guard.h"
#include "binding/value/binding_property.h"

namespace Ostrel::Internal {

// Stores a JSON number token (-?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, as the reader
// checked it): a whole number that fits stays an integer, unsigned or (when negative) signed;
// every other number becomes the nearest double.
void StoreJsonNumber(BindingProperty& target, const char* text, uint32_t length);

// RapidJSON SAX handler that builds a value tree during the reader's single pass. A handler
// call that returns false stops the reader; failure() then says why. The value handlers are
// inline so the reader's loop does not pay a call per token. Numbers arrive as their text
// (kParseNumbersAsStringsFlag): the reader's own conversion is not always the nearest double.
// With a guard, a string or key holding a zero byte stops the reader (zero_byte_guard.h).
class JsonValueBuilder {
public:
    // Keys and strings met again are taken from a text cache over these entries (see
    // JsonTextCache); every text the reader hands over must be followed by seven readable bytes.
    JsonValueBuilder(ZeroByteGuard* guard, JsonTextCache::Entry* textEntries,
                     uint32_t textEntryCount);
    ~JsonValueBuilder();
    JsonValueBuilder(const JsonValueBuilder&) = delete;
    JsonValueBuilder& operator=(const JsonValueBuilder&) = delete;

    bool Null() { return Position(); }
    bool Bool(bool value) {
        if (!Position()) {
            return false;
        }
        current_->SetBool(value ? 1 : 0);
        return true;
    }
    bool Int(int value) { return Int64(value); }
    bool Uint(unsigned value) { return Uint64(value); }
    bool Int64(int64_t value) {
        if (!Position()) {
            return false;
        }
        current_->SetSigned(value);
        return true;
    }
    bool Uint64(uint64_t value) {
        if (!Position()) {
            return false;
        }
        current_->SetUnsigned(value);
        return true;
    }
    bool Double(double value) {
        if (!Position()) {
            return false;
        }
        current_->SetDouble(value);
        return true;
    }
    // A number token as the reader checked it, not zero-terminated.
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        if (!Position()) {
            return false;
        }
        StoreJsonNumber(*current_, text, length);
        return true;
    }
    bool String(const char* text, rapidjson::SizeType length, bool copy);
    bool StartObject() { return Open(true); }
    bool Key(const char* text, rapidjson::SizeType length, bool copy);
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool StartArray() { return Open(false); }
    bool EndArray(rapidjson::SizeType) { return Close(); }

    // The tree built, once the builder has let go of what it held in it.
    BindingProperty& Finish();
    // Why the builder stopped the reader; empty while it has not.
    const std::string& failure() const { return failure_; }

private:
    // Points current_ at the slot of the next value: a new element when the innermost open
    // container is a collection, else where the last key (or the start) put it.
    bool Position() {
        if (array_ == nullptr) {
            return true;
        }
        if (array_->Size() >= BindingProperty::kMaxElementCount) {
            return RefuseElement();
        }
        current_ = array_->TryAppendElement();
        return current_ != nullptr || RefuseMemory();
    }
    bool RefuseElement();
    bool RefuseMemory();
    // False, with the guard tripped, when a guard is set and the text holds a zero byte.
    bool RefusesText(const char* text, rapidjson::SizeType length);
    bool Open(bool structure);
    bool Close();

    BindingProperty root_;
    JsonTextCache texts_;
    BindingProperty* current_;
    // The innermost open container when it is a collection, else null.
    BindingProperty* array_;
    // Only the innermost container grows, so pointers to the outer ones stay valid.
    std::vector<BindingProperty*> open_;
    std::string failure_;
    ZeroByteGuard* guard_;
};

}  // namespace Ostrel::Internal
