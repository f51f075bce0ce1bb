#pragma once

// The value tree: BindingProperty and what it is made of.
//
// Memory rules, in one place:
// - The root owns the allocator. A value made by a constructor is a root; its BindingAllocator
//   is created on first need and destroyed with the root.
// - Children share it. Elements and members live in their container's allocator and never own
//   one; copying a child out makes a new root with its own allocator.
// - Interned strings are counted. Equal texts of one tree share one InternedString record, whose
//   count is the number of values and keys holding it; the last release frees it. The empty text
//   is one static record, never counted; so are the member names of converted structures, one
//   record per name for the library's life that every tree holds as it is (EternalString).
// - One process-wide page supply. Every allocator takes its 4 KB pages from the BindingPool,
//   which maps 64 KB regions outside the counted heap and, once all of a region's pages are free,
//   keeps it for the next trees (up to 4 MB of them) or gives it back. Only the pool takes a
//   lock; a tree is used by one thread at a time.
//
// binding_allocator.h, binding_pool.h and interned_string.h hold the details; the walk of a tree
// is binding_value_visitor.h and binding_property_walk.h.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding/types/static_type.h"
#include "binding/value/binding_allocator.h"
#include "binding/value/binding_value_visitor.h"
#include "binding/value/internal/element_array.h"
#include "binding/value/internal/member_allocator.h"

namespace Ostrel {

enum class BindingPropertyType : uint8_t {
    Empty = 0,
    Bool = 1,
    Signed = 2,
    Unsigned = 3,
    Float = 4,
    String = 5,
    Blob = 6,
    Enum = 7,
    Collection = 8,
    Structure = 9,
};

// "empty", "bool", ... "structure"; "" for any other number.
const char* BindingPropertyTypeName(uint8_t type);

// The payload of an enum value: the number and its enum type's one record.
struct BindingEnumValue {
    int32_t value;
    const StaticTypeRecord* type;
};

// Orders structure members by key text, byte by byte as unsigned characters up to the zero.
struct InternedKeyLess {
    using is_transparent = void;
    // Most keys differ in their first byte, which settles the order without a library call.
    static bool TextLess(const char* a, const char* b) {
        unsigned char first = static_cast<unsigned char>(*a);
        unsigned char second = static_cast<unsigned char>(*b);
        if (first != second) {
            return first < second;
        }
        return first != 0 && std::strcmp(a + 1, b + 1) < 0;
    }
    bool operator()(const InternedString* a, const InternedString* b) const {
        return a != b && TextLess(a->text.c_str(), b->text.c_str());
    }
    bool operator()(const InternedString* a, const char* b) const {
        return TextLess(a->text.c_str(), b);
    }
    bool operator()(const char* a, const InternedString* b) const {
        return TextLess(a, b->text.c_str());
    }
};

// The dynamic value every layer converts through: empty, bool, signed, unsigned, float, string,
// blob, enum, collection or structure. Scalars live inline; strings, blobs, enums, collections
// and structures are records in the tree's BindingAllocator, strings interned there.
//
// A value made by a constructor is a root and owns its tree's allocator (created on first
// need). Elements and members belong to their container and share its allocator. A tree is used
// by one thread at a time. Moving a root into a root exchanges pointers; anything else copies.
template <bool Const>
class BindingMemberIterator;

class BindingProperty {
public:
    using MemberIterator = BindingMemberIterator<false>;
    using ConstMemberIterator = BindingMemberIterator<true>;

    // The most elements a collection can hold: its element array's byte size must fit the
    // memory layer's 32-bit sizes. Callers taking counts from outside data check against it.
    static const uint32_t kMaxElementCount;

    constexpr BindingProperty() : payload_{0}, allocator_(nullptr), type_(), ownsAllocator_(1) {}
    BindingProperty(const BindingProperty& other);
    // Moves never throw: the pool and the heap path end the process when memory runs out.
    BindingProperty(BindingProperty&& other) noexcept;
    BindingProperty& operator=(const BindingProperty& other);
    BindingProperty& operator=(BindingProperty&& other) noexcept;
    // Inline, since elements and members of every tree go through it: most hold a scalar.
    ~BindingProperty() {
        if (ownsAllocator_ != 0 && allocator_ != nullptr) {
            DestroyTree();
        } else {
            DropRecord();
        }
    }

