#include "binding/bridge/host_value_conversion.h"

#include <cstring>
#include <string>

#include "binding/bridge/internal/host_value_block_writer.h"
#include "binding/types/binding_registry.h"
#include "binding/value/binding_property.h"
#include "common/format.h"
#include "common/memory.h"
#include "common/nesting_limit.h"

namespace Ostrel {
namespace {

// A plain character array picks the noexcept overload of SetHostValueResultError, so reporting
// lost memory needs no string to be built.
constexpr char kOutOfMemory[] = "Couldn't convert the value to a host value: out of memory.";

// Returns false in every case, so a caller can write "SetHostString(...) || OutOfMemory(...)" and
// reach it only when the copy failed.
bool OutOfMemory(HostValueResult& error, HostValue& out) {
    FreeHostValue(out);
    SetHostValueResultError(error, kOutOfMemory);
    return false;
}

// On failure out ends up empty at every level, since each level releases its own record before
// returning false.
bool ToHost(HostValueResult& error, HostValue& out, const BindingProperty& value,
            const BindingRegistry* registry) {
    switch (value.GetType()) {
        case BindingPropertyType::Empty:
            FreeHostValue(out);
            return true;
        case BindingPropertyType::Bool:
            SetHostBool(out, value.GetBool() != 0);
            return true;
        case BindingPropertyType::Signed:
            FreeHostValue(out);
            // Set after the release, which zeroes the kind. The number is already 64 bits wide, so
            // it is stored directly instead of being split into halves for SetHostSigned.
            out.kind = kHostSigned;
            out.payload.signedValue = value.GetSigned();
            return true;
        case BindingPropertyType::Unsigned:
            FreeHostValue(out);
            out.kind = kHostUnsigned;
            out.payload.unsignedValue = value.GetUnsigned();
            return true;
        case BindingPropertyType::Float:
            FreeHostValue(out);
            out.kind = kHostFloat;
            out.payload.floatValue = value.GetDouble();
            return true;
        case BindingPropertyType::String:
            // Passed as a C string, so the copy ends at the first zero byte.
            return SetHostString(out, value.GetString().c_str()) || OutOfMemory(error, out);
        case BindingPropertyType::Blob: {
            const std::vector<uint8_t>* bytes = value.GetBlob();
            // The record's count has 32 bits; a larger blob is reported as out of memory instead
            // of being cut short.
            if (bytes->size() > UINT32_MAX) {
                return OutOfMemory(error, out);
            }
            return SetHostBlob(out, bytes->data(), static_cast<uint32_t>(bytes->size())) ||
                   OutOfMemory(error, out);
        }
        case BindingPropertyType::Enum: {
            const BindingEnumValue* record = value.GetEnum();
            // The name is preferred. Without a registry, or for a value it has no name for, the
            // number goes out as a signed value.
            const char* name =
                registry != nullptr
                    ? BindingRegistry::EnumValueName(record->type,
                                                     static_cast<uint32_t>(record->value), registry)
                    : nullptr;
            if (name != nullptr) {
                return SetHostString(out, name) || OutOfMemory(error, out);
            }
            FreeHostValue(out);
            out.kind = kHostSigned;
            out.payload.signedValue = record->value;
            return true;
        }
        case BindingPropertyType::Collection: {
            auto count = static_cast<uint32_t>(value.Size());
            HostValue* items = AllocateHostValues(count);
            // A count of 0 also gives null, which is no failure: the result is an empty
            // collection.
            if (items == nullptr && count != 0) {
                return OutOfMemory(error, out);
            }
            // Owned by out from here, so a failure part way releases what was converted.
            SetHostCollection(out, items, count);
            for (uint32_t i = 0; i < count; ++i) {
                if (!ToHost(error, items[i], value.GetElement(i), registry)) {
                    // Items after the failed one are still zeroed, so releasing the whole array is
                    // fine.
                    FreeHostValue(out);
                    return false;
                }
            }
            return true;
        }
        case BindingPropertyType::Structure: {
            auto count = static_cast<uint32_t>(value.Size());
            HostStructureEntry* entries = AllocateHostEntries(count);
            if (entries == nullptr && count != 0) {
                return OutOfMemory(error, out);
            }
            // Handed over before the loop for the same reason as a collection's items: a failure
            // then releases the keys and values made so far.
            SetHostStructure(out, entries, count);
            uint32_t i = 0;
            // i runs in step with the iterator, so Size() must equal the number of members visited
            // or the writes would leave the array.
            for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member, ++i) {
                // Copied because the text belongs to the property's key record, which the host
                // record may outlive.
                entries[i].key = MemStrDup(member->first->text.c_str());
                if (entries[i].key == nullptr) {
                    return OutOfMemory(error, out);
                }
                // Set only once the copy exists; after a failed copy it is still 0 and the release
                // skips the key.
                entries[i].ownsKey = 1;
                if (!ToHost(error, entries[i].value, member->second, registry)) {
                    FreeHostValue(out);
                    return false;
                }
            }
            return true;
        }
    }
    // Each case above returns, so only a type value outside them gets here, and out stays as it
    // came.
    return true;
}

// Reads one host record tree into a property. The name serves only the messages and is kept as a
// pointer, so it must outlive the reader; error is written only on failure.
class HostValueReader {
public:
    HostValueReader(HostValueResult& error, const char* name)
        : error_(error), name_(name != nullptr ? name : "") {}

