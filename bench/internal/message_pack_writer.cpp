/*
 * Turns a parsed JSON value into MessagePack bytes by walking it recursively. Write picks the form
 * from the JSON type and calls itself for array elements and member values, while Header, String
 * and Number choose the shortest prefix that holds the count, length or number. All output is
 * appended to one vector owned by WriteMessagePack, so the order of the calls is the order of the
 * bytes.
 */
#include "bench/internal/message_pack_writer.h"

#include <cstring>

namespace Ostrel::Bench {
namespace {

class MessagePackWriter {
public:
    explicit MessagePackWriter(std::vector<uint8_t>& out) : out_(out) {}

    void Write(const rapidjson::Value& value) {
        switch (value.GetType()) {
            case rapidjson::kNullType:
                Byte(0xC0);
                break;
            case rapidjson::kFalseType:
                Byte(0xC2);
                break;
            case rapidjson::kTrueType:
                Byte(0xC3);
                break;
            case rapidjson::kStringType:
                String(value.GetString(), value.GetStringLength());
                break;
            case rapidjson::kNumberType:
                Number(value);
                break;
            case rapidjson::kArrayType:
                // The count goes out before the elements, because a MessagePack array or map has
                // no end mark.
                Header(value.Size(), 0x90, 0xDC);
                for (const auto& element : value.GetArray()) {
                    Write(element);
                }
                break;
            case rapidjson::kObjectType:
                Header(value.MemberCount(), 0x80, 0xDE);
                for (const auto& member : value.GetObject()) {
                    String(member.name.GetString(), member.name.GetStringLength());
                    Write(member.value);
                }
                break;
        }
    }

private:
    void Byte(uint8_t byte) { out_.push_back(byte); }

    // Big-endian, as MessagePack stores every multi-byte field.
    void BigEndian(uint64_t bits, int bytes) {
        // Starts at the highest byte wanted: 0x0102 in two bytes gives shift 8, then 0, and so 01
        // 02. Higher bits of the value are dropped by the cast.
        for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
            Byte(static_cast<uint8_t>(bits >> shift));
        }
    }

    // fix form for counts up to 15, else the 16- or 32-bit form (fix16 + 1 is the 32-bit one).
    void Header(uint32_t count, uint8_t fix, uint8_t wide16) {
        // The low four bits of the fix form hold the count: a map of 5 is 0x80 | 5 = 0x85, while
        // one of 20 becomes DE 00 14.
        if (count < 16) {
            Byte(static_cast<uint8_t>(fix | count));
        } else if (count <= 0xFFFF) {
            Byte(wide16);
            BigEndian(count, 2);
        } else {
            Byte(static_cast<uint8_t>(wide16 + 1));
            BigEndian(count, 4);
        }
    }

    // The length counts bytes, not characters. Up to 31 fits in the prefix itself; 40 bytes start
    // with D9 28. The text is copied by length without a terminator, so embedded null characters
    // survive.
    void String(const char* text, uint32_t length) {
        if (length < 32) {
            Byte(static_cast<uint8_t>(0xA0 | length));
        } else if (length <= 0xFF) {
            Byte(0xD9);
            BigEndian(length, 1);
        } else if (length <= 0xFFFF) {
            Byte(0xDA);
            BigEndian(length, 2);
        } else {
            Byte(0xDB);
            BigEndian(length, 4);
        }
        out_.insert(out_.end(), text, text + length);
    }

    void Number(const rapidjson::Value& value) {
        // True for every integer that is not negative, whatever width it was parsed as, so the
        // signed branch below sees negative numbers only.
        if (value.IsUint64()) {
            uint64_t number = value.GetUint64();
            if (number < 128) {
                Byte(static_cast<uint8_t>(number));
            } else if (number <= 0xFF) {
                Byte(0xCC);
                BigEndian(number, 1);
            } else if (number <= 0xFFFF) {
                Byte(0xCD);
                BigEndian(number, 2);
            } else if (number <= 0xFFFFFFFFu) {
                Byte(0xCE);
                BigEndian(number, 4);
            } else {
                Byte(0xCF);
                BigEndian(number, 8);
            }
        } else if (value.IsInt64()) {
            int64_t number = value.GetInt64();
            // The two's complement bits serve every width, as BigEndian keeps only the low bytes:
            // -5 is the single byte FB, and -200 becomes D1 FF 38.
            uint64_t bits = static_cast<uint64_t>(number);
            if (number >= -32) {
                Byte(static_cast<uint8_t>(bits));
            } else if (number >= INT8_MIN) {
                Byte(0xD0);
                BigEndian(bits, 1);
            } else if (number >= INT16_MIN) {
                Byte(0xD1);
                BigEndian(bits, 2);
            } else if (number >= INT32_MIN) {
                Byte(0xD2);
                BigEndian(bits, 4);
            } else {
                Byte(0xD3);
                BigEndian(bits, 8);
            }
        } else {
            // Reached by numbers held as floating point, and 1.0 stays a float even though an
            // integer would be shorter. memcpy takes the bit pattern without breaking the aliasing
            // rules.
            double number = value.GetDouble();
            uint64_t bits;
            std::memcpy(&bits, &number, sizeof bits);
            Byte(0xCB);
            BigEndian(bits, 8);
        }
    }

    // A reference, so the vector has to outlive the writer.
    std::vector<uint8_t>& out_;
};

}  // namespace

std::vector<uint8_t> WriteMessagePack(const rapidjson::Value& value) {
    std::vector<uint8_t> out;
    MessagePackWriter(out).Write(value);
    return out;
}

}  // namespace Ostrel::Bench
