/*
 * Rewrites a template with named placeholders into a positional format and collects the arguments
 * it uses as named fields. FormatNamed scans the template once, copying ordinary text and
 * gathering each braced placeholder or "%" reference into a NamedPlaceholder. When one is
 * complete, EmitPlaceholder converts the argument if asked, settles the field name, records the
 * field and writes the reference. A running counter decides which argument comes next, and a
 * written number resets it. Conversions change the caller's arguments in place, so later
 * references to the same argument see the converted value.
 */
#include "binding/failure/format_named.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "common/format.h"

namespace Ostrel {
namespace {

// The placeholder being read; emptied after every placeholder.
struct NamedPlaceholder {
    std::string name;
    std::string alternative;
    // For a "%" reference this holds the whole text as written, such as "%2$5d"; for a braced
    // placeholder, only the part after ":".
    std::string specification;
    std::string conversion;
    bool typedName = false;
    bool trim = false;
    bool conditional = false;
    bool hasSpecification = false;
    bool positional = false;
    bool hasConversion = false;
};

// Accepts more endings than KindSuffix ever appends: "_long", "_time" and "_ip" can only come from
// the template.
constexpr std::string_view kTypedSuffixes[] = {"_bool", "_int",  "_long", "_float",
                                               "_str",  "_time", "_ip"};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsEmptyArgument(const FailureField& argument) {
    switch (argument.kind) {
        case FailureFieldKind::kBool:
            return !argument.value.boolean;
        case FailureFieldKind::kInt64:
            return argument.value.int64 == 0;
        case FailureFieldKind::kUInt64:
            return argument.value.uint64 == 0;
        case FailureFieldKind::kDouble:
            // NaN compares unequal, so it counts as a value.
            return argument.value.real == 0.0;
        case FailureFieldKind::kString:
            return argument.text.empty();
        case FailureFieldKind::kNone:
            break;
    }
    return true;
}

// printf "%f", without the process locale's decimal point.
std::string FixedText(double value) {
    // The longest finite double has 309 digits before the point; with sign, point and six decimals
    // that makes 317 characters, so the conversion fits.
    char buffer[400];
    std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

void ConvertArgument(NamedPlaceholder& placeholder, FailureField& argument) {
    // A text argument passes through unchanged, and an unknown conversion word has no effect.
    if (placeholder.conversion == "str") {
        switch (argument.kind) {
            case FailureFieldKind::kBool:
                argument.text = argument.value.boolean ? "true" : "false";
                break;
            case FailureFieldKind::kInt64:
                argument.text = std::to_string(argument.value.int64);
                break;
            case FailureFieldKind::kUInt64:
                argument.text = std::to_string(argument.value.uint64);
                break;
            case FailureFieldKind::kDouble:
                argument.text = FixedText(argument.value.real);
                break;
            case FailureFieldKind::kString:
            case FailureFieldKind::kNone:
                break;
        }
        argument.kind = FailureFieldKind::kString;
    } else if (placeholder.conversion == "hex") {
        if (argument.kind == FailureFieldKind::kInt64 ||
            argument.kind == FailureFieldKind::kUInt64) {
            // Both sides of the union share the bits, so a negative value prints as its two's
            // complement.
            Format(argument.text, "%016llX",
                   static_cast<unsigned long long>(argument.value.uint64));
        } else {
            // A non-integer has no hex form and becomes an empty text, which a "?" alternative
            // then replaces.
            argument.text.clear();
        }
        argument.kind = FailureFieldKind::kString;
        // Overrides whatever specification the template gave, so the reference for argument 1
        // reads "%1$016llX".
        placeholder.hasSpecification = true;
        placeholder.specification = "016llX";
    }
}

const char* KindSuffix(FailureFieldKind kind) {
    switch (kind) {
        case FailureFieldKind::kBool:
            return "_bool";
        case FailureFieldKind::kInt64:
        case FailureFieldKind::kUInt64:
            return "_int";
        case FailureFieldKind::kDouble:
            return "_float";
        case FailureFieldKind::kString:
            return "_str";
        case FailureFieldKind::kNone:
            break;
    }
    return "";
}

bool HasTypedSuffix(const std::string& name) {
    size_t underscore = name.rfind('_');
    if (underscore == std::string::npos) {
        return false;
    }
    // Only the part from the last underscore counts: "remote_ip" is already typed, while
    // "retry_count" ends in "_count" and becomes "retry_count_int" for an integer.
    std::string_view tail = std::string_view(name).substr(underscore);
    for (std::string_view suffix : kTypedSuffixes) {
        if (tail == suffix) {
            return true;
        }
    }
    return false;
}

void EmitPlaceholder(NamedPlaceholder& placeholder, uint32_t number, FailureField& argument,
                     std::string& out, FailureFields& fields) {
    // Conversion must come first, because the suffix, the empty test and the recorded field all
    // look at the result. The integer 0 under "str" is the text "0", which is named "_str" and is
    // not empty.
    if (placeholder.hasConversion) {
        ConvertArgument(placeholder, argument);
    }
    if (placeholder.typedName && !HasTypedSuffix(placeholder.name)) {
        placeholder.name += KindSuffix(argument.kind);
    }
    // Returns before recording and trimming, so an empty argument leaves neither a field nor a
    // trimmed output.
    if (placeholder.conditional && IsEmptyArgument(argument)) {
        out += placeholder.alternative;
        return;
    }
    // Positional references never have a name, and a plain "{}" has none either; both use up an
    // argument without recording it.
    if (!placeholder.name.empty()) {
        // A copy, not a move: a later positional reference may take the same argument again.
        fields.Set(placeholder.name, argument);
    }
    // Works on what out already holds, including text from before the FormatNamed call. "a {id!}b"
    // gives "ab", with id recorded as a field.
    if (placeholder.trim) {
        while (!out.empty() && IsBlank(out.back())) {
            out.pop_back();
        }
        return;
    }
    if (placeholder.positional) {
        out += placeholder.specification;
        return;
    }
    // "{a} {b}" becomes "%1 %2"; the "$" appears only when a specification follows.
    out += '%';
    out += std::to_string(number);
    if (placeholder.hasSpecification) {
        out += '$';
        out += placeholder.specification;
    }
}

// The number written right after a "%", or 0 when there is none or it exceeds the count.
uint32_t WrittenArgumentNumber(const char* digits, uint32_t count) {
    if (*digits < '1' || *digits > '9') {
        return 0;
    }
    uint64_t value = 0;
    for (; *digits >= '0' && *digits <= '9'; ++digits) {
        // value is at most count before each step, so the 64-bit product cannot overflow however
        // many digits follow.
        value = value * 10 + static_cast<uint64_t>(*digits - '0');
        if (value > count) {
            return 0;
        }
    }
    return static_cast<uint32_t>(value);
}

// The target follows a fixed rank, not the latest marker: specification, conversion, alternative,
// name. An alternative therefore has to stand before "@" and ":". In "{n?none@str}" the name is
// "n", the alternative "none" and the conversion "str".
void AddOrdinary(NamedPlaceholder& placeholder, char c) {
    if (placeholder.hasSpecification) {
        placeholder.specification += c;
    } else if (placeholder.hasConversion) {
        placeholder.conversion += c;
    } else if (placeholder.conditional) {
        placeholder.alternative += c;
    } else {
        placeholder.name += c;
    }
}

}  // namespace

void FormatNamed(const char* format, FailureField* arguments, uint32_t count, std::string& out,
                 FailureFields& fields) {
    // Only saves reallocations. With null as the format nothing is written or recorded.
    fields.Reserve(fields.Size() + count);
    if (format == nullptr) {
        return;
    }
    NamedPlaceholder placeholder;
    // Arguments are numbered from 1, so argument N sits at arguments[N - 1].
    uint32_t counter = 1;
    bool insideBraces = false;
    const char* position = format;

    while (*position != '\0') {
        const char c = *position;
        if (!insideBraces) {
            // Tested before the single "%", which would otherwise be taken as the start of a
            // reference. Both characters are kept because the output is itself a format.
            if (c == '%' && position[1] == '%') {
                out += "%%";
                position += 2;
            } else if (c == '%') {
                const char* start = position;
                FormatSpec spec;
                spec.argument = counter;
                // A scratch copy, so the parser cannot disturb counter, which is set from the
                // written number below.
                uint32_t sequential = counter;
                // Only the extent of the reference matters here, not whether it parses.
                (void)ParseFormatSpec(position, spec, sequential, count);
                placeholder.specification.assign(start, position);
                placeholder.positional = true;
                uint32_t written = WrittenArgumentNumber(start + 1, count);
                uint32_t number = written != 0 ? written : counter;
                if (number <= count) {
                    EmitPlaceholder(placeholder, number, arguments[number - 1], out, fields);
                }
                placeholder = NamedPlaceholder();
                // With two arguments, "{a}{b}%1{c}" takes 1, 2, 1 and then 2 again, so c records
                // the second argument once more.
                counter = number + 1;
            } else if (c == '{' && position[1] == '{') {
                out += '{';
                position += 2;
            } else if (c == '{') {
                insideBraces = true;
                ++position;
                // "#" has its meaning only directly after the brace; further in it is an ordinary
                // character.
                if (*position == '#') {
                    placeholder.typedName = true;
                    ++position;
                }
            } else if (c == '}') {
                out += '}';
                ++position;
                // Pairs are consumed together, so "}}}" gives two braces: one for the pair and one
                // for the last.
                if (*position == '}') {
                    ++position;
                }
            } else {
                out += c;
                ++position;
            }
            continue;
        }

        // Steps past c before the switch, so position already stands on the escaped character in
        // the backslash case.
        ++position;
        switch (c) {
            case '!':
                placeholder.trim = true;
                break;
            case '?':
                placeholder.conditional = true;
                break;
            case ':':
                placeholder.hasSpecification = true;
                break;
            case '@':
                placeholder.hasConversion = true;
                break;
            case '{':
                break;
            case '\\':
                // A backslash at the very end has nothing to escape; returning here keeps the scan
                // from stepping over the terminator.
                if (*position == '\0') {
                    return;
                }
                // Bypasses the switch, so a marker such as "?" or ":" can be part of a name,
                // alternative, conversion or specification.
                AddOrdinary(placeholder, *position++);
                break;
            case '}':
                if (counter <= count) {
                    EmitPlaceholder(placeholder, counter, arguments[counter - 1], out, fields);
                }
                insideBraces = false;
                // A fresh placeholder clears the flags too; a leftover ":" or "?" would otherwise
                // steer the characters of the next one.
                placeholder = NamedPlaceholder();
                // Advances even when the argument was missing, so the numbering follows the
                // placeholders and not the arguments found.
                ++counter;
                break;
            default:
                AddOrdinary(placeholder, c);
                break;
        }
    }
}

}  // namespace Ostrel
