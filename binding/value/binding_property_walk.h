#pragma once

#include "binding/value/binding_property.h"
#include "binding/value/internal/value_records.h"

namespace Ostrel {

// The one walk behind Accept and AcceptFinal. With Visitor the interface every call goes through
// the table; with a final visitor type the calls bind statically and the ones that do nothing
// vanish, while the walk and the order of its calls stay the same.
template <typename Visitor>
bool BindingProperty::Walk(Visitor& visitor) const {
    switch (type_) {
        case BindingPropertyType::Empty:
            return visitor.Null();
        case BindingPropertyType::Bool:
            return visitor.Bool(payload_.boolean);
        case BindingPropertyType::Signed:
            return visitor.Int64(payload_.sint);
        case BindingPropertyType::Unsigned:
            return visitor.Uint64(payload_.uint);
        case BindingPropertyType::Float:
            return visitor.Double(payload_.real);
        case BindingPropertyType::String:
            return visitor.String(*static_cast<const InternedString*>(payload_.record));
        case BindingPropertyType::Blob:
            return visitor.Blob(*static_cast<const Internal::BlobRecord*>(payload_.record));
        case BindingPropertyType::Enum:
            return visitor.Enum(*static_cast<const Internal::EnumRecord*>(payload_.record));
        case BindingPropertyType::Collection: {
            auto* elements = static_cast<const Internal::CollectionRecord*>(payload_.record);
            visitor.StartArray(elements->count);
            for (uint32_t i = 0; i < elements->count; ++i) {
                visitor.BeginElement(i);
                elements->data[i].Walk(visitor);
                visitor.EndElement(i);
            }
            return visitor.EndArray();
        }
        case BindingPropertyType::Structure: {
            const BindingMemberMap& members =
                static_cast<const Internal::StructureRecord*>(payload_.record)->members;
            visitor.StartObject(static_cast<uint32_t>(members.size()));
            for (const auto& member : members) {
                visitor.Key(*member.first);
                member.second.Walk(visitor);
                visitor.EndMember(*member.first);
            }
            return visitor.EndObject();
        }
    }
    return false;
}

}  // namespace Ostrel
