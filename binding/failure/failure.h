#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/format.h"

namespace Ostrel {

// The error object of the framework: a code, a message and named typed fields that let a reader
// pick details (method, URL, error text) out of a failure without parsing its message.

enum class FailureFieldKind : uint32_t {
    kNone = 0,
    kBool = 1,
    kInt64 = 2,
    kUInt64 = 3,
    kDouble = 4,
    kString = 5,
};

// One typed field. Only the member of `value` named by `kind` is meaningful; `text` is used by
// string fields only.
struct FailureField {
    union Value {
        bool boolean;
        int64_t int64;
        uint64_t uint64;
        double real;
    };

    FailureFieldKind kind = FailureFieldKind::kNone;
    std::string text;
    Value value{.uint64 = 0};

    static FailureField Bool(bool v);
    static FailureField Int64(int64_t v);
    static FailureField UInt64(uint64_t v);
    static FailureField Double(double v);
    static FailureField String(std::string v);
};

// The fields of a Failure by name, each name once, iterated in insertion order: that order is the
// member order of the JSON text form. Failures carry a handful of fields, so a flat list beats a
// hash table here.
class FailureFields {
public:
    using Entry = std::pair<std::string, FailureField>;
    using const_iterator = std::vector<Entry>::const_iterator;

    FailureFields() = default;
    FailureFields(const FailureFields&) = default;
    FailureFields& operator=(const FailureFields&) = default;
    // A moved-from map is always empty.
    FailureFields(FailureFields&& other) noexcept;
    FailureFields& operator=(FailureFields&& other) noexcept;

    // Sets the field of that name; an existing one is replaced where it stands.
    FailureField& Set(std::string_view name, FailureField field);
    // Null when there is no field of that name.
    const FailureField* Find(std::string_view name) const;

    void Reserve(size_t count) { entries_.reserve(count); }
    void Clear() { entries_.clear(); }
    size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

// The name of the integer field that mirrors a non-zero code.
inline constexpr const char kErrorCodeFieldName[] = "errorCode_int";

class Failure {
public:
    // No code, no message, no fields.
    Failure() = default;
    // An owned copy of the message.
    explicit Failure(std::string message);

    // Copies share a constant message and copy an owned one.
    Failure(const Failure&) = default;
    Failure& operator=(const Failure&) = default;
    // Moving takes the owned message and the fields; the source keeps no fields.
    Failure(Failure&& other) noexcept;
    Failure& operator=(Failure&& other) noexcept;
    ~Failure() = default;

    // A text that outlives the Failure (a literal); it is not copied.
    static Failure Constant(const char* message);

    // Null when there is no message.
    const char* Message() const { return ownsMessage_ ? ownedMessage_.c_str() : constantMessage_; }
    void SetMessage(std::string message);
    void SetConstantMessage(const char* message);

    int32_t Code() const { return code_; }
    // A code of 0 changes nothing, so an earlier code stays; any other code is also recorded as
    // the field "errorCode_int".
    void SetErrorCode(int32_t code);

    const FailureFields& Fields() const { return fields_; }
    FailureFields& Fields() { return fields_; }

    // Sets a field, replacing one of the same name. A 32-bit value is stored sign-extended.
    void SetField(const char* name, const int32_t& value);
    void SetField(const char* name, uint32_t value);
    void SetField(const char* name, int64_t value);
    void SetField(const char* name, uint64_t value);
    void SetField(const char* name, double value);
    void SetField(const char* name, bool value);
    void SetField(const char* name, std::string value);
    void SetField(const char* name, const char* value);
    void SetField(const char* name, FailureField field);

private:
    int32_t code_ = 0;
    bool ownsMessage_ = false;
    const char* constantMessage_ = nullptr;
    std::string ownedMessage_;
    FailureFields fields_;
};

// The text form for log lines: empty without a message; the message, or "message (code)" when a
// code is set, while no field other than "errorCode_int" is present; otherwise one compact JSON
// object with "message" first and then the fields in their order. A non-finite double is written
// as null, which keeps the object valid JSON.
[[nodiscard]] std::string FailureToJson(const Failure& failure);

// Format prints a Failure argument as its text form, built for the call and released after it.
uint32_t FormatFailureArgument(FormatArgumentContext& context);

template <>
struct FormatArgumentTraits<Failure> {
    static constexpr FormatArgument kDescriptor{&FormatFailureArgument, &FormatNoInt, 0};
};

}  // namespace Ostrel
