/*
 * Checks formatting at three levels: Format with whole texts, FormatPositional with a caller's
 * buffer, and ParseFormatSpec by itself. Tables of Case rows compute their results while the table
 * is built, and ExpectCases then compares them and names a failing row by its label. Point and
 * Probe each bring a format function through a FormatArgumentTraits specialization, and both
 * functions pass their text on to FormatTextArgument. Probe's function also leaves what it was
 * given in gSeen and gSeenSpec, so a test has to read these before another Probe is formatted.
 */
#include "common/format.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace Ostrel {
namespace {

// A type outside the built-in table, printed through its text form like the framework's own
// value types.
struct Point {
    int x;
    int y;
};

// The whole value becomes text first and FormatTextArgument then applies the outer placeholder to
// it, so a width counts for the value and not for x or y: Point{1, -2} under %1$9s gives the six
// characters "(1,-2)" with three spaces before them.
uint32_t FormatPointArgument(FormatArgumentContext& context) {
    const Point& point = *static_cast<const Point*>(context.argument);
    // This runs while an outer Format call is still writing, so Format has to stay reentrant; one
    // output buffer shared by all calls would be overwritten here.
    std::string text = Format("(%1,%2)", point.x, point.y);
    return FormatTextArgument(context, text.c_str());
}

// Records what the engine hands a format function.
struct Probe {};

FormatArgumentContext gSeen;
std::string gSeenSpec;

// The placeholder text is copied by its length before the call, while the context is copied after
// it. The copy in gSeen therefore also holds whatever FormatTextArgument set, and the returned
// advance is passed through unchanged so that the output stays that of plain text.
uint32_t FormatProbeArgument(FormatArgumentContext& context) {
    gSeenSpec.assign(context.spec, context.specLength);
    uint32_t advance = FormatTextArgument(context, "probe");
    gSeen = context;
    return advance;
}

}  // namespace

// A specialization has to stand in a namespace that encloses the primary template, so the unnamed
// namespace is closed for these two and opened again below. They must also come before the first
// Format call that takes a Point or a Probe.
template <>
struct FormatArgumentTraits<Point> {
    static constexpr FormatArgument kDescriptor{&FormatPointArgument, &FormatNoInt, 0};
};
template <>
struct FormatArgumentTraits<Probe> {
    static constexpr FormatArgument kDescriptor{&FormatProbeArgument, &FormatNoInt, 0};
};

namespace {

// The result is held as a std::string, so comparing it with the expected text compares characters
// and not addresses.
struct Case {
    const char* what;
    std::string actual;
    const char* expected;
};

void ExpectCases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        EXPECT_EQ(c->actual, c->expected) << c->what;
    }
}

// N is deduced from the table, so rows can be added without keeping a count beside them.
template <size_t N>
void ExpectCases(const Case (&cases)[N]) {
    ExpectCases(cases, cases + N);
}

// A number selects an argument only when it is within the argument count; above it, the digits are
// a width. With one argument "%5d" pads 42 to five characters, and in "%5$d" the "$" ends the
// placeholder, which leaves "d" as plain text. A numbered placeholder does not move the counter,
// so the last "%" of "%1 %" still prints argument 1, while in "%d %" the counter is already past
// the only argument and the output ends.
TEST(FormatTest, PlaceholdersByPositionAndInOrder) {
    const Case cases[] = {
        {"%1 int", Format("%1", 42), "42"},
        {"%1$05x", Format("%1$05x", 255), "000ff"},
        {"letter s with an int", Format("%1$s", 7), "7"},
        {"reordered", Format("%2 before %1", "a", "b"), "b before a"},
        {"in order", Format("%s-%s", "a", "b"), "a-b"},
        {"%02x unsigned char", Format("%02x", static_cast<unsigned char>(10)), "0a"},
        {"percent", Format("%%"), "%"},
        {"percent with arguments", Format("%1%%", 5), "5%"},
        {"number then letter", Format("%1x", 5), "5x"},
        {"number above count is a width", Format("%5d", 42), "   42"},
        {"$ as conversion", Format("%5$d", 42), "   42d"},
        {"width at the end", Format("%1$5", 42), "42"},
        {"trailing %", Format("a%", 3), "a3"},
        {"trailing % after a numbered one", Format("%1 %", 3), "3 3"},
        {"trailing % after the last argument", Format("%d %", 3), "3 "},
        {"repeated argument", Format("%1%1$03d%1", 7), "70077"},
        {"numbered does not move the counter", Format("%2$s%s", "a", "b"), "ba"},
        {"ten arguments", Format("%10%1", 1, 2, 3, 4, 5, 6, 7, 8, 9, 0), "01"},
        {"a number above the count is all width", Format("%12", 1, 2), "1"},
    };
    ExpectCases(cases);
}