    // depth is the number of containers around this record: 0 for the root, one more for each
    // collection or structure entered.
    bool Read(BindingProperty& out, const HostValue& in, uint32_t depth) {
        uint32_t kind = in.kind;
        switch (kind) {
            case kHostEmpty:
                out.Destroy();
                return true;
            case kHostBool:
                // Any nonzero byte pattern from the host becomes exactly 1.
                out.SetBool(in.payload.boolean != 0 ? 1 : 0);
                return true;
            case kHostSigned:
                out.SetSigned(in.payload.signedValue);
                return true;
            case kHostUnsigned:
                out.SetUnsigned(in.payload.unsignedValue);
                return true;
            case kHostFloat:
                out.SetDouble(in.payload.floatValue);
                return true;
            // Borrowed and owned data are read alike: the bytes are copied and the input record is
            // neither changed nor released.
            case kHostBorrowedString:
            case kHostOwnedString:
                return ReadString(out, in.payload.string.text, in.payload.string.length);
            case kHostBorrowedBlob:
            case kHostOwnedBlob:
                return ReadBlob(out, in.payload.blob.bytes, in.payload.blob.count);
            case kHostCollection:
                return ReadCollection(out, in.payload.collection.items, in.payload.collection.count,
                                      depth);
            case kHostStructure:
                return ReadStructure(out, in.payload.structure.entries, in.payload.structure.count,
                                     depth);
            default:
                return Fail(
                    Format("Couldn't assign value to '%1' of type object because the "
                           "input is of an incompatible type '%2'.",
                           name_, HostValueKindName(kind)));
        }
    }

private:
    bool Fail(const std::string& message) {
        SetHostValueResultError(error_, message);
        return false;
    }

    // The kind only picks the word in the message. Borrowed and owned share one word, so callers
    // pass the borrowed kind for both.
    bool FailNoData(uint32_t kind) {
        return Fail(Format("Couldn't assign value to '%1' because the input %2 has no data.", name_,
                           HostValueKindName(kind)));
    }

    // The text ends at its length, or at a zero byte before it.
    bool ReadString(BindingProperty& out, const char* text, uint32_t length) {
        if (text == nullptr && length != 0) {
            return FailNoData(kHostBorrowedString);
        }
        // The search is bounded by length, so text needs no terminator. "ab\0cd" with length 5
        // gives size 2; "abc" with length 3 has no zero byte and gives 3.
        const void* zero = length != 0 ? std::memchr(text, 0, length) : nullptr;
        size_t size =
            zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text) : length;
        out.SetString(std::string(text != nullptr ? text : "", size));
        return true;
    }

