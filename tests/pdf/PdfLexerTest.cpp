/*
 * Tests TPdfLexer, the byte-level scanner the other readers share. The scanner skips white space
 * and comments and recognizes object headers and stream ends. It finds where a dictionary or any
 * single value ends, reads indirect references, and decodes #-escaped names. The free function
 * FindNameToken finds a whole name among raw bytes. Every position is a byte offset into the text;
 * a std::nullopt result means the scan failed.
 */
#include "pdf/PdfLexer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>

namespace {

// The two sets of white space, and the object header and stream end that
// every reader of the editor shares.
TEST(PdfLexer, WhiteSpaceHeadersAndStreamEnds) {
    // Built with an explicit length so the NUL at index 1 stays in; SkipWhite passes TAB, NUL, FF,
    // space, CR and LF and stops at x, index 6.
    const std::string blanks("\t\0\f \r\nx", 7);
    EXPECT_EQ(TPdfLexer(blanks).SkipWhite(0), 6u);
    EXPECT_EQ(TPdfLexer(blanks).SkipLineWhite(0), 0u) << "TAB, NUL and FF are no line white space";
    EXPECT_EQ(TPdfLexer(blanks).SkipLineWhite(3), 6u);
    // Running off the end gives the text's length, 3 here, rather than a not-found value.
    EXPECT_EQ(TPdfLexer(std::string(" \r\n")).SkipLineWhite(0), 3u) << "the end when only blanks follow";
    // % c\n is a comment through its line end, then one blank follows, so index 5 is the first <.
    EXPECT_EQ(TPdfLexer(std::string("% c\n <<")).SkipSpace(0), 5u) << "comments are passed over";
    // AfterObjectHeader gives the offset just past obj: in 12 0 obj<<>> the keyword spans 5 to 7,
    // giving 8; with TAB and CRLF between the fields it ends at 9.
    const std::tuple<const char*, std::string, std::optional<size_t>> headers[] = {
        {"plain", "12 0 obj<<>>", 8},
        {"any PDF white space", "12\t0\r\nobj", 9},
        {"no blank after the number", "12 0obj", std::nullopt},
        {"a third number", "12 0 1 obj", std::nullopt},
        {"keyword cut off", "12 0 ob", std::nullopt},
        {"digits up to the end", "12", std::nullopt},
    };
    for (const auto& [name, text, after] : headers) EXPECT_EQ(TPdfLexer(text).AfterObjectHeader(0), after) << name;
    // endstream is accepted directly or after one CR, LF or CRLF; LF CR, a blank and a cut-off
    // keyword are refused.
    for (const std::string ends : {"endstream", "\rendstream", "\nendstream", "\r\nendstream"})
        EXPECT_TRUE(TPdfLexer(ends).EndsStreamAt(0)) << ends;
    for (const std::string ends : {"\n\rendstream", " endstream", "endstrea"})
        EXPECT_FALSE(TPdfLexer(ends).EndsStreamAt(0)) << ends;
}

// The rough walk that finds where a dictionary closes in a window: brackets
// inside strings and comments do not count.
TEST(PdfLexer, DictionaryClose) {
    // Each text closes only at its last >>: those inside literal or hex strings (nested and
    // backslash-escaped parentheses included) and after % up to the line end are skipped.
    for (const std::string text :
         {"<</A(>>)>>", "<</A<41>>>", "<</A<>>>", "<</A(\\)>>(\\\\)>>)>>", "<</A((>>))/B 1>>", "<</A 1%>>\n>>"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TPdfLexer(text).DictionaryText(0), text);
    }
    // Starting at 6, the first <, the result stops at the matching >> and leaves the trailing 9
    // out.
    EXPECT_EQ(TPdfLexer(std::string("12 \r\n <<>>9")).DictionaryText(6), "<<>>");
    EXPECT_EQ(TPdfLexer(std::string("x <</A<</B 1>>>>")).DictionaryText(1), " <</A<</B 1>>>>")
        << "one byte before the opening leads the text";
    EXPECT_EQ(TPdfLexer(std::string("<</A(>>)")).DictionaryText(0), std::nullopt) << "never closes";
    // Two bytes before << are one too many, so no text is returned.
    EXPECT_EQ(TPdfLexer(std::string("xy<<>>")).DictionaryText(0), std::nullopt);
}

// The token walk: where each kind of value ends, and what is no value.
TEST(PdfLexer, ValuesAndReferences) {
    // ValueEnd gives the offset just past one value; 12 0 R is a reference only when R stands
    // alone, so in 12 0 Rx the value is the number 12, ending at 2.
    const std::tuple<const char*, std::string, std::optional<size_t>> values[] = {
        {"name", "/Name/Next", 5},
        {"number", "123 0 obj", 3},
        {"reference", "12 0 R/Next", 6},
        {"reference with any white space", "12\n0\tR]", 6},
        {"not a reference: R runs on", "12 0 Rx", 2},
        {"literal string", "(a (b) \\) c)x", 12},
        {"hex string", "<41 42>x", 7},
        {"array", "[1 (]) <<>> [2]]x", 16},
        {"dictionary", "<</A[1]/B<</C 2>>>>x", 19},
        {"dictionary with a comment", "<</A 1 % >>\n>>x", 14},
        {"dictionary key without value", "<</A>>", std::nullopt},
        {"dictionary whose key is no name", "<<1 2>>", std::nullopt},
        {"unclosed array", "[1 2", std::nullopt},
        {"hex string holding <", "<4<1>", std::nullopt},
        {"delimiter", ")", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& [name, text, end] : values) EXPECT_EQ(TPdfLexer(text).ValueEnd(0), end) << name;
    // 70 balanced levels of brackets exceed the 64 allowed, so the value is refused.
    const std::string deep = std::string(70, '[') + std::string(70, ']');
    EXPECT_EQ(TPdfLexer(deep).ValueEnd(0), std::nullopt) << "nesting beyond 64 is refused";

    // Leading zeros are read as digits: 007 gives 7, and the generation 0000000000000000001 has 19
    // digits, so it becomes INT64_MAX though its value is 1; End 25 is just past R, the text's
    // length.
    const std::optional<TPdfReference> reference = TPdfLexer(std::string("007 0000000000000000001 R")).ReferenceAt(0);
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->Number, 7);
    EXPECT_EQ(reference->Generation, INT64_MAX) << "a generation of 19 digits is beyond every one";
    EXPECT_EQ(reference->End, 25u);
    EXPECT_FALSE(TPdfLexer(std::string("1234567890123456789 0 R")).ReferenceAt(0)) << "an object number of 19 digits";
    EXPECT_FALSE(TPdfLexer(std::string("12 0")).ReferenceAt(0));
}

// #4D decodes to M, so /Page#4Dode is /PageMode; IsName needs the whole decoded name, so /Page
// fails.
TEST(PdfLexer, NamesCompareDecoded) {
    const std::string text = "/Page#4Dode /A#2 /B#7x";
    const TPdfLexer lexer(text);
    EXPECT_EQ(lexer.DecodedName(0), "/PageMode");
    EXPECT_TRUE(lexer.IsName(0, "/PageMode"));
    EXPECT_FALSE(lexer.IsName(0, "/Page"));
    EXPECT_EQ(lexer.DecodedName(12), "/A#2") << "a # without two hex digits is itself";
    EXPECT_EQ(lexer.DecodedName(17), "/B#7x");
    // Offset 11 is the blank after the first name, where no name begins.
    EXPECT_EQ(lexer.DecodedName(11), std::nullopt);
    // ValueAfterName passes the 11-byte name and the blank after it, so the next token starts at
    // 12.
    EXPECT_EQ(lexer.ValueAfterName(0), 12u);
}

// A name found among any bytes, escapes decoded, and only whole.
TEST(PdfLexer, NameTokensAnywhere) {
    // FindNameToken returns where the slash of the first whole name equal to ByteRange stands,
    // decoding escapes: #52 is R and #61 is a, /ByteRang#20 ends in a decoded space, /Byte#5Range
    // keeps #5R as bytes, and a near miss does not end the search.
    const std::tuple<const char*, std::string, std::optional<size_t>> cases[] = {
        {"plain", "<</Type/Sig/ByteRange[0 1 2 3]>>", 11},
        {"escaped", "<</Byte#52ange[0 1]>>", 2},
        {"two escapes", "/Byte#52#61nge 1", 0},
        {"ending the bytes", "x /ByteRange", 2},
        {"ended by white space", "x/ByteRange\n", 1},
        {"a longer name", "/ByteRanges /ByteRangeX", std::nullopt},
        {"a shorter name", "/ByteRang /ByteRang#20", std::nullopt},
        {"after a near miss", "/ByteRangX/ByteRange", 10},
        {"a broken escape stays two bytes", "/Byte#5Range", std::nullopt},
        {"no slash", "ByteRange", std::nullopt},
    };
    for (const auto& [name, text, at] : cases) EXPECT_EQ(FindNameToken(text, "ByteRange"), at) << name;
    // With the last argument true, a name that runs to the end of the bytes is refused, since it
    // may go on past the window.
    EXPECT_EQ(FindNameToken("x /ByteRange", "ByteRange", true), std::nullopt) << "it may go on beyond the window";
}

}  // namespace