// With no arguments a placeholder has nothing to print, so the output ends there and the text
// behind it is dropped too: "a%1b" gives "a", not "ab". "%%" is not a placeholder and goes on.
TEST(FormatTest, WithoutArgumentsStopsAtTheFirstPlaceholder) {
    const Case cases[] = {
        {"plain", Format("plain text"), "plain text"},
        {"percent", Format("100%% sure"), "100% sure"},
        {"numbered", Format("a%1b"), "a"},
        {"printf style", Format("x%dy"), "x"},
        {"trailing", Format("ab%"), "ab"},
        {"empty", Format(""), ""},
        {"null format", Format(nullptr), ""},
    };
    ExpectCases(cases);
}

// A star takes its value from the counter before the printed argument does, so "%*d|%d" with 3, 7,
// 8 uses 3 as width, prints 7 and then 8. A negative width aligns left, as in printf: -4 with 1
// gives "1   ". When the star's argument is not an integer, is out of range or is missing, the
// output ends before the placeholder, so "ab%*dcd" with 1.5 keeps only "ab".
TEST(FormatTest, StarTakesWidthAndPrecisionFromIntegerArguments) {
    const Case cases[] = {
        {"%*d", Format("%*d", 5, 42), "   42"},
        {"negative width", Format("%*d|", -4, 1), "1   |"},
        {"precision", Format("%.*s", 3, "abcdef"), "abc"},
        {"both", Format("%*.*f", 8, 2, 3.14159), "    3.14"},
        {"counter after stars", Format("%*d|%d", 3, 7, 8), "  7|8"},
        {"named width", Format("%2$*1$d", 5, 42), "   42"},
        {"named precision", Format("%1$.*2$f", 2.5, 3), "2.500"},
        {"digits after * without $ are dropped", Format("%*12d", 3, 1), "  1"},
        {"64-bit width gives its low 32 bits", Format("%*d", (int64_t{1} << 32) + 4, 1), "   1"},
        {"char width", Format("%*d", '\x03', 1), "  1"},
        {"unsigned char width", Format("%*d", static_cast<unsigned char>(3), 1), "  1"},
        {"text as width", Format("ab%*d", "x", 42), "ab"},
        {"double as width", Format("ab%*dcd", 1.5, 3), "ab"},
        {"std::string as precision", Format("ab%.*d", std::string("2"), 3), "ab"},
        {"named width out of range", Format("ab%1$*3$d", 42, 5), "ab"},
        {"named width 0", Format("ab%1$*0$d", 42), "ab"},
        {"star without an argument", Format("ab%*d", 5), "ab"},
    };
    ExpectCases(cases);
}

TEST(FormatTest, SixtyCharacterPlaceholderStops) {
    // "%" and 57 flags and "d" make 59 characters; one flag more reaches 60.
    std::string fits = "x%" + std::string(57, '0') + "d|";
    std::string tooLong = "x%" + std::string(58, '0') + "d|";
    EXPECT_EQ(Format(fits.c_str(), 42), "x42|");
    EXPECT_EQ(Format(tooLong.c_str(), 42), "x");
    // The "1$" is not kept in the placeholder's text, so "%" and 59 digits alone reach the limit
    // of 60.
    std::string longWidth = "x%1$" + std::string(59, '1') + "d";
    EXPECT_EQ(Format(longWidth.c_str(), 42), "x");
}

