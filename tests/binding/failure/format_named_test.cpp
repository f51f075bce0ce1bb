/*
 * Checks FormatNamed from both sides: the template it rewrites into numbered references such as %1
 * or %1$016llX, and the fields it records under the placeholder names. A table pairs templates and
 * arguments with both expected results, and Describe flattens the recorded map into one string, so
 * names, kinds, values and order are compared at once. Two further tests start from outputs that
 * already hold something and feed a rewritten template to Format.
 */
#include "binding/failure/format_named.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/format.h"

namespace Ostrel {
namespace {

// One short constructor per kind keeps the table rows readable. I(5) and U(5) build different
// kinds, so a row can tell a signed 5 from an unsigned one.
FailureField S(const char* text) { return FailureField::String(text); }
FailureField I(int64_t v) { return FailureField::Int64(v); }
FailureField U(uint64_t v) { return FailureField::UInt64(v); }
FailureField D(double v) { return FailureField::Double(v); }
FailureField B(bool v) { return FailureField::Bool(v); }

// "name=kind:value" per field, in map order, joined by ";".
std::string Describe(const FailureFields& fields) {
    std::string text;
    for (const FailureFields::Entry& entry : fields) {
        // Each entry adds at least its '=', so the text is empty only before the first one and no
        // separator leads or trails.
        if (!text.empty()) {
            text += ';';
        }
        text += entry.first + '=';
        const FailureField& field = entry.second;
        // The kind says which member holds the value, so only that one is read. The prefix
        // separates kinds that print alike: 5 becomes i:5 or u:5.
        switch (field.kind) {
            case FailureFieldKind::kBool:
                text += field.value.boolean ? "b:true" : "b:false";
                break;
            case FailureFieldKind::kInt64:
                text += "i:" + std::to_string(field.value.int64);
                break;
            case FailureFieldKind::kUInt64:
                text += "u:" + std::to_string(field.value.uint64);
                break;
            case FailureFieldKind::kDouble:
                // std::to_string prints six decimals, hence 0.5 appears as 0.500000 in the table.
                text += "d:" + std::to_string(field.value.real);
                break;
            case FailureFieldKind::kString:
                text += "s:" + field.text;
                break;
            case FailureFieldKind::kNone:
                text += "none";
                break;
        }
    }
    return text;
}

struct NamedCase {
    const char* format;
    std::vector<FailureField> arguments;
    const char* output;
    const char* fields;
};

TEST(FormatNamed, RewritesTemplatesAndRecordsFields) {
    // NaN is not equal to zero, so a conditional placeholder counts it as present and records it,
    // unlike 0.0 and -0.0, which give the fallback text.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Arguments go to placeholders by position: "{a} {a}" sets the name twice, ending as y, while
    // the text keeps %1 and %2. Placeholders beyond the last argument leave nothing, so "{a} {b}
    // {c}" with one argument becomes %1 and two spaces. A literal reference moves the count: after
    // %2$s the next placeholder is number 3. With @hex the field is stored as 16 digits, 0xAB as
    // 00000000000000AB, though the reference still formats the original argument.
    const std::vector<NamedCase> cases = {
        // Plain placeholders, in order of appearance.
        {"Error response for {method} {url}: {error}",
         {S("GET"), S("/x"), S("Not found")},
         "Error response for %1 %2: %3",
         "method=s:GET;url=s:/x;error=s:Not found"},
        {"", {S("a")}, "", ""},
        {"no placeholders", {}, "no placeholders", ""},
        {"{}", {S("a")}, "%1", ""},
        {"{{name}}", {S("a")}, "{name}", ""},
        {"a}b a}}b", {}, "a}b a}b", ""},
        {"{{#x}", {}, "{#x}", ""},
        {"{a}5", {S("x")}, "%15", "a=s:x"},
        {"{a} {b} {c}", {S("x")}, "%1  ", "a=s:x"},
        {"{a} {a}", {S("x"), S("y")}, "%1 %2", "a=s:y"},
        {"{a\\}b}", {S("x")}, "%1", "a}b=s:x"},
        {"{a{b}", {S("x")}, "%1", "ab=s:x"},
        {"x {a", {S("x")}, "x ", ""},
        {"x {a\\", {S("x")}, "x ", ""},
        // Typed names.
        {"{#count}", {I(5)}, "%1", "count_int=i:5"},
        {"{#count_int}", {I(5)}, "%1", "count_int=i:5"},
        {"{#count}", {U(5)}, "%1", "count_int=u:5"},
        {"{#flag}", {B(true)}, "%1", "flag_bool=b:true"},
        {"{#ratio}", {D(0.5)}, "%1", "ratio_float=d:0.500000"},
        {"{#name}", {S("n")}, "%1", "name_str=s:n"},
        {"{#count_str}", {I(5)}, "%1", "count_str=i:5"},
        {"{#at_time}{#peer_ip}{#big_long}{#f_float}{#b_bool}",
         {I(1), S("p"), I(2), I(3), I(4)},
         "%1%2%3%4%5",
         "at_time=i:1;peer_ip=s:p;big_long=i:2;f_float=i:3;b_bool=i:4"},
        {"{#size_in}{#_int_x}", {S("a"), S("b")}, "%1%2", "size_in_str=s:a;_int_x_str=s:b"},
        {"{#}", {I(1)}, "%1", "_int=i:1"},
        {"{#empty}", {FailureField{}}, "%1", "empty=none"},
        // Specifications and conversions.
        {"{size:5d}", {S("a")}, "%1$5d", "size=s:a"},
        {"{size:}", {S("a")}, "%1$", "size=s:a"},
        {"{id@hex}", {U(0xABu)}, "%1$016llX", "id=s:00000000000000AB"},
        {"{id@hex}", {I(-1)}, "%1$016llX", "id=s:FFFFFFFFFFFFFFFF"},
        {"{id@hex}", {S("abc")}, "%1$016llX", "id=s:"},
        {"{id:5d@hex}", {U(1)}, "%1$5dhex", "id=u:1"},
        {"{#id@hex}", {U(0xFFu)}, "%1$016llX", "id_str=s:00000000000000FF"},
        {"{v@str}{w@str}{x@str}{y@str}{z@str}",
         {B(false), I(-42), U(18446744073709551615u), D(1.5), S("t")},
         "%1%2%3%4%5",
         "v=s:false;w=s:-42;x=s:18446744073709551615;y=s:1.500000;z=s:t"},
        {"{#n@str}", {I(7)}, "%1", "n_str=s:7"},
        {"{x@other}", {I(3)}, "%1", "x=i:3"},
        // Conditionals.
        {"{note?none}", {S("")}, "none", ""},
        {"{note?none}", {S("there")}, "%1", "note=s:there"},
        {"[{a?-}{b?-}{c?-}{d?-}{e?-}{f?-}]",
         {B(false), I(0), U(0), D(0.0), D(-0.0), S("")},
         "[------]",
         ""},
        {"{a?-}{b?-}{c?-}{d?-}",
         {B(true), I(-1), D(nan), U(2)},
         "%1%2%3%4",
         "a=b:true;b=i:-1;c=d:nan;d=u:2"},
        {"{a} {b?none}", {S("x")}, "%1 ", "a=s:x"},
        {"{a\\?b?c\\}}", {S("")}, "c}", ""},
        // Trim.
        {"Total: {!detail}", {S("d")}, "Total:", "detail=s:d"},
        {"a \t\n\v\f\r{!x}b", {S("d")}, "ab", "x=s:d"},
        {"{!x?gone}", {S("")}, "gone", ""},
        // Positional references and percent signs.
        {"100%% {a}", {S("x")}, "100%% %1", "a=s:x"},
        {"%s and {b}", {S("x"), S("y")}, "%s and %2", "b=s:y"},
        {"%2$s {a}", {S("x"), S("y"), S("z")}, "%2$s %3", "a=s:z"},
        {"%1 {a}", {S("x"), S("y")}, "%1 %2", "a=s:y"},
        {"%9$s {a}", {S("x"), S("y")}, "%9$s %2", "a=s:y"},
        {"{a} %", {S("x"), S("y")}, "%1 %", "a=s:x"},
        {"{a} %s", {S("x")}, "%1 ", "a=s:x"},
        {"%-08.3lld|", {I(1)}, "%-08.3lld|", ""},
        // A positional reference can take an argument a field already holds; both keep it.
        {"{a} {b} %1$s {c}", {S("x"), S("y")}, "%1 %2 %1$s %2", "a=s:x;b=s:y;c=s:y"},
    };
    for (const NamedCase& c : cases) {
        // The row is const, so the copy gives a mutable data() pointer and leaves the table as
        // written.
        std::vector<FailureField> arguments = c.arguments;
        // Both outputs start afresh for each row, because FormatNamed appends to what they hold.
        std::string out;
        FailureFields fields;
        // A row without arguments may pass a null data() pointer; the count of 0 goes with it.
        FormatNamed(c.format, arguments.data(), static_cast<uint32_t>(arguments.size()), out,
                    fields);
        // The template is printed because a failure inside the loop would not otherwise say which
        // row it came from.
        EXPECT_EQ(out, c.output) << "template: " << c.format;
        EXPECT_EQ(Describe(fields), c.fields) << "template: " << c.format;
    }
}

TEST(FormatNamed, AppendsToWhatTheCallerHolds) {
    std::string out = "head:";
    FailureFields fields;
    fields.Set("old", FailureField::Int64(1));
    // The name a is taken before the call: the new string replaces this Int64 but keeps its second
    // place, while b is added at the end.
    fields.Set("a", FailureField::Int64(2));
    FailureField arguments[] = {S("x"), S("y")};
    // Numbering follows the arguments, not the text already in out: b stands first in the template
    // and takes %1 with x, then a takes %2 with y.
    FormatNamed("{b}{a}", arguments, 2, out, fields);
    EXPECT_EQ(out, "head:%1%2");
    EXPECT_EQ(Describe(fields), "old=i:1;a=s:y;b=s:x");

    // An empty and a null template both leave the text and the three fields as they were.
    FormatNamed("", arguments, 2, out, fields);
    FormatNamed(nullptr, arguments, 2, out, fields);
    EXPECT_EQ(out, "head:%1%2");
    EXPECT_EQ(fields.Size(), 3u);
}

TEST(FormatNamed, RewrittenTemplateFormatsWithTheSameArguments) {
    FailureField arguments[] = {U(0x1234u), S("/path"), I(0)};
    std::string format;
    FailureFields fields;
    // The zero makes the third placeholder fall back to its own text, leading space included, so
    // argument 3 gets neither a reference nor a field.
    FormatNamed("id {id@hex} at {#where}{code? (no code)}", arguments, 3, format, fields);
    EXPECT_EQ(format, "id %1$016llX at %2 (no code)");
    // Format is given the original values, not the recorded fields: id was recorded as a string,
    // but %1$016llX still needs the 64-bit integer. The third value is passed although nothing
    // refers to it.
    EXPECT_EQ(Format(format.c_str(), uint64_t{0x1234u}, std::string("/path"), 0),
              "id 0000000000001234 at /path (no code)");
    EXPECT_EQ(Describe(fields), "id=s:0000000000001234;where_str=s:/path");
}

}  // namespace
}  // namespace Ostrel
