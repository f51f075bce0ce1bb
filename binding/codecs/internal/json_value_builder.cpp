#include "binding/codecs/internal/json_value_builder.h"

#include "common/format.h"
#include "common/nesting_limit.h"

namespace Ostrel::Internal {

JsonValueBuilder::JsonValueBuilder() : current_(&root_), array_(nullptr) {}

bool JsonValueBuilder::RefuseElement() {
    failure_ = Format("Array exceeds the limit of %1 elements", BindingProperty::kMaxElementCount);
    return false;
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
