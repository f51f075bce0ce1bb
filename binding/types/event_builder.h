#pragma once

#include <cstdint>

#include "binding/types/type_descriptor.h"

namespace Ostrel {

// Describes one event (made by BindingRegistry::FindOrRegisterEvent). Over an event registered
// before it is marked existed and changes nothing.
class EventBuilder {
public:
    EventBuilder(BindingEventDescriptor* event, bool existed)
        : event_(event), existed_(existed ? 1 : 0) {}

    [[nodiscard]] bool Existed() const { return existed_ != 0; }
    [[nodiscard]] BindingEventDescriptor* Event() const { return event_; }

    EventBuilder& Description(const char* description);
    // Appends a tag; an empty one is ignored.
    EventBuilder& AddTag(const char* tag);

private:
    [[nodiscard]] bool IsOpen() const { return event_ != nullptr && existed_ == 0; }

    BindingEventDescriptor* event_;
    uint8_t existed_;
};

}  // namespace Ostrel
