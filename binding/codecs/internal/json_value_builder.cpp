#include "binding/codecs/internal/json_value_builder.h"

#include "binding/codecs/nesting_limit.h"
#include "common/format.h"

namespace Ostrel::internal {

JsonValueBuilder::JsonValueBuilder() : current_(&root_) {}

bool JsonValueBuilder::Position() {
    if (!open_.empty() && open_.back()->IsCollection()) {
        BindingProperty& collection = *open_.back();
        if (collection.Size() >= BindingProperty::kMaxElementCount) {
            failure_ =
                Format("Array exceeds the limit of %1 elements", BindingProperty::kMaxElementCount);
            return false;
        }
        current_ = &collection.AppendElement();
    }
    return true;
}

bool JsonValueBuilder::Open(bool structure) {
    // Checked before the reader descends, so its recursion stays as shallow as the limit.
    if (open_.size() >= kMaxNestingDepth) {
        failure_ = kNestingLimitMessage;
        return false;
    }
    if (!Position()) {
        return false;
    }
    // A container kept when it already is one merges a repeated key's values.
    if (structure) {
        current_->MakeStructure();
    } else {
        current_->MakeCollection();
    }
    open_.push_back(current_);
    return true;
}

bool JsonValueBuilder::Null() { return Position(); }

bool JsonValueBuilder::Bool(bool value) {
    if (!Position()) {
        return false;
    }
    current_->SetBool(value ? 1 : 0);
    return true;
}

bool JsonValueBuilder::Int(int value) { return Int64(value); }

bool JsonValueBuilder::Uint(unsigned value) { return Uint64(value); }

bool JsonValueBuilder::Int64(int64_t value) {
    if (!Position()) {
        return false;
    }
    current_->SetSigned(value);
    return true;
}

bool JsonValueBuilder::Uint64(uint64_t value) {
    if (!Position()) {
        return false;
    }
    current_->SetUnsigned(value);
    return true;
}

bool JsonValueBuilder::Double(double value) {
    if (!Position()) {
        return false;
    }
    current_->SetDouble(value);
    return true;
}

// Only called with kParseNumbersAsStringsFlag, which the reader does not use.
bool JsonValueBuilder::RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
    return String(text, length, copy);
}

// The reader hands each string zero-terminated; an escaped zero ends the stored text.
bool JsonValueBuilder::String(const char* text, rapidjson::SizeType, bool) {
    if (!Position()) {
        return false;
    }
    current_->SetString(text);
    return true;
}

bool JsonValueBuilder::StartObject() { return Open(true); }

bool JsonValueBuilder::Key(const char* text, rapidjson::SizeType, bool) {
    current_ = &(*open_.back())[text];
    return true;
}

bool JsonValueBuilder::EndObject(rapidjson::SizeType) {
    open_.pop_back();
    return true;
}

bool JsonValueBuilder::StartArray() { return Open(false); }

bool JsonValueBuilder::EndArray(rapidjson::SizeType) {
    open_.pop_back();
    return true;
}

}  // namespace Ostrel::internal