// Without a 64-bit length modifier, a conversion letter that fits an integer sees only the low 32
// bits. The value big is 4294967296 + 2147483649 = 6442450945; its low half 0x80000001 reads as
// -2147483647 when signed. Leaving out the letter, or writing ll, L or j, prints the whole value.
TEST(FormatTest, SixtyFourBitArguments) {
    const int64_t big = (int64_t{1} << 32) + 0x80000001ll;  // low 32 bits: INT32_MIN + 1
    const uint64_t ubig = 0x123456789ABCDEF0ull;
    const Case cases[] = {
        {"default is whole", Format("%1", big), "6442450945"},
        {"ll is whole", Format("%1$lld", big), "6442450945"},
        {"no ll prints the low 32 bits signed", Format("%1$d", big), "-2147483647"},
        {"sequential without ll", Format("%d", big), "-2147483647"},
        {"negative whole", Format("%1", int64_t{-5000000000}), "-5000000000"},
        {"unsigned default", Format("%1", ubig), "1311768467463790320"},
        {"unsigned hex", Format("%016llX", ubig), "123456789ABCDEF0"},
        {"unsigned hex low", Format("%1$x", ubig), "9abcdef0"},
        {"unsigned as signed low", Format("%1$d", uint64_t{0xFFFFFFFFull}), "-1"},
        {"max", Format("%1", UINT64_MAX), "18446744073709551615"},
        {"min", Format("%1", INT64_MIN), "-9223372036854775808"},
        {"c takes the low bits", Format("%1$c", (int64_t{1} << 32) + 'A'), "A"},
        {"llc", Format("%1$llc", int64_t{'B'}), "B"},
        {"L reads as ll", Format("%1$Ld", big), "6442450945"},
        {"j", Format("%1$jd", big), "6442450945"},
        {"hh", Format("%1$hhd", int64_t{257}), "1"},
    };
    ExpectCases(cases);
}

// The modifier is fitted to the argument, so a mismatch cannot make printf read a wrong size. An
// int is widened with its sign, which turns -1 under %llu into 18446744073709551615, while the
// unsigned 0xFFFFFFFF stays ffffffff under %llx. With h or hh the value is cut: 65537 is 65536 + 1
// and prints 1. A letter that does not suit the type falls back to the type's own form, as %lls
// does for 1 << 40.
TEST(FormatTest, LengthModifiersMatchTheValuePassed) {
    const Case cases[] = {
        {"ll with int widens", Format("%1$lld", -5), "-5"},
        {"llu with int", Format("%1$llu", -1), "18446744073709551615"},
        {"llx with unsigned", Format("%1$llx", 0xFFFFFFFFu), "ffffffff"},
        {"h", Format("%1$hd", 65537), "1"},
        {"hh", Format("%1$hhu", 257u), "1"},
        {"l", Format("%1$ld", -5), "-5"},
        {"z", Format("%1$zu", 7u), "7"},
        {"t", Format("%1$td", -7), "-7"},
        {"lc", Format("%1$lc", 65), "A"},
        {"L double", Format("%1$.1Lf", 1.25), "1.2"},
        {"l double", Format("%1$.1lf", 1.5), "1.5"},
        {"h double dropped", Format("%1$.1hf", 1.5), "1.5"},
        {"ls narrow text", Format("%1$ls", "abc"), "abc"},
        {"hs narrow text", Format("%1$5hs", "abc"), "  abc"},
        {"ll text", Format("%1$lls", std::string("abc")), "abc"},
        {"modifier then wrong letter", Format("%1$lls", int64_t{1} << 40), "1099511627776"},
    };
    ExpectCases(cases);
}

