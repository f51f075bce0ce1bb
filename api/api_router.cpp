/*
 * Keeps the function records under their signatures and hands out raw pointers to them while the
 * map keeps ownership. Adding, finding and copying take the mutex; clearing does not, and runs
 * from the destructor, where the registry base is still alive to unregister the signatures.
 */
#include "api/api_router.h"

#include <utility>
#include <vector>

#include "binding/types/type_descriptor.h"

namespace Ostrel {

ApiRouter::ApiRouter() {
    functions_.max_load_factor(1.0f);
    functions_.rehash(8);
    Initialize();
}

ApiRouter::~ApiRouter() { ClearFunctions(); }

// The record is complete before the lock is taken. Storing over an existing key destroys the old
// record, so pointers handed out for it become invalid.
FunctionRecord* ApiRouter::AddFunction(BindingFunctionDescriptor* function) {
    auto record = std::make_unique<FunctionRecord>();
    record->function = function;
    if (function != nullptr) {
        record->locations.assign(function->parameters.size(), ArgumentLocation::Any);
    }
    FunctionRecord* added = record.get();
    std::lock_guard<std::mutex> lock(functionsMutex_);
    functions_[function] = std::move(record);
    return added;
}

FunctionRecord* ApiRouter::FindFunction(const BindingFunctionDescriptor* function) const {
    std::lock_guard<std::mutex> lock(functionsMutex_);
    auto it = functions_.find(function);
    return it != functions_.end() ? it->second.get() : nullptr;
}

FunctionRecordMap ApiRouter::GetFunctions() const {
    std::lock_guard<std::mutex> lock(functionsMutex_);
    FunctionRecordMap copy;
    copy.reserve(functions_.size());
    for (const auto& [function, record] : functions_) {
        copy.emplace(function, record.get());
    }
    return copy;
}

void ApiRouter::ClearFunctions() {
    // The signatures are copied first because the loop below erases from the map, which would
    // invalidate an iterator walking it.
    std::vector<BindingFunctionDescriptor*> functions;
    functions.reserve(functions_.size());
    for (const auto& entry : functions_) {
        functions.push_back(entry.second->function);
    }
    for (BindingFunctionDescriptor* function : functions) {
        auto it = functions_.find(function);
        if (it != functions_.end()) {
            // The router's invoker goes before its record, and both before the signature.
            it->second->invoker.reset();
            functions_.erase(it);
        }
        if (function != nullptr) {
            UnregisterFunction(function);
        }
    }
}

}  // namespace Ostrel
