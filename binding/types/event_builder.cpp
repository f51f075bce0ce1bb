/*
 * Fills in an event's description and tags while the builder is open; each call returns the
 * builder so calls can be chained.
 */
#include "binding/types/event_builder.h"

namespace Ostrel {

EventBuilder& EventBuilder::Description(const char* description) {
    if (IsOpen()) {
        event_->description = description != nullptr ? description : "";
    }
    return *this;
}

EventBuilder& EventBuilder::AddTag(const char* tag) {
    if (IsOpen() && tag != nullptr && *tag != '\0') {
        event_->tags.emplace_back(tag);
    }
    return *this;
}

}  // namespace Ostrel
