#include "binding/codecs/internal/json_value_builder.h"

#include "binding/codecs/internal/yaml_number.h"
#include "common/format.h"
#include "common/nesting_limit.h"

namespace Ostrel::Internal {

JsonValueBuilder::JsonValueBuilder() : current_(&root_), array_(nullptr) {}

bool JsonValueBuilder::RefuseElement() {
    failure_ = Format("Array exceeds the limit of %1 elements", BindingProperty::kMaxElementCount);
    return false;
}

bool JsonValueBuilder::RefuseMemory() {
    failure_ = "Not enough memory for the elements of an array";
    return false;
}

void StoreJsonNumber(BindingProperty& target, const char* text, uint32_t length) {
    const char* p = text;
    const char* end = text + length;
    const bool negative = *p == '-';
    p += negative ? 1 : 0;
    // Nineteen digits always fit in 64 bits; a twentieth may.
    const char* digits = p;
    uint64_t whole = 0;
    for (; p != end && *p >= '0' && *p <= '9' && p - digits < 19; ++p) {
        whole = whole * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (end - p == 1 && *p >= '0' && *p <= '9') {
        const auto digit = static_cast<uint64_t>(*p - '0');
        if (whole <= (UINT64_MAX - digit) / 10) {
            whole = whole * 10 + digit;
            ++p;
        }
    }
    if (p == end) {
        if (!negative) {
            target.SetUnsigned(whole);
            return;
        }
        constexpr uint64_t kLargestMagnitude = uint64_t{1} << 63;
        if (whole <= kLargestMagnitude) {
            target.SetSigned(static_cast<int64_t>(0 - whole));
            return;
        }
    }
    double value = 0.0;
    (void)ReadWholeDouble(text, length, value);
    target.SetDouble(value);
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
        array_ = nullptr;
    } else {
        current_->MakeCollection();
        array_ = current_;
    }
    open_.push_back(current_);
    return true;
}

bool JsonValueBuilder::Close() {
    open_.pop_back();
    array_ = !open_.empty() && open_.back()->IsCollection() ? open_.back() : nullptr;
    return true;
}

// The length spares measuring the text again; an escaped zero still ends the stored text.
bool JsonValueBuilder::String(const char* text, rapidjson::SizeType length, bool) {
    if (!Position()) {
        return false;
    }
    current_->SetString(text, length);
    return true;
}

bool JsonValueBuilder::Key(const char* text, rapidjson::SizeType, bool) {
    current_ = &(*open_.back())[text];
    return true;
}

}  // namespace Ostrel::Internal
