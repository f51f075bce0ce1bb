#include "binding/codecs/message_pack_reader.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "binding/binding_property.h"
#include "binding/codecs/nesting_limit.h"
#include "common/format.h"
#include "common/hash.h"

namespace Ostrel {

namespace {

// The most elements an array header reserves room for before they are read.
constexpr uint64_t kReservedElements = 64;

// Type bytes 0xC0-0xDF each have a case of their own, numbered from 0; the fix ranges share one
// case each after them. One table look-up and one dense switch then pick any type byte's case.
constexpr uint8_t Case(uint8_t type) { return static_cast<uint8_t>(type - 0xC0); }
constexpr uint8_t kPositiveFixint = 32;
constexpr uint8_t kFixMap = 33;
constexpr uint8_t kFixArray = 34;
constexpr uint8_t kFixStr = 35;
constexpr uint8_t kNegativeFixint = 36;

struct TypeCases {
    uint8_t of[256];
};

constexpr TypeCases MakeTypeCases() {
    TypeCases cases{};
    for (uint32_t type = 0; type < 256; ++type) {
        uint8_t value = kNegativeFixint;
        if (type <= 0x7F) {
            value = kPositiveFixint;
        } else if (type <= 0x8F) {
            value = kFixMap;
        } else if (type <= 0x9F) {
            value = kFixArray;
        } else if (type <= 0xBF) {
            value = kFixStr;
        } else if (type <= 0xDF) {
            value = Case(static_cast<uint8_t>(type));
        }
        cases.of[type] = value;
    }
    return cases;
}

constexpr TypeCases kTypeCases = MakeTypeCases();

// One open container. Scalars, strings and blobs go straight into their element or member and
// never get a frame. A map 32 header announces up to 2^32 - 1 entries, which fits the count.
struct MessagePackFrame {
    BindingProperty* target;
    uint32_t count;  // elements of an array, entries of a map
    uint32_t index;  // elements or entries started so far
    // Elements the collection held before this array: a repeated key's later array overwrites
    // them from index 0, and only beyond them are new elements appended.
    uint32_t kept;
    bool isMap;
};

class MessagePackReader {
public:
    MessagePackReader(const uint8_t* data, uint32_t size) : data_(data), size_(size) {
        frames_.reserve(16);
    }

    BindingResult Read(uint32_t& consumed);

private:
    // Decodes the item at the position into target; a container gets a frame and stays open.
    // False when it failed.
    bool ReadItem(BindingProperty& target);
    // The element or member that receives the next item; false when the root is complete or
    // the data ended.
    bool NextTarget(BindingProperty*& target);
    // The next entry's key into key_; false when it failed.
    bool ReadKey();
    BindingProperty& NextElement(MessagePackFrame& frame);
    void OpenContainer(BindingProperty& target, bool isMap, uint64_t count, uint32_t countPosition);
    // A map or array 16/32 header: the count field, then the container.
    template <typename Count>
    void ReadContainerHeader(BindingProperty& target, bool isMap) {
        const uint32_t countPosition = position_;
        Count count = 0;
        if (ReadField(count)) {
            OpenContainer(target, isMap, count, countPosition);
        }
    }

    // Failures are rare: kept out of line, so the paths that read valid data stay short.
    [[gnu::cold, gnu::noinline]] void Fail(const std::string& message) {
        failed_ = true;
        result_.SetError(message);
    }
    [[gnu::cold, gnu::noinline]] void FailTruncatedField(uint32_t bits);
    [[gnu::cold, gnu::noinline]] void FailTruncatedString(uint32_t length);

    // Big-endian field of sizeof(T) bytes at the position; fails with the truncation message.
    template <typename T>
    bool ReadField(T& out);
    bool ReadLength(uint8_t width, uint32_t& length);
    // A number field stored as float, signed or unsigned by the field's own type.
    template <typename T>
    void ReadNumber(BindingProperty& target);
    // Start of `length` payload bytes, or null (and the result failed) when they are not there.
    const uint8_t* TakeString(uint32_t length);
    const uint8_t* TakeBlob(uint32_t length);
    void ReadText(BindingProperty& target, uint32_t length);

    uint64_t Remaining() const { return size_ - position_; }