    // The value's kind and the kinds the callers test most.
    BindingPropertyType GetType() const { return type_; }
    bool IsEmpty() const { return type_ == BindingPropertyType::Empty; }
    bool IsString() const { return type_ == BindingPropertyType::String; }
    bool IsCollection() const { return type_ == BindingPropertyType::Collection; }
    bool IsStructure() const { return type_ == BindingPropertyType::Structure; }

    // Setters destroy the current payload first. The scalar ones are inline: the readers call
    // them once per value, mostly on a fresh empty slot.
    void SetBool(uint8_t value) {
        DropRecord();
        payload_.bits = 0;
        payload_.boolean = value != 0 ? 1 : 0;
        type_ = BindingPropertyType::Bool;
    }
    void SetSigned(int64_t value) {
        DropRecord();
        payload_.sint = value;
        type_ = BindingPropertyType::Signed;
    }
    void SetUnsigned(uint64_t value) {
        DropRecord();
        payload_.uint = value;
        type_ = BindingPropertyType::Unsigned;
    }
    void SetDouble(double value) {
        DropRecord();
        payload_.real = value;
        type_ = BindingPropertyType::Float;
    }
    // Texts are kept up to their first zero byte. An empty text is the shared static record.
    void SetString(const std::string& text);
    void SetString(std::string&& text);
    void SetString(const char* text);
    // The first `length` bytes of text, cut at a zero among them.
    void SetString(const char* text, size_t length);
    void SetBlob(const std::vector<uint8_t>& bytes);
    void SetBlob(std::vector<uint8_t>&& bytes);
    void SetEnum(const BindingEnumValue& value);
    // No effect when the value already is of that kind.
    void MakeCollection();
    void MakeStructure();
    // For a collection, grows the capacity to at least count; no effect on other kinds. False
    // (and nothing changed) when count is above kMaxElementCount or the heap refuses the room,
    // so input-driven growth can fail where operator[] and AppendElement would end the process.
    bool Reserve(uint64_t count);
    // Back to empty; the allocator stays.
    void Destroy();

    // Getters do not convert: a value of another kind gives the default.
    uint8_t GetBool(uint8_t fallback = 0) const;
    int64_t GetSigned(int64_t fallback = 0) const;
    uint64_t GetUnsigned(uint64_t fallback = 0) const;
    double GetDouble(double fallback = 0.0) const;
    const std::string& GetString(const std::string& fallback = EmptyString()) const;
    // Inline, as the writers walking a tree read every value through them.
    const std::vector<uint8_t>* GetBlob(const std::vector<uint8_t>* fallback = nullptr) const {
        return type_ == BindingPropertyType::Blob
                   ? static_cast<const std::vector<uint8_t>*>(payload_.record)
                   : fallback;
    }
    const BindingEnumValue* GetEnum(const BindingEnumValue* fallback = nullptr) const {
        return type_ == BindingPropertyType::Enum
                   ? static_cast<const BindingEnumValue*>(payload_.record)
                   : fallback;
    }
    // The interned record of a string value, else null.
    const InternedString* GetStringRecord() const {
        return type_ == BindingPropertyType::String
                   ? static_cast<const InternedString*>(payload_.record)
                   : nullptr;
    }

    // 0 for empty; bytes of a string or blob; elements; members; 1 for the scalars and enums.
    size_t Size() const {
        return type_ == BindingPropertyType::Collection
                   ? static_cast<const Internal::ElementArray*>(payload_.record)->count
                   : SizeOfRecordOrScalar();
    }

    // The two coercing readers.
    uint64_t AsUInt64(uint64_t fallback = 0) const;
    std::string ToString() const;

    // Element access: makes the value a collection (dropping what it held) and appends empty
    // elements up to the index. An index at or above kMaxElementCount is a programming error
    // and ends the process.
    template <std::integral Index>
    BindingProperty& operator[](Index index) {
        return ElementAt(std::in_range<uint32_t>(index) ? static_cast<uint32_t>(index)
                                                        : kMaxElementCount);
    }
    // Member access: makes the value a structure, inserting an empty member when absent.
    BindingProperty& operator[](const char* name);
    BindingProperty& operator[](const std::string& name) { return (*this)[name.c_str()]; }
    // Member access for members that come in key order, as a descriptor's fields sorted by name
    // do: a name after the last member is placed with one comparison instead of a search, any
    // other takes the search. The name's length and FNV-1a hash are the caller's, so it is not
    // hashed again; it must hold no zero byte.
    BindingProperty& MemberInOrder(const char* name, size_t length, uint32_t hash);
    BindingProperty& AppendElement() {
        if (type_ == BindingPropertyType::Collection) {
            auto* elements = static_cast<Internal::ElementArray*>(payload_.record);
            if (elements->count < elements->capacity) {
                return NewChild(&elements->data[elements->count++]);
            }
        }
        return AppendElementSlow();
    }

