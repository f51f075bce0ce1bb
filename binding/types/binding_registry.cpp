/*
 * Keeps named types, functions and events in hash maps that own their descriptors, and hands out
 * raw pointers to them. A registration builds its descriptor first and enters it under the mutex.
 * A type name that is taken keeps its first descriptor, while a function or event replaces the
 * earlier one, which moves to a side list so old pointers stay valid. Types are also indexed by
 * native type id, through pointers that own nothing. The mutex is not recursive, so no method here
 * calls another locking method while holding it.
 */
#include "binding/types/binding_registry.h"

#include <utility>

#include "binding/types/binding_invoker.h"

namespace Ostrel {
namespace {

constexpr size_t kInitialBuckets = 8;

template <typename Map>
void PrepareMap(Map& map) {
    map.max_load_factor(1.0f);
    map.rehash(kInitialBuckets);
}

// The copy holds plain pointers, so the descriptors still belong to the registry and a copy must
// not be used after they are removed. The caller holds the mutex for the whole walk.
template <typename Copy, typename Map>
Copy CopyMap(const Map& map) {
    Copy copy;
    PrepareMap(copy);
    copy.reserve(map.size());
    for (const auto& [name, descriptor] : map) {
        copy.emplace(name, descriptor.get());
    }
    return copy;
}

template <typename T, typename Map>
T* FindIn(const Map& map, const std::string& name) {
    auto it = map.find(name);
    return it != map.end() ? it->second.get() : nullptr;
}

// Enters the descriptor under its name. One it replaces is kept in `replaced` until Clear, so
// pointers to it do not dangle.
template <typename T, typename Map>
T* EnterReplacing(Map& map, std::vector<std::unique_ptr<T>>& replaced,
                  std::unique_ptr<T> descriptor) {
    // Taken before the move below empties `descriptor`; the name and the return value are both
    // read through it.
    T* entered = descriptor.get();
    // A new name gets an empty slot here, so a non-null slot means an earlier registration is
    // being replaced.
    std::unique_ptr<T>& slot = map[entered->name];
    if (slot != nullptr) {
        replaced.push_back(std::move(slot));
    }
    slot = std::move(descriptor);
    return entered;
}

}  // namespace

size_t BindingTypeIdHash::operator()(uint32_t id) const {
    uint32_t hash = kFnvOffsetBasis;
    // Shifts 0, 8, 16 and 24 pick the bytes by value, so the hash does not depend on the machine's
    // byte order: id 0x0102 feeds 0x02, 0x01, 0, 0.
    for (int shift = 0; shift < 32; shift += 8) {
        hash = HashByte(hash, static_cast<uint8_t>(id >> shift));
    }
    return hash;
}

BindingRegistry::BindingRegistry() {
    PrepareMap(functions_);
    PrepareMap(events_);
    PrepareMap(types_);
    PrepareMap(typesById_);
}

BindingRegistry::~BindingRegistry() { Clear(); }

void BindingRegistry::Clear() {
    if (initialised_ == 0) {
        return;
    }
    // The names are copied first because UnregisterEvent erases from events_, which would
    // invalidate the iterator of a loop over the map.
    std::vector<std::string> names;
    for (const auto& [name, event] : events_) {
        names.push_back(name);
    }
    for (const std::string& name : names) {
        UnregisterEvent(name.c_str());
    }
    replacedEvents_.clear();

    // Each descriptor takes its fields' converters with it.
    typesById_.clear();
    types_.clear();

    // Pointers are gathered under the lock and used after it is released: UnregisterFunction takes
    // the same mutex and erases from the map being walked.
    std::vector<BindingFunctionDescriptor*> functions;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [name, function] : functions_) {
            functions.push_back(function.get());
        }
    }
    for (BindingFunctionDescriptor* function : functions) {
        UnregisterFunction(function);
    }
    replacedFunctions_.clear();
    initialised_ = 0;
}

