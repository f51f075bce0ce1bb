/*
 * Implements an error value made of a code, a message and typed named fields, and renders it as
 * text. The SetField overloads wrap their value in a FailureField of the matching kind and pass it
 * to FailureFields::Set, which keeps names unique and in insertion order. The message is either an
 * owned string or a borrowed constant, and one flag says which of them counts. FailureToJson reads
 * all of this back and picks plain text or a JSON object, and FormatFailureArgument lets Format
 * print a Failure that way.
 */
#include "binding/failure/failure.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstring>

namespace Ostrel {

FailureField FailureField::Bool(bool v) {
    FailureField field;
    field.kind = FailureFieldKind::kBool;
    // Only the boolean is written; the other bytes of the union keep the zero from the default
    // initializer.
    field.value.boolean = v;
    return field;
}

FailureField FailureField::Int64(int64_t v) {
    FailureField field;
    field.kind = FailureFieldKind::kInt64;
    field.value.int64 = v;
    return field;
}

FailureField FailureField::UInt64(uint64_t v) {
    FailureField field;
    field.kind = FailureFieldKind::kUInt64;
    field.value.uint64 = v;
    return field;
}

FailureField FailureField::Double(double v) {
    FailureField field;
    field.kind = FailureFieldKind::kDouble;
    field.value.real = v;
    return field;
}

FailureField FailureField::String(std::string v) {
    FailureField field;
    field.kind = FailureFieldKind::kString;
    field.text = std::move(v);
    return field;
}

FailureFields::FailureFields(FailureFields&& other) noexcept : entries_(std::move(other.entries_)) {
    other.entries_.clear();
}

FailureFields& FailureFields::operator=(FailureFields&& other) noexcept {
    // Without this test, a self-move would clear the object's own entries.
    if (this != &other) {
        entries_ = std::move(other.entries_);
        other.entries_.clear();
    }
    return *this;
}

// Linear search, then replace in place or append, so a name keeps its first position when set
// again. The name is copied on append and need not outlive the call. The returned reference is
// valid only until a later append makes the vector grow.
FailureField& FailureFields::Set(std::string_view name, FailureField field) {
    for (Entry& entry : entries_) {
        if (entry.first == name) {
            entry.second = std::move(field);
            return entry.second;
        }
    }
    entries_.emplace_back(std::string(name), std::move(field));
    return entries_.back().second;
}

const FailureField* FailureFields::Find(std::string_view name) const {
    for (const Entry& entry : entries_) {
        if (entry.first == name) {
            return &entry.second;
        }
    }
    return nullptr;
}

Failure::Failure(std::string message) : ownsMessage_(true), ownedMessage_(std::move(message)) {}

// The source keeps its code, constant pointer and ownership flag. After an owned message has been
// moved out, Message() on the source is therefore still non-null, but its text is unspecified.
Failure::Failure(Failure&& other) noexcept
    : code_(other.code_),
      ownsMessage_(other.ownsMessage_),
      constantMessage_(other.constantMessage_),
      ownedMessage_(std::move(other.ownedMessage_)),
      fields_(std::move(other.fields_)) {}

Failure& Failure::operator=(Failure&& other) noexcept {
    if (this != &other) {
        code_ = other.code_;
        ownsMessage_ = other.ownsMessage_;
        constantMessage_ = other.constantMessage_;
        ownedMessage_ = std::move(other.ownedMessage_);
        fields_ = std::move(other.fields_);
    }
    return *this;
}

Failure Failure::Constant(const char* message) {
    Failure failure;
    failure.SetConstantMessage(message);
    return failure;
}

void Failure::SetMessage(std::string message) {
    // An empty string still counts as a message: Message() then returns "" and not null.
    ownedMessage_ = std::move(message);
    ownsMessage_ = true;
    constantMessage_ = nullptr;
}

void Failure::SetConstantMessage(const char* message) {
    // The pointer must not come from this object's own Message() while the message is owned,
    // because that text is cleared below. Passing null leaves the Failure without a message.
    constantMessage_ = message;
    ownsMessage_ = false;
    ownedMessage_.clear();
}

void Failure::SetErrorCode(int32_t code) {
    if (code == 0) {
        return;
    }
    // Code and field are brought into step only here; setting the field directly, or clearing the
    // fields, leaves code_ as it was.
    code_ = code;
    SetField(kErrorCodeFieldName, code);
}

void Failure::SetField(const char* name, const int32_t& value) {
    fields_.Set(name, FailureField::Int64(value));
}

void Failure::SetField(const char* name, uint32_t value) {
    fields_.Set(name, FailureField::UInt64(value));
}

void Failure::SetField(const char* name, int64_t value) {
    fields_.Set(name, FailureField::Int64(value));
}

void Failure::SetField(const char* name, uint64_t value) {
    fields_.Set(name, FailureField::UInt64(value));
}

void Failure::SetField(const char* name, double value) {
    fields_.Set(name, FailureField::Double(value));
}

void Failure::SetField(const char* name, bool value) {
    fields_.Set(name, FailureField::Bool(value));
}

void Failure::SetField(const char* name, std::string value) {
    fields_.Set(name, FailureField::String(std::move(value)));
}

// Needed as its own overload: a string literal would otherwise prefer the standard pointer-to-bool
// conversion over building a std::string, and be stored as true. Null is stored as an empty text.
void Failure::SetField(const char* name, const char* value) {
    fields_.Set(name, FailureField::String(value != nullptr ? value : ""));
}

void Failure::SetField(const char* name, FailureField field) {
    fields_.Set(name, std::move(field));
}

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void WriteFieldValue(JsonWriter& writer, const FailureField& field) {
    switch (field.kind) {
        case FailureFieldKind::kBool:
            writer.Bool(field.value.boolean);
            return;
        case FailureFieldKind::kInt64:
            writer.Int64(field.value.int64);
            return;
        case FailureFieldKind::kUInt64:
            writer.Uint64(field.value.uint64);
            return;
        case FailureFieldKind::kDouble:
            // The writer refuses NaN and infinities after the member name is out, which would
            // leave a name without a value.
            if (std::isfinite(field.value.real)) {
                writer.Double(field.value.real);
            } else {
                writer.Null();
            }
            return;
        case FailureFieldKind::kString:
            writer.String(field.text.data(), static_cast<rapidjson::SizeType>(field.text.size()));
            return;
        case FailureFieldKind::kNone:
            break;
    }
    writer.Null();
}

bool HasOnlyCodeField(const FailureFields& fields) {
    // Names are unique, so with one entry it is enough to look at the first name.
    return fields.Empty() || (fields.Size() == 1 && fields.begin()->first == kErrorCodeFieldName);
}

}  // namespace