    // As AppendElement on a collection, for growth driven by input: null (and nothing changed)
    // when the heap refuses the room or the collection is full, where AppendElement would end
    // the process. Other kinds become a collection first.
    BindingProperty* TryAppendElement() {
        if (type_ == BindingPropertyType::Collection) {
            auto* elements = static_cast<Internal::ElementArray*>(payload_.record);
            if (elements->count < elements->capacity) {
                return &NewChild(&elements->data[elements->count++]);
            }
        }
        return TryAppendElementSlow();
    }

    // Read-only access: the static empty value when there is no such element or member.
    const BindingProperty& GetElement(uint64_t index) const;
    const BindingProperty& FindMember(const char* name) const;
    const BindingProperty& FindMember(const std::string& name) const {
        return FindMember(name.c_str());
    }
    bool HasMember(const char* name) const;
    bool HasMember(const std::string& name) const { return HasMember(name.c_str()); }

    // Members in key order as (key record, value) pairs; begin == end unless a structure.
    MemberIterator MemberBegin();
    MemberIterator MemberEnd();
    ConstMemberIterator MemberBegin() const;
    ConstMemberIterator MemberEnd() const;

    // Elements of a collection in place (null and 0 for other kinds). Appending may move them.
    BindingProperty* ElementData() {
        return type_ == BindingPropertyType::Collection
                   ? static_cast<Internal::ElementArray*>(payload_.record)->data
                   : nullptr;
    }
    const BindingProperty* ElementData() const {
        return type_ == BindingPropertyType::Collection
                   ? static_cast<const Internal::ElementArray*>(payload_.record)->data
                   : nullptr;
    }

    // Walks the tree for a writer; returns the result of the last call made for this value.
    bool Accept(BindingValueVisitor& visitor) const;
    // The same walk for a visitor whose final type the caller knows, so its calls bind at
    // compile time. Its own name keeps a plain Accept call from reaching it: only a caller that
    // includes binding/value/binding_property_walk.h, where the walk is defined, can use it.
    template <typename Visitor>
    requires(std::is_final_v<Visitor>&& std::is_base_of_v<
             BindingValueVisitor, Visitor>) bool AcceptFinal(Visitor& visitor) const {
        return Walk(visitor);
    }

    void CopyFrom(const BindingProperty& source);
    void MoveFrom(BindingProperty& source);

    bool operator==(const BindingProperty& other) const;
    bool operator!=(const BindingProperty& other) const { return !(*this == other); }

    // For a root that has no allocator yet: makes one that takes its blocks from the heap (see
    // BindingAllocator::CreateWithHeapBlocks). A value that has one keeps it.
    void UseHeapBlocks() {
        if (allocator_ == nullptr && ownsAllocator_ != 0) {
            allocator_ = BindingAllocator::CreateWithHeapBlocks();
        }
    }
    // The tree's allocator, created on first call for a root that has none.
    BindingAllocator* GetAllocator() {
        return allocator_ != nullptr ? allocator_ : CreateAllocator();
    }
    const InternedString* InternString(const char* text) {
        return GetAllocator()->InternString(text);
    }
    // SetString and member access by name with a record of this tree's own allocator in place of
    // the text, for a reader that keeps the records of texts it has already seen: the text is not
    // hashed or looked up again. The value or member takes a reference of its own. A record of
    // another tree must not be given.
    void SetStringRecord(const InternedString* record);
    BindingProperty& MemberByKey(const InternedString* key) {
        return MemberOf(BindingAllocator::ShareString(key));
    }

    // The process-wide empty value and empty text, returned by the read-only accessors.
    static const BindingProperty& EmptyValue();
    static const std::string& EmptyString();

    // Introspection for the tree rules.
    bool OwnsAllocator() const { return ownsAllocator_ != 0; }
    const BindingAllocator* Allocator() const { return allocator_; }

private:
    template <typename Visitor>
    bool Walk(Visitor& visitor) const;