TypeBuilder BindingRegistry::RegisterType(uint32_t nativeSize, const char* name,
                                          const StaticTypeRecord* type, bool isEnum) {
    if (name == nullptr) {
        // Nothing could find a type without a name: the builder adds nothing.
        return TypeBuilder(this, nullptr, false);
    }
    // FindType releases the mutex before CreateType takes it again, so the two steps are not
    // atomic together.
    if (BindingTypeDescriptor* existing = FindType(name)) {
        return TypeBuilder(this, existing, true);
    }
    return TypeBuilder(this, CreateType(nativeSize, name, type, isEnum), false);
}

BindingTypeDescriptor* BindingRegistry::CreateType(uint32_t nativeSize, const char* name,
                                                   const StaticTypeRecord* type, bool isEnum) {
    auto descriptor = std::make_unique<BindingTypeDescriptor>();
    descriptor->nativeSize = nativeSize;
    descriptor->isEnum = isEnum ? 1 : 0;
    descriptor->name = name;
    descriptor->typeId = type != nullptr ? type->id : 0;
    descriptor->staticType = type;
    descriptor->owner = this;
    BindingTypeDescriptor* created = descriptor.get();

    // Locked only now, so the allocation and the string copy happen outside the critical section.
    std::lock_guard<std::mutex> lock(mutex_);
    // A name that is taken keeps its descriptor: the id map, builders and fields point at it.
    auto [slot, inserted] = types_.try_emplace(created->name);
    // try_emplace made only an empty slot, so `descriptor` still owns the new object here and
    // frees it on this return.
    if (!inserted) {
        return slot->second.get();
    }
    slot->second = std::move(descriptor);
    // The first name of a native type keeps it: conversions look types up by id.
    if (type != nullptr && type->id != StaticType<void>::Get()->id) {
        // emplace leaves an id that is already present untouched. Types registered as void share
        // one id, so entering them would let the first stand for all the others.
        typesById_.emplace(type->id, created);
    }
    return created;
}

BindingTypeDescriptor* BindingRegistry::FindType(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return FindIn<BindingTypeDescriptor>(types_, name);
}

BindingTypeDescriptor* BindingRegistry::FindType(const char* name) const {
    // The explicit std::string selects the other overload; passing `name` itself would call this
    // one again without end.
    return name != nullptr ? FindType(std::string(name)) : nullptr;
}

BindingTypeDescriptor* BindingRegistry::LookupTypeById(const StaticTypeRecord* type) const {
    if (type == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The key is the id and not the record's address, so two records with equal ids find the same
    // descriptor.
    auto it = typesById_.find(type->id);
    return it != typesById_.end() ? it->second : nullptr;
}

BindingTypeDescriptor* BindingRegistry::FindTypeById(const StaticTypeRecord* type,
                                                     const BindingRegistry* registry) {
    return registry != nullptr ? registry->LookupTypeById(type) : nullptr;
}

BindingTypeMap BindingRegistry::GetTypes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return CopyMap<BindingTypeMap>(types_);
}

const char* BindingRegistry::EnumValueName(const StaticTypeRecord* enumType, uint32_t value,
                                           const BindingRegistry* registry) {
    const BindingTypeDescriptor* descriptor = FindTypeById(enumType, registry);
    if (descriptor == nullptr) {
        return nullptr;
    }
    const BindingEnumValueDescriptor* record = descriptor->FindValue(value);
    // The text belongs to the enum's descriptor, so the pointer is good only until the type is
    // removed.
    return record != nullptr ? record->name.c_str() : nullptr;
}

std::unique_ptr<BindingFunctionDescriptor> BindingRegistry::RegisterAnonymousFunction(
    const char* name, uint32_t parameterCount) {
    auto descriptor = std::make_unique<BindingFunctionDescriptor>();
    descriptor->name = name != nullptr ? name : "";
    descriptor->owner = this;
    descriptor->parameters.resize(parameterCount);
    for (BindingParameter& parameter : descriptor->parameters) {
        // The descriptor lives on the heap, so this back pointer stays right when the unique_ptr
        // is moved or released.
        parameter.owner = descriptor.get();
    }
    return descriptor;
}

