#include "binding/converters/collection_converters.h"

#include <algorithm>
#include <cstdint>

#include "common/format.h"
#include "common/hash.h"

namespace Ostrel::Internal {

bool StartCollection(BindingResult& status, BindingProperty& target, size_t count) {
    if (count > BindingProperty::kMaxElementCount) {
        status.SetError(Format(
            "Couldn't convert a vector of %1 elements because a collection holds at most %2.",
            static_cast<unsigned long long>(count), BindingProperty::kMaxElementCount));
        return false;
    }
    target.MakeCollection();
    (void)target.Reserve(count);
    return true;
}

// AssignVectorFromValue clears the list before it gets here, so this failure leaves an empty list.
void FailNotCollection(BindingResult& status, const char* name) {
    status.SetError(
        Format("Couldn't assign value to '%1' of type vector because the input not a collection.",
               name != nullptr ? name : ""));
}

void FailNotStructure(BindingResult& status, const char* name) {
    status.SetError(
        Format("Couldn't assign value to '%1' of type map because the input not a structure.",
               name != nullptr ? name : ""));
}

MapEntryRef MakeMapEntryRef(const std::string& key, const void* mapped) {
    uint64_t prefix = 0;
    const size_t length = std::min<size_t>(key.size(), 8);
    for (size_t i = 0; i < length; ++i) {
        prefix |= uint64_t{static_cast<unsigned char>(key[i])} << (56 - 8 * i);
    }
    return MapEntryRef{prefix, &key, mapped};
}

// Keys compare as unsigned bytes, as member names do. A zero byte ends a member name but not a
// key; such keys still come out in an order that never puts a name before a smaller one, and
// MemberInOrder searches for any that does not come after the last.
void SortByKey(std::vector<MapEntryRef>& entries) {
    std::sort(entries.begin(), entries.end(), [](const MapEntryRef& a, const MapEntryRef& b) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix;
        }
        return a.key->compare(*b.key) < 0;
    });
}

BindingProperty& MemberAfterLast(BindingProperty& target, const std::string& key) {
    const HashedText name = HashNameAndLength(key.c_str());
    return target.MemberInOrder(key.c_str(), name.length, name.hash);
}

}  // namespace Ostrel::Internal
