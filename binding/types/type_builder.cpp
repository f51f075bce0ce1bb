#include "binding/types/type_builder.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "common/assertion.h"
#include "common/hash.h"

namespace Ostrel {

// Taking type_ leaves the source null, so adders still called on it do nothing.
TypeBuilder::TypeBuilder(TypeBuilder&& other) noexcept
    : registry_(other.registry_),
      type_(std::exchange(other.type_, nullptr)),
      lastOffset_(other.lastOffset_),
      existed_(other.existed_) {}

TypeBuilder& TypeBuilder::operator=(TypeBuilder&& other) noexcept {
    if (this != &other) {
        registry_ = other.registry_;
        type_ = std::exchange(other.type_, nullptr);
        lastOffset_ = other.lastOffset_;
        existed_ = other.existed_;
    }
    return *this;
}

TypeBuilder& TypeBuilder::AddField(const char* name, const char* description, uint32_t offset,
                                   const StaticTypeRecord* staticType,
                                   const BindingTypeReference& type,
                                   const BindingTypeReference* exportType, uint32_t flags,
                                   std::unique_ptr<BindingConverter> converter, uint8_t optional) {
    if (!IsOpen()) {
        return *this;
    }
    lastOffset_ = offset;
    BindingField& field = type_->fields.emplace_back();
    field.name = name != nullptr ? name : "";
    field.nameHash = HashName(field.name.c_str());
    field.description = description != nullptr ? description : "";
    field.staticType = staticType;
    field.offset = offset;
    field.type = type;
    if (exportType != nullptr && exportType->kind != BindingTypeKind::None) {
        field.exportType = *exportType;
    }
    field.flags = flags;
    field.converter = std::move(converter);
    field.owner = type_;
    field.optional = optional;
    // After every field of the same name or one before it, so equal names keep their order.
    const auto index = static_cast<uint32_t>(type_->fields.size() - 1);
    std::vector<uint32_t>& byName = type_->fieldsByName;
    auto place = std::upper_bound(byName.begin(), byName.end(), index,
                                  [this](uint32_t added, uint32_t other) {
                                      return std::strcmp(type_->fields[added].name.c_str(),
                                                         type_->fields[other].name.c_str()) < 0;
                                  });
    byName.insert(place, index);
    type_->DropConverterCache();
    return *this;
}

// Reads type_ without a null test, so the caller checks IsOpen first.
bool TypeBuilder::AcceptsMember(const char* name, const StaticTypeRecord* owner, uint32_t offset,
                                size_t size) const {
    // A type registered without a native type (the void record) has no owner to compare with.
    uint32_t registered = type_->typeId;
    bool sameOwner =
        registered == 0 || registered == StaticType<void>::Get()->id || registered == owner->id;
    // The size is tested first because the unsigned subtraction would wrap for a member larger
    // than the structure. With a native size of 16, a 4-byte member is accepted at offset 12 and
    // refused at 13.
    if (sameOwner && size <= type_->nativeSize && offset <= type_->nativeSize - size) {
        return true;
    }
    std::string description = "member \"" + std::string(name != nullptr ? name : "") +
                              "\" is not a member of " + type_->name;
    ReportAssertion("TypeBuilder::Field", description.c_str(), __FILE__, __LINE__, __func__);
    return false;
}

TypeBuilder& TypeBuilder::AddEnumValue(const char* name, uint32_t value, const char* description) {
    if (IsOpen()) {
        if (name == nullptr) {
            name = "";
        }
        // Two names may hold the same value, since the map is keyed by name alone.
        BindingEnumValueDescriptor& record = type_->values[name];
        record.value = value;
        record.name = name;
        record.description = description != nullptr ? description : "";
        record.owner = type_;
    }
    return *this;
}

TypeBuilder& TypeBuilder::AddTag(const char* tag) {
    if (IsOpen() && tag != nullptr && *tag != '\0') {
        type_->tags.emplace_back(tag);
    }
    return *this;
}

TypeBuilder& TypeBuilder::AddTags(const std::vector<std::string>& tags) {
    if (IsOpen()) {
        // Copies the list as it stands, without AddTag's test for empty tags.
        type_->tags.insert(type_->tags.end(), tags.begin(), tags.end());
    }
    return *this;
}

TypeBuilder& TypeBuilder::Description(const char* description) {
    if (IsOpen()) {
        type_->description = description != nullptr ? description : "";
    }
    return *this;
}

TypeBuilder& TypeBuilder::NameSpace(const char* nameSpace) {
    if (IsOpen()) {
        type_->nameSpace = nameSpace != nullptr ? nameSpace : "";
    }
    return *this;
}

}  // namespace Ostrel