    union Payload {
        uint64_t bits;
        uint8_t boolean;
        int64_t sint;
        uint64_t uint;
        double real;
        void* record;
    };

    size_t SizeOfRecordOrScalar() const;
    BindingAllocator* CreateAllocator();
    // A root's end: the payload and then the allocator, with no text counted down on the way.
    void DestroyTree();
    // For a tree whose pooled blocks go back with their pages: gives back only what the heap
    // holds under this value (element arrays, blob bytes) and leaves the records as they are.
    void ReleaseHeapParts();
    BindingProperty& MemberOf(const InternedString* key);
    BindingProperty& ElementAt(uint32_t index);
    BindingProperty& AppendElementSlow();
    BindingProperty* TryAppendElementSlow();
    // Turns a freshly constructed value into a child of this value's tree.
    void AdoptAsChild(BindingProperty& child) const {
        child.allocator_ = allocator_;
        child.ownsAllocator_ = 0;
    }
    // An empty child of this value's tree, built in raw storage.
    BindingProperty& NewChild(void* slot) const {
        auto* child = new (slot) BindingProperty();
        AdoptAsChild(*child);
        return *child;
    }
    // Destroys the payload when it is a record; scalars need nothing.
    void DropRecord() {
        if (type_ > BindingPropertyType::Float) {
            Destroy();
        }
    }
    void SetRecord(BindingPropertyType type, void* record);
    friend void Internal::ConstructCopiedMember(Internal::CopyContext& context,
                                                BindingAllocator* target, Internal::Member* slot,
                                                const Internal::Member& source);

    // Expects this value empty.
    void CopyPayloadFrom(const BindingProperty& source, Internal::CopyContext& context);
    void CopyRecordFrom(const BindingProperty& source, Internal::CopyContext& context);
    void TakePayloadOf(BindingProperty& source);
    bool Contains(const BindingProperty& value) const;

    Payload payload_;
    BindingAllocator* allocator_;
    BindingPropertyType type_;
    uint8_t ownsAllocator_;
};

inline constexpr uint32_t BindingProperty::kMaxElementCount =
    static_cast<uint32_t>(0xFFFFFFFFu / sizeof(BindingProperty));

static_assert(sizeof(void*) != 4 || sizeof(BindingProperty) == 16);
static_assert(sizeof(void*) != 4 || BindingProperty::kMaxElementCount == 268435455u);

// Its allocator releases a member's key when the node goes. Only BindingProperty::CopyFrom may
// copy members into a map: any other copy of a member pair aborts, as it would make roots.
using BindingMemberMap =
    std::map<const InternedString*, BindingProperty, InternedKeyLess,
             Internal::MemberAllocator<std::pair<const InternedString* const, BindingProperty>>>;

// Member iterators dereference to std::pair<const InternedString* const, BindingProperty>; a
// default one is the begin and end of a value that is not a structure.
template <bool Const>
class BindingMemberIterator {
public:
    using Base =
        std::conditional_t<Const, BindingMemberMap::const_iterator, BindingMemberMap::iterator>;
    using value_type = typename Base::value_type;
    using reference = typename Base::reference;
    using pointer = typename Base::pointer;
    using difference_type = typename Base::difference_type;
    using iterator_category = std::forward_iterator_tag;

    BindingMemberIterator() = default;
    explicit BindingMemberIterator(Base it) : it_(it) {}
    reference operator*() const { return *it_; }
    pointer operator->() const { return &*it_; }
    BindingMemberIterator& operator++() {
        ++it_;
        return *this;
    }
    BindingMemberIterator operator++(int) {
        BindingMemberIterator before = *this;
        ++it_;
        return before;
    }
    bool operator==(const BindingMemberIterator& other) const { return it_ == other.it_; }
    bool operator!=(const BindingMemberIterator& other) const { return it_ != other.it_; }

private:
    Base it_{};
};

inline BindingProperty::MemberIterator BeginMembers(BindingProperty& value) {
    return value.MemberBegin();
}
inline BindingProperty::MemberIterator EndMembers(BindingProperty& value) {
    return value.MemberEnd();
}
inline BindingProperty::ConstMemberIterator BeginMembers(const BindingProperty& value) {
    return value.MemberBegin();
}
inline BindingProperty::ConstMemberIterator EndMembers(const BindingProperty& value) {
    return value.MemberEnd();
}

}  // namespace Ostrel
