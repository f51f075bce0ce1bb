/*
 * Implements a value that is a type tag and a payload: scalars sit in the payload, other kinds are
 * a pointer to a record from the tree's allocator. Setters that need a record make the new one
 * first, then drop the old one, then store pointer and tag through SetRecord. Destroy undoes one
 * value and whatever is below it. DestroyTree ends a whole tree and its allocator, and skips the
 * pooled records when their pages go back whole. The typed getters convert nothing and return the
 * caller's fallback for another type.
 */
#include "binding/value/binding_property.h"

#include <memory>
#include <new>

#include "binding/value/internal/value_records.h"

namespace Ostrel {

using Internal::BlobRecord;
using Internal::CollectionRecord;
using Internal::DeleteRecord;
using Internal::EnumRecord;
using Internal::NewRecord;
using Internal::StructureRecord;

// Indexed by the numeric type, so the names must keep the order of BindingPropertyType. Type 2
// gives "signed", while 10 and above give an empty text, never null.
const char* BindingPropertyTypeName(uint8_t type) {
    static constexpr const char* kNames[] = {"empty",  "bool", "signed", "unsigned",   "float",
                                             "string", "blob", "enum",   "collection", "structure"};
    return type < sizeof(kNames) / sizeof(kNames[0]) ? kNames[type] : "";
}

// Delegating first makes this a complete empty value, so CopyFrom finds a valid target, and the
// destructor runs if it throws.
BindingProperty::BindingProperty(const BindingProperty& other) : BindingProperty() {
    CopyFrom(other);
}

BindingProperty::BindingProperty(BindingProperty&& other) noexcept : BindingProperty() {
    MoveFrom(other);
}

BindingProperty& BindingProperty::operator=(const BindingProperty& other) {
    if (&other != this) {
        CopyFrom(other);
    }
    return *this;
}

BindingProperty& BindingProperty::operator=(BindingProperty&& other) noexcept {
    if (&other != this) {
        MoveFrom(other);
    }
    return *this;
}

// Built in static storage and never destroyed, so the reference stays usable even in static
// destructors.
const BindingProperty& BindingProperty::EmptyValue() {
    alignas(BindingProperty) static unsigned char storage[sizeof(BindingProperty)];
    static const BindingProperty* empty = new (storage) BindingProperty();
    return *empty;
}

const std::string& BindingProperty::EmptyString() { return BindingAllocator::EmptyString()->text; }

BindingAllocator* BindingProperty::CreateAllocator() {
    allocator_ = BindingAllocator::Create();
    return allocator_;
}

// Needs a value that has an allocator. Teardown is announced first so that releasing texts and
// pooled blocks costs nothing from here on.
void BindingProperty::DestroyTree() {
    allocator_->StartTeardown();
    // With pages, only storage held outside them has to be freed, and the records vanish with
    // their pages.
    if (allocator_->KeepsBlocksInPages()) {
        ReleaseHeapParts();
        payload_.bits = 0;
        type_ = BindingPropertyType::Empty;
    } else {
        // Heap blocks belong to no page, so each record is freed on its own. The texts still wait
        // for the allocator's string set.
        DropRecord();
    }
    // Comes last, because dropping the records above still uses the allocator.
    BindingAllocator::Destroy(allocator_);
}

namespace {

// The kinds that may hold heap storage, themselves or below them.
bool MayHoldHeapParts(BindingPropertyType type) {
    // A string is not among them: its record belongs to the string set, which the allocator clears
    // itself.
    return type == BindingPropertyType::Blob || type == BindingPropertyType::Collection ||
           type == BindingPropertyType::Structure;
}

}  // namespace

// Member maps are walked but not destroyed: their nodes, like every record, are in the pages,
// and the texts go with the string set. The values are left as they are.
void BindingProperty::ReleaseHeapParts() {
    switch (type_) {
        case BindingPropertyType::Blob:
            // Frees what the blob holds outside its record; the record's own block stays in its
            // page.
            std::destroy_at(static_cast<BlobRecord*>(payload_.record));
            break;
        case BindingPropertyType::Collection: {
            auto* elements = static_cast<CollectionRecord*>(payload_.record);
            for (uint32_t i = 0; i < elements->count; ++i) {
                if (MayHoldHeapParts(elements->data[i].type_)) {
                    elements->data[i].ReleaseHeapParts();
                }
            }
            // Only after the loop, since this gives up the array that the elements are read from.
            elements->Release();
            break;
        }
        case BindingPropertyType::Structure:
            for (auto& member : static_cast<StructureRecord*>(payload_.record)->members) {
                if (MayHoldHeapParts(member.second.type_)) {
                    member.second.ReleaseHeapParts();
                }
            }
            break;
        default:
            break;
    }
}

// Overwrites without destroying, so the old payload must be gone already. Clearing all the bits
// first leaves no stale bytes beside a pointer narrower than the payload.
void BindingProperty::SetRecord(BindingPropertyType type, void* record) {
    payload_.bits = 0;
    payload_.record = record;
    type_ = type;
}

// Leaves an empty value that keeps its allocator, so it can be set again.
void BindingProperty::Destroy() {
    switch (type_) {
        case BindingPropertyType::String: {
            // The shared empty text needs no allocator, so a root may hold it without one; any
            // other text came from the allocator, which ignores the empty one.
            if (allocator_ != nullptr) {
                allocator_->ReleaseString(static_cast<const InternedString*>(payload_.record));
            }
            break;
        }
        case BindingPropertyType::Blob:
            DeleteRecord(allocator_, static_cast<BlobRecord*>(payload_.record));
            break;
        case BindingPropertyType::Enum:
            DeleteRecord(allocator_, static_cast<EnumRecord*>(payload_.record));
            break;
        case BindingPropertyType::Collection: {
            auto* elements = static_cast<CollectionRecord*>(payload_.record);
            // Elements never own the allocator, so dropping their records is all they need.
            for (uint32_t i = 0; i < elements->count; ++i) {
                // Children go first, then the array, then the record: each step needs memory that
                // the next one frees.
                elements->data[i].DropRecord();
            }
            elements->Release();
            DeleteRecord(allocator_, elements);
            break;
        }
        case BindingPropertyType::Structure: {
            // The map's allocator releases each key as its node goes.
            DeleteRecord(allocator_, static_cast<StructureRecord*>(payload_.record));
            break;
        }
        default:
            break;
    }
    payload_.bits = 0;
    type_ = BindingPropertyType::Empty;
}

// The new payload is made before the old one goes, so a value may be set from its own text or
// bytes. Only a record needs destroying: the readers mostly set a fresh empty slot, which then
// costs no call.
void BindingProperty::SetString(const std::string& text) { SetString(text.c_str()); }

void BindingProperty::SetString(std::string&& text) {
    // An empty text, or one that starts with a zero byte, uses the shared record, so it does not
    // make a root create an allocator.
    const InternedString* record = text.empty() || text[0] == '\0'
                                       ? BindingAllocator::EmptyString()
                                       : GetAllocator()->InternString(std::move(text));
    // When the new text equals the current one, its count goes from 1 to 2 and back to 1. Dropping
    // first would erase the record and intern it again.
    DropRecord();
    SetRecord(BindingPropertyType::String, const_cast<InternedString*>(record));
}

void BindingProperty::SetString(const char* text, size_t length) {
    // The tests run in this order so that a null pointer or a zero length is never read through.
    const InternedString* record = text == nullptr || length == 0 || *text == '\0'
                                       ? BindingAllocator::EmptyString()
                                       : GetAllocator()->InternString(text, length);
    DropRecord();
    SetRecord(BindingPropertyType::String, const_cast<InternedString*>(record));
}

void BindingProperty::SetString(const char* text) {
    const InternedString* record = text == nullptr || *text == '\0'
                                       ? BindingAllocator::EmptyString()
                                       : GetAllocator()->InternString(text);
    DropRecord();
    SetRecord(BindingPropertyType::String, const_cast<InternedString*>(record));
}

// Shared before the payload goes, since the record may be the value's own.
void BindingProperty::SetStringRecord(const InternedString* record) {
    // Only raises the count, without a lookup. The record must therefore be this tree's own, an
    // eternal one or the empty one, as it will later be released through this value's allocator.
    BindingAllocator::ShareString(record);
    DropRecord();
    SetRecord(BindingPropertyType::String, const_cast<InternedString*>(record));
}

void BindingProperty::SetBlob(const std::vector<uint8_t>& bytes) {
    // Copied before the drop, because the bytes may be those of this value's own blob.
    BlobRecord* record = NewRecord<BlobRecord>(GetAllocator(), bytes);
    DropRecord();
    SetRecord(BindingPropertyType::Blob, record);
}

void BindingProperty::SetBlob(std::vector<uint8_t>&& bytes) {
    BlobRecord* record = NewRecord<BlobRecord>(GetAllocator(), std::move(bytes));
    // A moved-from vector is valid but its content is unspecified; this makes it surely empty. It
    // must precede the drop, which would destroy the vector if it is this value's own blob.
    bytes.clear();
    DropRecord();
    SetRecord(BindingPropertyType::Blob, record);
}

void BindingProperty::SetEnum(const BindingEnumValue& value) {
    EnumRecord* record = NewRecord<EnumRecord>(GetAllocator(), value);
    DropRecord();
    SetRecord(BindingPropertyType::Enum, record);
}

// A value that is a collection already keeps its elements; any other content is replaced by a new
// record.
void BindingProperty::MakeCollection() {
    if (type_ == BindingPropertyType::Collection) {
        return;
    }
    CollectionRecord* record = NewRecord<CollectionRecord>(GetAllocator());
    DropRecord();
    SetRecord(BindingPropertyType::Collection, record);
}

void BindingProperty::MakeStructure() {
    if (type_ == BindingPropertyType::Structure) {
        return;
    }
    BindingAllocator* allocator = GetAllocator();
    // The allocator is passed twice: once to supply the record's block and once for the record's
    // constructor.
    StructureRecord* record = NewRecord<StructureRecord>(allocator, allocator);
    DropRecord();
    SetRecord(BindingPropertyType::Structure, record);
}

uint8_t BindingProperty::GetBool(uint8_t fallback) const {
    return type_ == BindingPropertyType::Bool ? payload_.boolean : fallback;
}

// A type mismatch is not converted: an unsigned 5 read here gives the fallback, not 5.
int64_t BindingProperty::GetSigned(int64_t fallback) const {
    return type_ == BindingPropertyType::Signed ? payload_.sint : fallback;
}

uint64_t BindingProperty::GetUnsigned(uint64_t fallback) const {
    return type_ == BindingPropertyType::Unsigned ? payload_.uint : fallback;
}

double BindingProperty::GetDouble(double fallback) const {
    return type_ == BindingPropertyType::Float ? payload_.real : fallback;
}

// Returns a reference, not a copy. It is good while the value holds this text, or, for another
// type, while the caller's fallback lives; a temporary fallback is gone after the full expression.
const std::string& BindingProperty::GetString(const std::string& fallback) const {
    return type_ == BindingPropertyType::String
               ? static_cast<const InternedString*>(payload_.record)->text
               : fallback;
}

// Counts one level only: a structure of two members, each a collection of ten elements, gives 2.
// Strings and blobs give their length in bytes.
size_t BindingProperty::SizeOfRecordOrScalar() const {
    switch (type_) {
        case BindingPropertyType::Empty:
            return 0;
        case BindingPropertyType::String:
            return static_cast<const InternedString*>(payload_.record)->text.size();
        case BindingPropertyType::Blob:
            return static_cast<const BlobRecord*>(payload_.record)->size();
        case BindingPropertyType::Collection:
            return static_cast<const CollectionRecord*>(payload_.record)->count;
        case BindingPropertyType::Structure:
            return static_cast<const StructureRecord*>(payload_.record)->members.size();
        // The scalars and an enum count as one.
        default:
            return 1;
    }
}

}  // namespace Ostrel