// Each row covers the default form of a type and then letters that do or do not suit it; an
// unsuitable one, such as %d for 1.5 or for text, prints the default form. A null text prints as
// "(null)" and still obeys width and precision, so %.2s leaves "(n".
TEST(FormatTest, EachArgumentType) {
    const char* text = "text";
    char buffer[] = "array";
    char* mutableText = buffer;
    // There is no terminating zero here, so the argument has to be read by the array's size;
    // reading on to a zero would run past its end.
    const char unterminated[3] = {'a', 'b', 'c'};
    const std::string string = "string";
    const Case cases[] = {
        {"int", Format("%1|%1$x|%1$c|%1$u", 65), "65|41|A|65"},
        {"negative int", Format("%1|%1$u|%1$X", -1), "-1|4294967295|FFFFFFFF"},
        {"unsigned", Format("%1|%1$d|%1$s", 4294967295u), "4294967295|-1|4294967295"},
        {"char", Format("%1|%1$d|%1$s", 'A'), "A|65|A"},
        {"char sign-extended", Format("%1$d|%1$x", '\xff'), "-1|ffffffff"},
        {"unsigned char", Format("%1|%1$d|%1$c", static_cast<unsigned char>(200)), "200|200|\xc8"},
        {"double", Format("%1|%1$.2f|%1$d|%1$e", 1.5), "1.5|1.50|1.5|1.500000e+00"},
        {"double upper", Format("%1$G|%1$F", 1e20), "1E+20|100000000000000000000.000000"},
        {"const char*", Format("%1|%1$6s|%1$d", text), "text|  text|text"},
        {"char*", Format("%1", mutableText), "array"},
        {"char array", Format("%1|%2", buffer, "literal"), "array|literal"},
        {"char array without a terminator", Format("%1|", unterminated), "abc|"},
        {"std::string", Format("%1|%1$-8s|", string), "string|string  |"},
        {"null text", Format("%1|%1$8s|%1$.2s", static_cast<const char*>(nullptr)),
         "(null)|  (null)|(n"},
        {"int64_t", Format("%1", int64_t{-1}), "-1"},
        {"uint64_t", Format("%1", uint64_t{1} << 63), "9223372036854775808"},
        {"size_t", Format("%1", size_t{12}), "12"},
        {"long", Format("%1", -12l), "-12"},
        {"unsigned long", Format("%1", 12ul), "12"},
        {"long long", Format("%1", -12ll), "-12"},
        {"unsigned long long", Format("%1", 12ull), "12"},
        {"own type", Format("%1|%1$9s", Point{1, -2}), "(1,-2)|   (1,-2)"},
    };
    ExpectCases(cases);
}

