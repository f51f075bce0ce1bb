#pragma once

#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "binding/value/binding_allocator.h"
#include "binding/value/binding_property.h"
#include "binding/value/internal/element_array.h"
#include "binding/value/internal/size_class.h"

namespace Ostrel::Internal {

// The pooled records behind the kinds that do not fit the payload.
using BlobRecord = std::vector<uint8_t>;
using EnumRecord = BindingEnumValue;
using CollectionRecord = ElementArray;

struct StructureRecord {
    explicit StructureRecord(BindingAllocator* allocator)
        : members(InternedKeyLess(), BindingMemberMap::allocator_type(allocator)) {}
    // Takes over the nodes of a map of the same tree.
    StructureRecord(BindingMemberMap&& built, BindingAllocator* allocator)
        : members(std::move(built), BindingMemberMap::allocator_type(allocator)) {}
    BindingMemberMap members;
};

template <typename Record>
constexpr bool kFitsPool = sizeof(Record) <= kMaxPooledSize &&
                           alignof(Record) <= kMaxPooledAlignment;

static_assert(kFitsPool<BlobRecord> && kFitsPool<EnumRecord> && kFitsPool<CollectionRecord> &&
              kFitsPool<StructureRecord>);

// The nodes of the member map and of the string set are a value plus at most four words of
// links in the standard libraries we build with; they must stay pooled.
static_assert(sizeof(std::pair<const InternedString* const, BindingProperty>) + 4 * sizeof(void*) <=
              kMaxPooledSize);
static_assert(sizeof(InternedString) + 2 * sizeof(void*) <= kMaxPooledSize);

template <typename Record, typename... Args>
Record* NewRecord(BindingAllocator* allocator, Args&&... args) {
    static_assert(kFitsPool<Record>);
    return new (allocator->Allocate(sizeof(Record))) Record(std::forward<Args>(args)...);
}

template <typename Record>
void DeleteRecord(BindingAllocator* allocator, Record* record) {
    record->~Record();
    allocator->Free(record, sizeof(Record));
}

}  // namespace Ostrel::Internal
