#include "binding/bridge/internal/host_value_block_writer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "binding/bridge/host_value.h"
#include "binding/bridge/internal/host_value_blocks.h"
#include "binding/types/binding_registry.h"
#include "binding/value/binding_property.h"
#include "common/memory.h"

namespace Ostrel::Internal {
namespace {

// Records are pooled blocks of a few size classes: their address bits above the alignment
// spread well under a multiplicative hash.
uint32_t SlotOf(const void* source, uint32_t bits) {
    return (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(source) >> 3) * 2654435769u) >>
           (32 - bits);
}

}  // namespace

HostValueBlockWriter::Outcome HostValueBlockWriter::Write(HostValue& out,
                                                          const BindingProperty& value) {
    if ((!value.IsCollection() && !value.IsStructure()) || &value == placeholder_) {
        return Outcome::Small;
    }
    StartPass(nullptr);
    Measure(value);
    if (arrayBytes_ == 0 || (pieces_ < kMinPieces && placeholder_ == nullptr)) {
        return Outcome::Small;
    }
    FreeHostValue(out);
    const uint64_t total = arrayBytes_ + textBytes_;
    // The root has elements or members, or it would not have come this far, so its array opens
    // the block, which the set of blocks knows it by.
    void* block = total <= UINT32_MAX ? MemAlloc(static_cast<uint32_t>(total)) : nullptr;
    if (block == nullptr) {
        return Outcome::OutOfMemory;
    }
    if (!AddHostValueBlock(block)) {
        MemFree(block);
        return Outcome::OutOfMemory;
    }
    std::memset(block, 0, static_cast<size_t>(arrayBytes_));
    StartPass(static_cast<unsigned char*>(block));
    Fill(out, value);
    return Outcome::Written;
}

void HostValueBlockWriter::StartPass(unsigned char* block) {
    const uint64_t arrays = arrayBytes_;
    arrayBytes_ = 0;
    textBytes_ = 0;
    pieces_ = 0;
    arrays_ = block;
    texts_ = block != nullptr ? block + arrays : nullptr;
    arrayUsed_ = 0;
    std::memset(textSlots_, 0, sizeof(textSlots_));
    // The enum memo holds names, not offsets: what the measure asked the registry serves the
    // fill as it stands.
    if (block == nullptr) {
        std::memset(enumSlots_, 0, sizeof(enumSlots_));
    }
}

uint64_t HostValueBlockWriter::PlaceText(const void* source, const char* text, size_t length,
                                         bool shared) {
    TextSlot* free = nullptr;
    if (shared) {
        // Linear probing without eviction: a text once placed is found again for the whole
        // conversion, and a memo full around its slot places the text anew.
        const uint32_t mask = (1u << kTextSlotBits) - 1;
        const uint32_t start = SlotOf(source, kTextSlotBits);
        for (uint32_t probe = 0; probe < kTextProbes; ++probe) {
            TextSlot& slot = textSlots_[(start + probe) & mask];
            if (slot.source == source) {
                return slot.offset;
            }
            if (slot.source == nullptr) {
                free = &slot;
                break;
            }
        }
    }
    const uint64_t offset = textBytes_;
    textBytes_ += length + 1;
    if (texts_ != nullptr) {
        std::memcpy(texts_ + offset, text, length);
        texts_[offset + length] = '\0';
    }
    if (free != nullptr) {
        *free = {source, offset};
    }
    return offset;
}

const HostValueBlockWriter::EnumSlot& HostValueBlockWriter::EnumName(
    const BindingEnumValue& value) {
    EnumSlot& slot =
        enumSlots_[(SlotOf(value.type, kEnumSlotBits) ^ static_cast<uint32_t>(value.value)) &
                   ((1u << kEnumSlotBits) - 1)];
    if (slot.type != value.type || slot.value != value.value) {
        const char* name = registry_ != nullptr
                               ? BindingRegistry::EnumValueName(
                                     value.type, static_cast<uint32_t>(value.value), registry_)
                               : nullptr;
        slot = {value.type, value.value, name, name != nullptr ? std::strlen(name) : 0};
    }
    return slot;
}

unsigned char* HostValueBlockWriter::TakeArray(uint64_t bytes) {
    unsigned char* array = arrays_ + arrayUsed_;
    arrayUsed_ += bytes;
    return array;
}