    const uint8_t* data_;
    uint32_t size_;
    uint32_t position_ = 0;
    bool failed_ = false;
    BindingResult result_;
    std::vector<MessagePackFrame> frames_;
    // Reused for every key and text, which the tree looks up zero-terminated.
    std::string text_;
};

template <typename T>
bool MessagePackReader::ReadField(T& out) {
    constexpr uint32_t kBytes = sizeof(T);
    if (kBytes > Remaining()) [[unlikely]] {
        FailTruncatedField(kBytes * 8);
        return false;
    }
    if constexpr (kBytes == 1) {
        std::memcpy(&out, data_ + position_, 1);
    } else {
        // Bytes go through an unsigned word of the same size, then byte-swapped from big-endian.
        using Word = std::conditional_t<kBytes == 2, uint16_t,
                                        std::conditional_t<kBytes == 4, uint32_t, uint64_t>>;
        Word word;
        std::memcpy(&word, data_ + position_, kBytes);
        if constexpr (kBytes == 2) {
            word = ByteSwap16(word);
        } else if constexpr (kBytes == 4) {
            word = ByteSwap32(word);
        } else {
            word = ByteSwap64(word);
        }
        std::memcpy(&out, &word, kBytes);
    }
    position_ += kBytes;
    return true;
}

template <typename T>
void MessagePackReader::ReadNumber(BindingProperty& target) {
    T value{};
    if (!ReadField(value)) {
        return;
    }
    if constexpr (std::is_floating_point_v<T>) {
        target.SetDouble(value);
    } else if constexpr (std::is_signed_v<T>) {
        target.SetSigned(value);
    } else {
        target.SetUnsigned(value);
    }
}

bool MessagePackReader::ReadLength(uint8_t width, uint32_t& length) {
    if (width == 1) {
        uint8_t value = 0;
        if (!ReadField(value)) {
            return false;
        }
        length = value;
        return true;
    }
    if (width == 2) {
        uint16_t value = 0;
        if (!ReadField(value)) {
            return false;
        }
        length = value;
        return true;
    }
    return ReadField(length);
}

void MessagePackReader::FailTruncatedField(uint32_t bits) {
    Fail(Format("Invalid MessagePack data. %1-bit integer value at position %2 is truncated.", bits,
                position_));
}

void MessagePackReader::FailTruncatedString(uint32_t length) {
    Fail(Format("Invalid MessagePack data. String of size %1 at position %2 is truncated.", length,
                position_));
}

const uint8_t* MessagePackReader::TakeString(uint32_t length) {
    if (length > Remaining()) [[unlikely]] {
        FailTruncatedString(length);
        return nullptr;
    }
    const uint8_t* start = data_ + position_;
    position_ += length;
    return start;
}

const uint8_t* MessagePackReader::TakeBlob(uint32_t length) {
    if (length > Remaining()) {
        Fail(Format("Invalid MessagePack data. Raw bytes of size %1 at position %2 are truncated.",
                    length, position_));
        return nullptr;
    }
    const uint8_t* start = data_ + position_;
    position_ += length;
    return start;
}

void MessagePackReader::ReadText(BindingProperty& target, uint32_t length) {
    if (const uint8_t* text = TakeString(length)) {
        text_.assign(reinterpret_cast<const char*>(text), length);
        target.SetString(text_.c_str());
    }
}

bool MessagePackReader::ReadKey() {
    const uint8_t type = data_[position_++];
    uint32_t length = 0;
    if (type >= 0xA0 && type <= 0xBF) {
        length = type & 31u;
    } else if (type >= 0xD9 && type <= 0xDB) {
        if (!ReadLength(static_cast<uint8_t>(1u << (type - 0xD9)), length)) {
            return false;
        }
    } else {
        Fail(Format("Invalid MessagePack data at position %1. Map keys must be strings.",
                    position_));
        return false;
    }
    const uint8_t* text = TakeString(length);
    if (text == nullptr) {
        return false;
    }
    text_.assign(reinterpret_cast<const char*>(text), length);
    return true;
}

BindingProperty& MessagePackReader::NextElement(MessagePackFrame& frame) {
    const uint32_t index = frame.index++;
    if (index < frame.kept) {
        return frame.target->ElementData()[index];
    }
    return frame.target->AppendElement();
}

void MessagePackReader::OpenContainer(BindingProperty& target, bool isMap, uint64_t count,
                                      uint32_t countPosition) {
    if (frames_.size() >= kMaxNestingDepth) {
        Fail(Format("Invalid MessagePack data at position %1. %2.", countPosition,
                    kNestingLimitMessage));
        return;
    }
    uint32_t kept = 0;
    if (isMap) {
        // Every key and value takes at least a byte; a map of 2^31 entries or more can never
        // fit in the 32-bit sized data.
        if (count * 2 > UINT32_MAX) {
            Fail(
                Format("Invalid MessagePack data. Map of %1 entries at position %2 does not fit "
                       "in the data.",
                       count, countPosition));
            return;
        }
        target.MakeStructure();
    } else {
        // Fewer elements than announced are read when the data ends first.
        if (count > BindingProperty::kMaxElementCount &&
            Remaining() > BindingProperty::kMaxElementCount) {
            Fail(
                Format("Invalid MessagePack data. Array of %1 elements at position %2 exceeds "
                       "the limit of %3 elements.",
                       count, countPosition, BindingProperty::kMaxElementCount));
            return;
        }
        if (target.IsCollection()) {
            kept = static_cast<uint32_t>(target.Size());
        } else {
            target.MakeCollection();
        }
        // Room for the elements announced, up to a few: the count comes from the data, and
        // every open array of a deep nest would keep its reservation while nothing fills it.
        uint64_t room = count < Remaining() ? count : Remaining();
        (void)target.Reserve(room < kReservedElements ? room : kReservedElements);
    }
    frames_.push_back({&target, static_cast<uint32_t>(count), 0, kept, isMap});
}

bool MessagePackReader::ReadItem(BindingProperty& target) {
    const uint8_t type = data_[position_++];
    switch (kTypeCases.of[type]) {
        case kPositiveFixint:
            target.SetSigned(type);
            break;
        case kNegativeFixint:
            target.SetSigned(static_cast<int8_t>(type));
            break;
        case kFixMap:
            OpenContainer(target, true, type & 15u, position_);
            break;
        case kFixArray:
            OpenContainer(target, false, type & 15u, position_);
            break;
        case kFixStr:
            ReadText(target, type & 31u);
            break;
        case Case(0xC0):
            break;
        case Case(0xC2):
        case Case(0xC3):
            target.SetBool(type - 0xC2);
            break;
        case Case(0xC4):
        case Case(0xC5):
        case Case(0xC6): {
            uint32_t length = 0;
            if (!ReadLength(static_cast<uint8_t>(1u << (type - 0xC4)), length)) {
                break;
            }
            if (const uint8_t* bytes = TakeBlob(length)) {
                target.SetBlob(std::vector<uint8_t>(bytes, bytes + length));
            }
            break;
        }
        case Case(0xCA):
            ReadNumber<float>(target);
            break;
        case Case(0xCB):
            ReadNumber<double>(target);
            break;
        case Case(0xCC):
            ReadNumber<uint8_t>(target);
            break;
        case Case(0xCD):
            ReadNumber<uint16_t>(target);
            break;
        case Case(0xCE):
            ReadNumber<uint32_t>(target);
            break;
        case Case(0xCF):
            ReadNumber<uint64_t>(target);
            break;
        case Case(0xD0):
            ReadNumber<int8_t>(target);
            break;
        case Case(0xD1):
            ReadNumber<int16_t>(target);
            break;
        case Case(0xD2):
            ReadNumber<int32_t>(target);
            break;
        case Case(0xD3):
            ReadNumber<int64_t>(target);
            break;
        case Case(0xD9):
        case Case(0xDA):
        case Case(0xDB): {
            uint32_t length = 0;
            if (ReadLength(static_cast<uint8_t>(1u << (type - 0xD9)), length)) {
                ReadText(target, length);
            }
            break;
        }
        case Case(0xDC):
        case Case(0xDE):
            ReadContainerHeader<uint16_t>(target, type == 0xDE);
            break;
        case Case(0xDD):
        case Case(0xDF):
            ReadContainerHeader<uint32_t>(target, type == 0xDF);
            break;
        default:  // 0xC1, ext 8/16/32, fixext 1..16
            Fail(Format("Invalid MessagePack data at position %1.", position_));
            break;
    }
    return !failed_;
}

bool MessagePackReader::NextTarget(BindingProperty*& target) {
    // The data may end anywhere inside a container: what was read so far stays. A key whose
    // value is missing adds no member.
    while (!frames_.empty()) {
        MessagePackFrame& top = frames_.back();
        if (top.index == top.count) {
            frames_.pop_back();
            continue;
        }
        if (position_ >= size_) {
            return false;
        }
        if (!top.isMap) {
            target = &NextElement(top);
            return true;
        }
        ++top.index;
        if (!ReadKey() || position_ >= size_) {
            return false;
        }
        target = &(*top.target)[text_.c_str()];
        return true;
    }
    return false;
}

BindingResult MessagePackReader::Read(uint32_t& consumed) {
    BindingProperty* target = &result_.value;
    if (position_ < size_) {
        while (ReadItem(*target) && NextTarget(target)) {
        }
    }
    consumed = position_;
    return std::move(result_);
}

}  // namespace

BindingResult ReadMessagePack(uint32_t& consumed, const uint8_t* data, uint32_t size) {
    MessagePackReader reader(data, data != nullptr ? size : 0);
    return reader.Read(consumed);
}

bool LooksLikeMessagePack(const uint8_t* data, uint32_t size) {
    if (data == nullptr || size == 0) {
        return false;
    }
    return (data[0] >= 0x80 && data[0] <= 0x9F) || (data[0] >= 0xDC && data[0] <= 0xDF);
}

}  // namespace Ostrel