std::string FailureToJson(const Failure& failure) {
    const char* message = failure.Message();
    // Without a message the result is empty, even when a code or fields are set.
    if (message == nullptr) {
        return std::string();
    }
    if (HasOnlyCodeField(failure.Fields())) {
        if (failure.Code() == 0) {
            return std::string(message);
        }
        std::string text;
        // Message "timeout" with code 5 gives "timeout (5)".
        Format(text, "%1 (%2)", message, failure.Code());
        return text;
    }
    // Message "timeout", code 5, then a field url of "a" give
    // {"message":"timeout","errorCode_int":5,"url":"a"}. The code needs no handling of its own
    // here, since SetErrorCode recorded it as a field.
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("message");
    writer.String(message, static_cast<rapidjson::SizeType>(std::strlen(message)));
    for (const FailureFields::Entry& entry : failure.Fields()) {
        writer.Key(entry.first.data(), static_cast<rapidjson::SizeType>(entry.first.size()));
        WriteFieldValue(writer, entry.second);
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

uint32_t FormatFailureArgument(FormatArgumentContext& context) {
    // The text lives only for this call, so FormatTextArgument has to finish with it before
    // returning.
    const std::string text = FailureToJson(*static_cast<const Failure*>(context.argument));
    return FormatTextArgument(context, text.c_str());
}

}  // namespace Ostrel