BindingFunctionDescriptor* BindingRegistry::RegisterFunction(const char* name,
                                                             uint32_t parameterCount,
                                                             bool anonymous) {
    std::unique_ptr<BindingFunctionDescriptor> descriptor =
        RegisterAnonymousFunction(name, parameterCount);
    if (anonymous) {
        return descriptor.release();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // A replacement counts once, like a new name. Registering "f" twice on a fresh registry gives
    // 2 with one map entry; unregistering the second gives 3, and unregistering the replaced first
    // leaves it at 3.
    ++changeCount_;
    return EnterReplacing(functions_, replacedFunctions_, std::move(descriptor));
}

BindingFunctionDescriptor* BindingRegistry::FindFunction(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return FindIn<BindingFunctionDescriptor>(functions_, name);
}

BindingFunctionDescriptor* BindingRegistry::FindFunction(const char* name) const {
    return FindFunction(std::string(name != nullptr ? name : ""));
}

void BindingRegistry::UnregisterFunction(BindingFunctionDescriptor* descriptor) {
    if (descriptor == nullptr) {
        return;
    }
    // Declared outside the locked block so that the invoker and descriptor are destroyed after the
    // mutex is released; a destructor that calls back into the registry then does not deadlock.
    std::unique_ptr<BindingFunctionDescriptor> removed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The name is read before ownership is known, so the descriptor must still be alive, even
        // one the registry does not hold.
        auto it = functions_.find(descriptor->name);
        // The name alone is not enough: a replaced descriptor shares its name with the current
        // one, which must stay.
        if (it != functions_.end() && it->second.get() == descriptor) {
            removed = std::move(it->second);
            functions_.erase(it);
            ++changeCount_;
        } else {
            for (auto replaced = replacedFunctions_.begin(); replaced != replacedFunctions_.end();
                 ++replaced) {
                if (replaced->get() == descriptor) {
                    removed = std::move(*replaced);
                    replacedFunctions_.erase(replaced);
                    // The erase invalidated the iterator, so the loop must not go on.
                    break;
                }
            }
        }
    }
    // The invoker goes first: its destructor may still look at the descriptor.
    if (removed != nullptr) {
        removed->invoker.reset();
    }
}

BindingFunctionMap BindingRegistry::GetFunctions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return CopyMap<BindingFunctionMap>(functions_);
}

uint32_t BindingRegistry::ChangeCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return changeCount_;
}

BindingEventDescriptor* BindingRegistry::RegisterEvent(const char* name,
                                                       BindingTypeDescriptor* payload) {
    if (name == nullptr) {
        return nullptr;
    }
    auto descriptor = std::make_unique<BindingEventDescriptor>();
    descriptor->name = name;
    // Only the pointer is kept, and null is stored as it is.
    descriptor->payload = payload;
    std::lock_guard<std::mutex> lock(mutex_);
    return EnterReplacing(events_, replacedEvents_, std::move(descriptor));
}

EventBuilder BindingRegistry::FindOrRegisterEvent(const char* name,
                                                  BindingTypeDescriptor* payload) {
    // An event found here keeps its own payload; the one passed in is ignored.
    if (BindingEventDescriptor* existing = FindEvent(name)) {
        return EventBuilder(existing, true);
    }
    return EventBuilder(RegisterEvent(name, payload), false);
}

BindingEventDescriptor* BindingRegistry::FindEvent(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return FindIn<BindingEventDescriptor>(events_, name);
}

BindingEventDescriptor* BindingRegistry::FindEvent(const char* name) const {
    return name != nullptr ? FindEvent(std::string(name)) : nullptr;
}

void BindingRegistry::UnregisterEvent(const char* name) {
    if (name == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Deletes the current descriptor at once, so pointers to it dangle. Earlier ones of the same
    // name stay in replacedEvents_.
    events_.erase(name);
}

BindingEventMap BindingRegistry::GetEvents() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return CopyMap<BindingEventMap>(events_);
}

}  // namespace Ostrel