// The same walk as Fill, counting what Fill places and what the record-by-record form would
// allocate one by one.
void HostValueBlockWriter::Measure(const BindingProperty& value) {
    if (&value == placeholder_) {
        return;
    }
    switch (value.GetType()) {
        case BindingPropertyType::String: {
            const InternedString* record = value.GetStringRecord();
            (void)PlaceText(record, record->text.data(), record->text.size(),
                            record->refCount != 1);
            ++pieces_;
            break;
        }
        case BindingPropertyType::Blob: {
            const size_t count = value.GetBlob()->size();
            textBytes_ += count;
            pieces_ += count != 0 ? 1 : 0;
            break;
        }
        case BindingPropertyType::Enum: {
            const EnumSlot& name = EnumName(*value.GetEnum());
            if (name.name != nullptr) {
                (void)PlaceText(name.name, name.name, name.length, true);
                ++pieces_;
            }
            break;
        }
        case BindingPropertyType::Collection: {
            const size_t count = value.Size();
            arrayBytes_ += uint64_t{count} * sizeof(HostValue);
            pieces_ += count != 0 ? 1 : 0;
            const BindingProperty* elements = value.ElementData();
            for (size_t i = 0; i < count; ++i) {
                Measure(elements[i]);
            }
            break;
        }
        case BindingPropertyType::Structure: {
            const size_t count = value.Size();
            arrayBytes_ += uint64_t{count} * sizeof(HostStructureEntry);
            pieces_ += count != 0 ? 1 : 0;
            const auto end = value.MemberEnd();
            for (auto member = value.MemberBegin(); member != end; ++member) {
                const InternedString* key = member->first;
                if (key->refCount != kEternalRefCount) {
                    (void)PlaceText(key, key->text.data(), key->text.size(), key->refCount != 1);
                }
                ++pieces_;
                Measure(member->second);
            }
            break;
        }
        default:
            break;
    }
}

// Writes into a zeroed record, as the record-by-record form would, but with every array and
// text taken from the block.
void HostValueBlockWriter::Fill(HostValue& out, const BindingProperty& value) {
    if (&value == placeholder_) {
        out = borrowed_;
        return;
    }
    switch (value.GetType()) {
        case BindingPropertyType::Empty:
            break;
        case BindingPropertyType::Bool:
            out.kind = kHostBool;
            out.payload.boolean = value.GetBool() != 0 ? 1 : 0;
            break;
        case BindingPropertyType::Signed:
            out.kind = kHostSigned;
            out.payload.signedValue = value.GetSigned();
            break;
        case BindingPropertyType::Unsigned:
            out.kind = kHostUnsigned;
            out.payload.unsignedValue = value.GetUnsigned();
            break;
        case BindingPropertyType::Float:
            out.kind = kHostFloat;
            out.payload.floatValue = value.GetDouble();
            break;
        case BindingPropertyType::String: {
            const InternedString* record = value.GetStringRecord();
            const uint64_t offset =
                PlaceText(record, record->text.data(), record->text.size(), record->refCount != 1);
            out.kind = kHostOwnedString;
            out.payload.string.text = reinterpret_cast<const char*>(texts_ + offset);
            out.payload.string.length = static_cast<uint32_t>(record->text.size());
            break;
        }
        case BindingPropertyType::Blob: {
            const std::vector<uint8_t>& bytes = *value.GetBlob();
            out.kind = kHostOwnedBlob;
            if (!bytes.empty()) {
                unsigned char* copy = texts_ + textBytes_;
                std::memcpy(copy, bytes.data(), bytes.size());
                textBytes_ += bytes.size();
                out.payload.blob.bytes = copy;
            }
            out.payload.blob.count = static_cast<uint32_t>(bytes.size());
            break;
        }
        case BindingPropertyType::Enum: {
            const EnumSlot& name = EnumName(*value.GetEnum());
            if (name.name != nullptr) {
                const uint64_t offset = PlaceText(name.name, name.name, name.length, true);
                out.kind = kHostOwnedString;
                out.payload.string.text = reinterpret_cast<const char*>(texts_ + offset);
                out.payload.string.length = static_cast<uint32_t>(name.length);
            } else {
                out.kind = kHostSigned;
                out.payload.signedValue = value.GetEnum()->value;
            }
            break;
        }
        case BindingPropertyType::Collection: {
            const auto count = static_cast<uint32_t>(value.Size());
            auto* items = count != 0
                              ? reinterpret_cast<HostValue*>(TakeArray(count * sizeof(HostValue)))
                              : nullptr;
            out.kind = kHostCollection;
            out.payload.collection.items = items;
            out.payload.collection.count = count;
            const BindingProperty* elements = value.ElementData();
            for (uint32_t i = 0; i < count; ++i) {
                Fill(items[i], elements[i]);
            }
            break;
        }
        case BindingPropertyType::Structure: {
            const auto count = static_cast<uint32_t>(value.Size());
            auto* entries = count != 0 ? reinterpret_cast<HostStructureEntry*>(
                                             TakeArray(count * sizeof(HostStructureEntry)))
                                       : nullptr;
            out.kind = kHostStructure;
            out.payload.structure.entries = entries;
            out.payload.structure.count = count;
            uint32_t i = 0;
            const auto end = value.MemberEnd();
            for (auto member = value.MemberBegin(); member != end; ++member, ++i) {
                const InternedString* key = member->first;
                if (key->refCount == kEternalRefCount) {
                    // Outlives the record: nothing releases a key of a tree made as one block.
                    entries[i].key = key->text.c_str();
                } else {
                    const uint64_t offset =
                        PlaceText(key, key->text.data(), key->text.size(), key->refCount != 1);
                    entries[i].key = reinterpret_cast<const char*>(texts_ + offset);
                }
                entries[i].ownsKey = 1;
                Fill(entries[i].value, member->second);
            }
            break;
        }
    }
}

}  // namespace Ostrel::Internal
