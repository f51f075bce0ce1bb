#pragma once

// The registry of named types (structures and enums with their fields and values), function
// signatures and events. Types are found by name and by the id of their StaticType record.
//
// Ownership: the registry owns every descriptor it hands out (except anonymous functions) and
// keeps it until Clear, its unregistration or the registry's destruction.
//
// Locking: one mutex guards the maps for lookups, insertions, function unregistration and the map
// copies. A lookup and the registration that follows it are separate critical sections, so
// registration runs on one thread. Clear, event unregistration and type removal take no lock
// against readers: they run only while nothing else uses the registry. Descriptors themselves are
// read without a lock since they do not change after registration.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "binding/types/event_builder.h"
#include "binding/types/static_type.h"
#include "binding/types/type_builder.h"
#include "binding/types/type_descriptor.h"
#include "common/hash.h"

namespace Ostrel {

// FNV-1a over the name, as every name map of the registry hashes.
struct BindingNameHash {
    size_t operator()(const std::string& name) const { return HashName(name.c_str()); }
};

// FNV-1a over the four bytes of a type id, lowest byte first.
struct BindingTypeIdHash {
    size_t operator()(uint32_t id) const;
};

using BindingTypeMap = std::unordered_map<std::string, BindingTypeDescriptor*, BindingNameHash>;
using BindingFunctionMap =
    std::unordered_map<std::string, BindingFunctionDescriptor*, BindingNameHash>;
using BindingEventMap = std::unordered_map<std::string, BindingEventDescriptor*, BindingNameHash>;

class BindingRegistry {
public:
    BindingRegistry();
    virtual ~BindingRegistry();
    BindingRegistry(const BindingRegistry&) = delete;
    BindingRegistry& operator=(const BindingRegistry&) = delete;

    // Clear, then the built-in and help types and their event. Defined in
    // binding/description/builtin_types.cpp, with the built-ins it registers.
    void Initialize();
    // Removes every event, type and function; does nothing unless initialised.
    void Clear();
    [[nodiscard]] bool IsInitialized() const { return initialised_ != 0; }

    // Types.

    // A builder over a new descriptor, or over the existing one of that name marked existed (its
    // adders then do nothing, so registering a type twice keeps the first description). A type
    // registered with StaticType<void> is found by name only; a null name registers nothing. A
    // native type registered under a second name is found by id under its first.
    TypeBuilder RegisterType(uint32_t nativeSize, const char* name, const StaticTypeRecord* type,
                             bool isEnum);
    template <typename T>
    TypeBuilder RegisterType(const char* name) {
        return RegisterType(static_cast<uint32_t>(sizeof(T)), name, StaticType<T>::Get(),
                            std::is_enum_v<T>);
    }

    [[nodiscard]] BindingTypeDescriptor* FindType(const std::string& name) const;
    // As above; a null name finds nothing.
    [[nodiscard]] BindingTypeDescriptor* FindType(const char* name) const;
    [[nodiscard]] BindingTypeDescriptor* LookupTypeById(const StaticTypeRecord* type) const;
    // As LookupTypeById; null without a registry or record.
    [[nodiscard]] static BindingTypeDescriptor* FindTypeById(const StaticTypeRecord* type,
                                                             const BindingRegistry* registry);
    [[nodiscard]] BindingTypeMap GetTypes() const;

    // The name of the first value of the enum, in name order, that holds the value; null when
    // none does or the enum is not registered.
    [[nodiscard]] static const char* EnumValueName(const StaticTypeRecord* enumType, uint32_t value,
                                                   const BindingRegistry* registry);

    // Functions.

    // A new signature with parameterCount empty parameters (a null name reads as "", as in
    // FindFunction: callers always get a descriptor). Unless anonymous it is entered under
    // its name, replacing an earlier one of that name (which stays alive until Clear, so pointers
    // to it do not dangle), and the change count grows. An anonymous signature belongs to the
    // caller, who deletes it; RegisterAnonymousFunction hands it over as such.
    [[nodiscard]] BindingFunctionDescriptor* RegisterFunction(const char* name,
                                                              uint32_t parameterCount,
                                                              bool anonymous = false);
    [[nodiscard]] std::unique_ptr<BindingFunctionDescriptor> RegisterAnonymousFunction(
        const char* name, uint32_t parameterCount);
    [[nodiscard]] BindingFunctionDescriptor* FindFunction(const std::string& name) const;
    [[nodiscard]] BindingFunctionDescriptor* FindFunction(const char* name) const;
    // Removes and deletes a signature this registry holds, invoker included. A descriptor the
    // registry does not own (an anonymous one) is left alone.
    void UnregisterFunction(BindingFunctionDescriptor* descriptor);
    [[nodiscard]] BindingFunctionMap GetFunctions() const;
    // Grows by one with each function added to or removed from the function map.
    [[nodiscard]] uint32_t ChangeCount() const;

    // Events.

    // Events are named as types are: a null name registers nothing (null, or a builder that adds
    // nothing), finds nothing and unregisters nothing.

    // A new event entered under the name (an earlier one of that name stays alive until Clear).
    BindingEventDescriptor* RegisterEvent(const char* name, BindingTypeDescriptor* payload);
    // A builder over the existing event of that name, marked existed, or over a new one.
    EventBuilder FindOrRegisterEvent(const char* name, BindingTypeDescriptor* payload);
    [[nodiscard]] BindingEventDescriptor* FindEvent(const std::string& name) const;
    [[nodiscard]] BindingEventDescriptor* FindEvent(const char* name) const;
    void UnregisterEvent(const char* name);
    [[nodiscard]] BindingEventMap GetEvents() const;

protected:
    // Makes the descriptor and enters it by name and, unless it has no native type, by id. A
    // name already taken gives its descriptor back unchanged.
    BindingTypeDescriptor* CreateType(uint32_t nativeSize, const char* name,
                                      const StaticTypeRecord* type, bool isEnum);

private:
    // The built-in types, the help types and the built-in event.
    void RegisterBuiltins();

    template <typename T>
    using OwningMap = std::unordered_map<std::string, std::unique_ptr<T>, BindingNameHash>;

    uint32_t changeCount_ = 0;
    OwningMap<BindingFunctionDescriptor> functions_;
    OwningMap<BindingEventDescriptor> events_;
    OwningMap<BindingTypeDescriptor> types_;
    std::unordered_map<uint32_t, BindingTypeDescriptor*, BindingTypeIdHash> typesById_;
    // Descriptors replaced by a later registration of the same name.
    std::vector<std::unique_ptr<BindingFunctionDescriptor>> replacedFunctions_;
    std::vector<std::unique_ptr<BindingEventDescriptor>> replacedEvents_;
    mutable std::mutex mutex_;
    uint32_t initialised_ = 0;
};

}  // namespace Ostrel