// An unsigned char counts as a small number, not as a character, so %02x gives two digits for each
// byte, and 0x00 keeps both of its zeros.
TEST(FormatTest, SixteenUnsignedCharsMakeAUuidText) {
    const unsigned char b[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    std::string uuid = Format(
        "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2],
        b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    EXPECT_EQ(uuid, "00112233-4455-6677-8899-aabbccddeeff");
}

// The limit is one less than kFormatBufferSize because the terminating zero takes a place. It
// holds for an argument's text, for plain text and for padding alike.
TEST(FormatTest, ResultIsCutAt4095Characters) {
    std::string text(5000, 'x');
    for (size_t i = 0; i < text.size(); ++i) {
        // The letters cycle, so output that is shifted or repeated fails the comparison; a run of
        // one letter would hide it.
        text[i] = static_cast<char>('a' + i % 26);
    }
    std::string result = Format("%1", text);
    EXPECT_EQ(result, text.substr(0, kFormatBufferSize - 1));

    // The plain part alone is 5000 characters and fills the buffer, so the placeholder behind it
    // adds nothing.
    std::string plain = text + "%1";
    EXPECT_EQ(Format(plain.c_str(), 5), text.substr(0, kFormatBufferSize - 1));

    // The full result would be 4999 spaces and then "7"; the cut falls among the spaces, so the
    // digit is lost.
    std::string widened = Format("%1$5000d", 7);
    EXPECT_EQ(widened, std::string(kFormatBufferSize - 1, ' '));
}

// The string is replaced and not appended to: each call drops the result before it, and an empty
// format leaves an empty string.
TEST(FormatTest, WritesIntoTheCallersString) {
    std::string out = "old contents";
    Format(out, "%1 (%2)", "message", 42);
    EXPECT_EQ(out, "message (42)");
    Format(out, "%1%2", '.', std::string("Name"));
    EXPECT_EQ(out, ".Name");
    Format(out, "");
    EXPECT_EQ(out, "");
}

TEST(FormatTest, WidthBeyondThePrintfRangePrintsNothing) {
    // Refused before printf sees it; the rest of the text still follows.
    EXPECT_EQ(Format("a%1$99999999999db", 42), "ab");
    // 2147483648 is one more than the largest 32-bit int and is refused, as width here and as
    // precision below.
    EXPECT_EQ(Format("a%2147483648db", 42), "ab");
    EXPECT_EQ(Format("a%.2147483648fb", 1.5), "ab");
    EXPECT_EQ(Format("a%-0099999999999999999999sb", "x"), "ab");
    // The refused placeholder still takes its argument.
    EXPECT_EQ(Format("x%99999999999d%dz", 1, 2), "x2z");
    // 2147483647 is still accepted, and as a precision it only sets an upper limit, so "abc" is
    // printed whole.
    EXPECT_EQ(Format("%.2147483647s|", "abc"), "abc|");
}

// In the first call the stars take 7 and 3 and the probe is the third argument: precision cuts
// "probe" to "pro" and width puts four spaces before it. The function is called after "ab" was
// written, so written is 2 and the room is two less than the buffer size. The stars stay in the
// spec text, and their values travel beside it in starValues.
TEST(FormatTest, FormatFunctionSeesItsContext) {
    Probe probe;
    EXPECT_EQ(Format("ab%*.*s", 7, 3, probe), "ab    pro");
    EXPECT_EQ(gSeen.written, 2u);
    EXPECT_EQ(gSeen.room, kFormatBufferSize - 2);
    EXPECT_EQ(gSeenSpec, "%*.*s");
    ASSERT_EQ(gSeen.starCount, 2u);
    EXPECT_EQ(gSeen.starValues[0], 7);
    EXPECT_EQ(gSeen.starValues[1], 3);
    EXPECT_STREQ(gSeen.allowed, "s");
    EXPECT_EQ(gSeen.conversion, 's');

    // Width first, whichever order the arguments stand in.
    EXPECT_EQ(Format("%3$*2$.*1$s", 2, 6, probe), "    pr");
    ASSERT_EQ(gSeen.starCount, 2u);
    EXPECT_EQ(gSeen.starValues[0], 6);
    EXPECT_EQ(gSeen.starValues[1], 2);

    // The number is stripped from the placeholder, and with no letter after it only "%" is left.
    EXPECT_EQ(Format("%1", probe), "probe");
    EXPECT_EQ(gSeenSpec, "%");
    EXPECT_EQ(gSeen.starCount, 0u);
}

// The capacity includes the terminating zero, and the returned length is that of the text as cut,
// not of the text that was wanted. "%1%2" would be "hello12345"; capacity 8 leaves seven
// characters, "hello12", and capacity 1 leaves room for the zero alone.
TEST(FormatPositionalTest, CutsToTheCapacity) {
    struct CapacityCase {
        uint32_t capacity;
        const char* format;
        const char* expected;
    };
    const char* word = "hello";
    const int number = 12345;
    const FormatArgument descriptors[] = {FormatArgumentTraits<const char*>::kDescriptor,
                                          FormatArgumentTraits<int>::kDescriptor};
    // The array holds the address of each value, so the entry for the text is the address of the
    // pointer word and not the text itself. The order must match the descriptors, which say how
    // each address is read.
    const void* const arguments[] = {&word, &number};
    const CapacityCase cases[] = {
        {1, "%1", ""},
        {1, "abc", ""},
        {1, "%%", ""},
        {2, "%1", "h"},
        {4, "abcdef", "abc"},
        {4, "%1%2", "hel"},
        {6, "%1%2", "hello"},
        {8, "%1%2", "hello12"},
        {8, "%1!", "hello!"},
        {7, "ab%2$5d", "ab1234"},
        {12, "%1 %2", "hello 12345"},
        {3, "%%%%%%", "%%"},
    };
    for (const CapacityCase& c : cases) {
        char out[16];
        std::memset(out, '#', sizeof out);
        uint32_t length = FormatPositional(out, c.capacity, c.format, descriptors, arguments, 2);
        EXPECT_STREQ(out, c.expected) << c.format << " in " << c.capacity;
        EXPECT_EQ(length, std::strlen(c.expected)) << c.format << " in " << c.capacity;
        // The buffer was filled with '#', so a changed byte just behind the capacity shows an
        // overrun. This index stays inside out as long as the capacities in the table are below
        // 16.
        EXPECT_EQ(out[c.capacity], '#') << "wrote past the capacity: " << c.format;
    }
}

// With a count of 0 neither array may be touched: "%1" ends the output before a descriptor is
// looked up, leaving the three characters of "a%b".
TEST(FormatPositionalTest, NoArgumentsMayBeNull) {
    char out[8];
    EXPECT_EQ(FormatPositional(out, sizeof out, "a%%b%1c", nullptr, nullptr, 0), 3u);
    EXPECT_STREQ(out, "a%b");
}

// Each row gives the text kept for printf and the number of characters passed in the format. "%1x"
// with one argument keeps "%" and passes two, so "x" remains plain text. The number passed can
// exceed the length kept, because argument numbers are stripped: "%2$*3$.*1$f" passes 11 and keeps
// "%*.*f".
TEST(ParseFormatSpecTest, ReadsPlaceholders) {
    struct SpecCase {
        const char* format;
        uint32_t count;
        // The value of spec.argument before the call. Nonzero means that the argument is already
        // chosen, so the counter stays at 1, but a number in the placeholder still wins: preset 4
        // with "%2" gives 2.
        uint32_t preset;
        bool ok;
        const char* text;
        uint32_t consumed;
        uint32_t argument;
        uint32_t widthArgument;
        uint32_t precisionArgument;
        // The counter starts at 1 and moves once for each star or value that names no argument:
        // "%*d" takes 1 for the width and 2 for the value, which leaves 3.
        uint32_t sequentialAfter;
    };
    const SpecCase cases[] = {
        {"%1x", 1, 0, true, "%", 2, 1, 0, 0, 1},
        {"%1$05x", 1, 0, true, "%05x", 6, 1, 0, 0, 1},
        {"%5$d", 1, 0, true, "%5$", 3, 1, 0, 0, 2},
        {"%d", 0, 0, true, "%d", 2, 1, 0, 0, 2},
        {"%", 1, 0, true, "%", 1, 1, 0, 0, 2},
        {"%1$", 1, 0, true, "%", 3, 1, 0, 0, 1},
        {"%-+ #0x", 1, 0, true, "%-+ #0x", 7, 1, 0, 0, 2},
        {"%*d", 2, 0, true, "%*d", 3, 2, 1, 0, 3},
        {"%*12d", 2, 0, true, "%*d", 5, 2, 1, 0, 3},
        {"%.*3$s", 3, 0, true, "%.*s", 6, 1, 0, 3, 2},
        {"%2$*3$.*1$f", 3, 0, true, "%*.*f", 11, 2, 3, 1, 1},
        {"%-5-3d", 1, 0, true, "%-53d", 6, 1, 0, 0, 2},
        {"%.-5d", 1, 0, true, "%.5d", 5, 1, 0, 0, 2},
        {"%hhd", 1, 0, true, "%hhd", 4, 1, 0, 0, 2},
        {"%lldx", 1, 0, true, "%lld", 4, 1, 0, 0, 2},
        {"%hld", 1, 0, true, "%hl", 3, 1, 0, 0, 2},
        {"%Lf", 1, 0, true, "%Lf", 3, 1, 0, 0, 2},
        {"%zu", 1, 0, true, "%zu", 3, 1, 0, 0, 2},
        {"%s", 5, 4, true, "%s", 2, 4, 0, 0, 1},
        {"%2", 5, 4, true, "%", 2, 2, 0, 0, 1},
        {"%*0$d", 2, 0, false, "%*", 4, 0, 0, 0, 1},
        {"%99999999999999$d", 2, 0, true, "%99999999999999$", 16, 1, 0, 0, 2},
    };
    for (const SpecCase& c : cases) {
        FormatSpec spec;
        spec.argument = c.preset;
        const char* position = c.format;
        uint32_t sequential = 1;
        bool ok = ParseFormatSpec(position, spec, sequential, c.count);
        EXPECT_EQ(ok, c.ok) << c.format;
        EXPECT_STREQ(spec.text, c.text) << c.format;
        EXPECT_EQ(spec.length, std::strlen(c.text)) << c.format;
        EXPECT_EQ(static_cast<uint32_t>(position - c.format), c.consumed) << c.format;
        // After a failure the argument is not compared, since the parse ended before it was
        // settled.
        if (c.ok) {
            EXPECT_EQ(spec.argument, c.argument) << c.format;
        }
        EXPECT_EQ(spec.widthArgument, c.widthArgument) << c.format;
        EXPECT_EQ(spec.precisionArgument, c.precisionArgument) << c.format;
        EXPECT_EQ(sequential, c.sequentialAfter) << c.format;
    }
}

// The format is longer than the limit, so reading has to end inside the run of zeros: "%" and 59
// of them are kept and passed, and the position does not move on to the "d".
TEST(ParseFormatSpecTest, FailsAtSixtyCharacters) {
    std::string format = "%" + std::string(70, '0') + "d";
    FormatSpec spec;
    spec.argument = 0;
    const char* position = format.c_str();
    uint32_t sequential = 1;
    EXPECT_FALSE(ParseFormatSpec(position, spec, sequential, 1));
    EXPECT_EQ(spec.length, FormatSpec::kLimit);
    EXPECT_EQ(position - format.c_str(), static_cast<ptrdiff_t>(FormatSpec::kLimit));
}

}  // namespace
}  // namespace Ostrel
