#include "binding/codecs/internal/json_value_builder.h"

#include <bit>
#include <cstring>

#include "binding/codecs/internal/decimal_digits.h"
#include "binding/codecs/internal/decimal_to_double.h"
#include "binding/codecs/internal/yaml_number.h"
#include "common/format.h"
#include "common/nesting_limit.h"

namespace Ostrel::Internal {

JsonValueBuilder::JsonValueBuilder(ZeroByteGuard* guard, JsonTextCache::Entry* textEntries,
                                   uint32_t textEntryCount)
    : texts_(textEntries, textEntryCount), current_(&root_), array_(nullptr), guard_(guard) {}

JsonValueBuilder::~JsonValueBuilder() { Finish(); }

BindingProperty& JsonValueBuilder::Finish() {
    // A tree without an allocator has no records, so the cache holds none.
    if (root_.Allocator() != nullptr) {
        texts_.Release(*root_.GetAllocator());
    }
    return root_;
}

bool JsonValueBuilder::RefuseElement() {
    failure_ = Format("Array exceeds the limit of %1 elements", BindingProperty::kMaxElementCount);
    return false;
}

bool JsonValueBuilder::RefuseMemory() {
    failure_ = "Not enough memory for the elements of an array";
    return false;
}

bool JsonValueBuilder::RefusesText(const char* text, rapidjson::SizeType length) {
    if (guard_ == nullptr || std::memchr(text, 0, length) == nullptr) {
        return false;
    }
    guard_->tripped = true;
    failure_ = "A string or key holds an escaped zero character";
    return true;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Beyond this an exponent makes every mantissa zero or infinite; it only has to stay in range.
constexpr int64_t kExponentCap = 1000000;

// The significant digits of a number token, as many as 64 bits hold exactly (nineteen).
struct JsonMantissa {
    uint64_t value = 0;
    int digits = 0;  // from the first nonzero one
    bool dropped = false;

    static constexpr int kExactDigits = 19;

    // Reads a run of digits. taken counts those that went into value, leading zeros included,
    // and dropped those past the nineteenth.
    const char* Read(const char* p, const char* end, int64_t& taken, int64_t& skipped) {
        for (; value == 0 && p != end && *p == '0'; ++p) {
            ++taken;
        }
        if constexpr (std::endian::native == std::endian::little) {
            uint64_t chunk = 0;
            while (end - p >= 8 && digits <= kExactDigits - 8 &&
                   Internal::AreEightDigits(chunk = Internal::LoadEight(p))) {
                value = value * 100000000 + Internal::EightDigitsValue(chunk);
                digits += 8;
                taken += 8;
                p += 8;
            }
        }
        for (; p != end && IsDigit(*p); ++p) {
            if (digits < kExactDigits) {
                value = value * 10 + static_cast<uint64_t>(*p - '0');
                digits += value != 0 ? 1 : 0;
                ++taken;
            } else {
                ++skipped;
                dropped = true;
            }
        }
        return p;
    }
};

// A whole number of twenty digits or more that 64 bits may still hold, as the reader's own
// conversion would keep it; false when they do not.
bool StoreLongWholeNumber(BindingProperty& target, const char* p, const char* end, bool negative) {
    uint64_t whole = 0;
    for (; p != end; ++p) {
        const auto digit = static_cast<uint64_t>(*p - '0');
        if (whole > (UINT64_MAX - digit) / 10) {
            return false;
        }
        whole = whole * 10 + digit;
    }
    if (!negative) {
        target.SetUnsigned(whole);
        return true;
    }
    if (whole > uint64_t{1} << 63) {
        return false;
    }
    target.SetSigned(static_cast<int64_t>(0 - whole));
    return true;
}

}  // namespace

// One pass over the token: up to nineteen significant digits and the power of ten they are
// scaled by. What the quick conversion cannot settle (more digits, a rare near-tie, powers it
// does not reach) goes to the full decimal reader.
void StoreJsonNumber(BindingProperty& target, const char* text, uint32_t length) {
    const char* p = text;
    const char* end = text + length;
    const bool negative = *p == '-';
    p += negative ? 1 : 0;
    const char* digits = p;
    JsonMantissa mantissa;
    int64_t taken = 0;
    int64_t dropped = 0;
    p = mantissa.Read(p, end, taken, dropped);
    int64_t power = dropped;
    if (p == end) {
        if (!mantissa.dropped) {
            if (!negative) {
                target.SetUnsigned(mantissa.value);
                return;
            }
            if (mantissa.value <= uint64_t{1} << 63) {
                target.SetSigned(static_cast<int64_t>(0 - mantissa.value));
                return;
            }
        } else if (StoreLongWholeNumber(target, digits, end, negative)) {
            return;
        }
    } else {
        if (*p == '.') {
            int64_t fraction = 0;
            int64_t ignored = 0;
            p = mantissa.Read(p + 1, end, fraction, ignored);
            power -= fraction;
        }
        if (p != end) {  // the exponent
            ++p;
            const bool negativeExponent = *p == '-';
            p += *p == '-' || *p == '+' ? 1 : 0;
            int64_t exponent = 0;
            for (; p != end; ++p) {
                if (exponent < kExponentCap) {
                    exponent = exponent * 10 + (*p - '0');
                }
            }
            power += negativeExponent ? -exponent : exponent;
        }
    }
    double value = 0.0;
    if (mantissa.value == 0) {
        target.SetDouble(negative ? -0.0 : 0.0);
        return;
    }
    if (!mantissa.dropped && DecimalToDouble(mantissa.value, power, negative, value)) {
        target.SetDouble(value);
        return;
    }
    (void)ReadWholeDouble(text, length, value);
    target.SetDouble(value);
}

bool JsonValueBuilder::Open(bool structure) {
    // Checked before the reader descends, so its recursion stays as shallow as the limit.
    if (open_.size() >= kMaxNestingDepth) {
        failure_ = kNestingLimitMessage;
        return false;
    }
    if (!Position()) {
        return false;
    }
    // A container kept when it already is one merges a repeated key's values.
    if (structure) {
        current_->MakeStructure();
        array_ = nullptr;
    } else {
        current_->MakeCollection();
        array_ = current_;
    }
    open_.push_back(current_);
    return true;
}

bool JsonValueBuilder::Close() {
    open_.pop_back();
    array_ = !open_.empty() && open_.back()->IsCollection() ? open_.back() : nullptr;
    return true;
}

// The length spares measuring the text again; an escaped zero still ends the stored text.
bool JsonValueBuilder::String(const char* text, rapidjson::SizeType length, bool) {
    if (RefusesText(text, length) || !Position()) {
        return false;
    }
    if (const InternedString* record = texts_.Find(*root_.GetAllocator(), text, length)) {
        current_->SetStringRecord(record);
    } else {
        current_->SetString(text, length);
    }
    return true;
}

bool JsonValueBuilder::Key(const char* text, rapidjson::SizeType length, bool) {
    if (RefusesText(text, length)) {
        return false;
    }
    BindingProperty& structure = *open_.back();
    const InternedString* key = texts_.Find(*root_.GetAllocator(), text, length);
    current_ = key != nullptr ? &structure.MemberByKey(key) : &structure[text];
    return true;
}

}  // namespace Ostrel::Internal
