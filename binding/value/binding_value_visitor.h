#pragma once

#include <cstdint>
#include <vector>

namespace Ostrel {

struct InternedString;
struct BindingEnumValue;

// The walk of a value tree (BindingProperty::Accept), in the order the writers need: scalars
// one call each, collections bracketed by StartArray/EndArray with each element between
// BeginElement and EndElement, structures by StartObject/EndObject with each member between Key
// and EndMember, members in key order. The results do not stop the walk.
class BindingValueVisitor {
public:
    virtual bool Null() = 0;
    virtual bool Bool(uint8_t value) = 0;
    virtual bool Int64(int64_t value) = 0;
    virtual bool Uint64(uint64_t value) = 0;
    virtual bool Double(double value) = 0;
    virtual bool String(const InternedString& value) = 0;
    virtual bool Blob(const std::vector<uint8_t>& bytes) = 0;
    virtual bool Enum(const BindingEnumValue& value) = 0;
    virtual bool StartArray(uint32_t elementCount) = 0;
    virtual bool BeginElement(uint32_t index) = 0;
    virtual bool EndElement(uint32_t index) = 0;
    virtual bool EndArray() = 0;
    virtual bool StartObject(uint32_t memberCount) = 0;
    virtual bool Key(const InternedString& key) = 0;
    virtual bool EndMember(const InternedString& key) = 0;
    virtual bool EndObject() = 0;
    virtual ~BindingValueVisitor() = default;
};

}  // namespace Ostrel