    bool ReadBlob(BindingProperty& out, const uint8_t* bytes, uint32_t count) {
        if (bytes == nullptr && count != 0) {
            return FailNoData(kHostBorrowedBlob);
        }
        // With a count of 0, bytes may be null and is not used.
        out.SetBlob(count != 0 ? std::vector<uint8_t>(bytes, bytes + count)
                               : std::vector<uint8_t>());
        return true;
    }

    // Checked before a container is opened. Were the limit 3, depths 0, 1 and 2 would pass and 3
    // would fail. This bounds the recursion even if a host record leads back to itself.
    bool EnterContainer(uint32_t depth) {
        if (depth >= kMaxNestingDepth) {
            return Fail(Format("Couldn't assign value to '%1': %2.", name_, kNestingLimitMessage));
        }
        return true;
    }

    bool ReadCollection(BindingProperty& out, const HostValue* items, uint32_t count,
                        uint32_t depth) {
        if (!EnterContainer(depth)) {
            return false;
        }
        // This and the null check come before MakeCollection, so a bad count or pointer from the
        // host fails with out untouched and nothing reserved.
        if (count > BindingProperty::kMaxElementCount) {
            return Fail(Format(
                "Couldn't assign value to '%1': the collection's %2 elements exceed the limit "
                "of %3.",
                name_, count, BindingProperty::kMaxElementCount));
        }
        if (items == nullptr && count != 0) {
            return FailNoData(kHostCollection);
        }
        out.MakeCollection();
        (void)out.Reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            // Items are read straight into out, so a failure leaves those read before it in place.
            if (!Read(out[i], items[i], depth + 1)) {
                return false;
            }
        }
        return true;
    }

    bool ReadStructure(BindingProperty& out, const HostStructureEntry* entries, uint32_t count,
                       uint32_t depth) {
        if (!EnterContainer(depth)) {
            return false;
        }
        if (entries == nullptr && count != 0) {
            return FailNoData(kHostStructure);
        }
        out.MakeStructure();
        for (uint32_t i = 0; i < count; ++i) {
            const char* key = entries[i].key;
            // Checked entry by entry, before the key is used to reach a member; earlier entries
            // are already in out by then.
            if (key == nullptr) {
                return Fail(Format(
                    "Couldn't assign value to '%1' because a structure entry has no key.", name_));
            }
            if (!Read(out[key], entries[i].value, depth + 1)) {
                return false;
            }
        }
        return true;
    }

    HostValueResult& error_;
    const char* name_;
};

bool WriteThrough(Internal::HostValueBlockWriter& writer, HostValueResult& error, HostValue& out,
                  const BindingProperty& value, const BindingRegistry* registry) {
    switch (writer.Write(out, value)) {
        case Internal::HostValueBlockWriter::Outcome::Written:
            return true;
        case Internal::HostValueBlockWriter::Outcome::OutOfMemory:
            return OutOfMemory(error, out);
        case Internal::HostValueBlockWriter::Outcome::Small:
            break;
    }
    return ToHost(error, out, value, registry);
}

}  // namespace

bool ToHostValue(HostValueResult& error, HostValue& out, const BindingProperty& value,
                 const BindingRegistry* registry) {
    Internal::HostValueBlockWriter writer(registry);
    return WriteThrough(writer, error, out, value, registry);
}

bool ToHostValueBorrowing(HostValueResult& error, HostValue& out, const BindingProperty& value,
                          const BindingRegistry* registry, const BindingProperty& placeholder,
                          const HostValue& borrowed) {
    Internal::HostValueBlockWriter writer(registry);
    writer.Borrow(&placeholder, borrowed);
    return WriteThrough(writer, error, out, value, registry);
}

// Starts at depth 0. When it returns false, out may be partly filled, so its content should not be
// relied on.
bool FromHostValue(HostValueResult& error, BindingProperty& out, const HostValue& in,
                   const char* name) {
    return HostValueReader(error, name).Read(out, in, 0);
}

}  // namespace Ostrel
