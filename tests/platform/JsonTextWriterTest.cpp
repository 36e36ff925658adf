/*
 * Tests of TJsonTextWriter. A writer is built with an indentation width, and in one test with a
 * bound on its text's length. It takes Write calls in document order, and its Text is compared
 * with whole expected strings. The static QuotedString and DoubleText are checked on their own.
 * The expected texts fix the format: CR LF breaks, one indentation step per level, ": " after a
 * name, and {} or [] for empty containers. A misplaced call or an overlong text raises
 * EJsonWriterException.
 */
#include "platform/JsonTextWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/JsonExceptions.h"

TEST(JsonTextWriter, IndentedText) {
    TJsonTextWriter writer(2);
    writer.WriteStartObject();
    writer.WritePropertyName(u"a");
    writer.WriteInteger(1);
    writer.WritePropertyName(u"b");
    writer.WriteStartArray();
    writer.WriteBoolean(true);
    // Non-ASCII text is written as its characters, not as escapes.
    writer.WriteString(UnicodeString::FromUtf8("日本"));
    writer.WriteStartObject();
    writer.WriteEndObject();
    writer.WriteStartArray();
    writer.WriteEndArray();
    writer.WriteDouble(2.5);
    writer.WriteEndArray();
    writer.WritePropertyName(u"c");
    writer.WriteStartObject();
    writer.WritePropertyName(u"d");
    writer.WriteInteger(-2147483640);
    writer.WriteEndObject();
    writer.WriteEndObject();
    // Every element but the last of its container ends with a comma. A closing bracket stands on
    // its own line at its parent's indentation.
    EXPECT_EQ(writer.Text(), UnicodeString::FromUtf8("{\r\n"
                                                     "  \"a\": 1,\r\n"
                                                     "  \"b\": [\r\n"
                                                     "    true,\r\n"
                                                     "    \"日本\",\r\n"
                                                     "    {},\r\n"
                                                     "    [],\r\n"
                                                     "    2.5\r\n"
                                                     "  ],\r\n"
                                                     "  \"c\": {\r\n"
                                                     "    \"d\": -2147483640\r\n"
                                                     "  }\r\n"
                                                     "}"));
}

TEST(JsonTextWriter, EmptyObjectAndOtherIndentation) {
    TJsonTextWriter empty(2);
    empty.WriteStartObject();
    empty.WriteEndObject();
    // An empty container gets no line break inside, even with indentation.
    EXPECT_EQ(empty.Text(), u"{}");

    TJsonTextWriter wide(4);
    wide.WriteStartArray();
    wide.WriteStartArray();
    wide.WriteInteger(1);
    wide.WriteEndArray();
    wide.WriteEndArray();
    // With width 4, the inner array is indented by 4 spaces and its element by 8.
    EXPECT_EQ(wide.Text(), u"[\r\n    [\r\n        1\r\n    ]\r\n]");
}

TEST(JsonTextWriter, StringEscapes) {
    EXPECT_EQ(TJsonTextWriter::QuotedString(UnicodeString(u"\"\\/\b\t\n\f\r\x01\x1F\x7F\x85\x2028\x2029\xE9")),
              UnicodeString(u"\"\\\"\\\\/\\b\\t\\n\\f\\r\\u0001\\u001f\x7F\\u0085\\u2028\\u2029\xE9\""));
    EXPECT_EQ(TJsonTextWriter::QuotedString(UnicodeString(u"a\0b", 3)), u"\"a\\u0000b\"");
}

// UTF-8 cannot carry an unpaired surrogate (a file name's byte that is not
// UTF-8): it is written as its escape; a pair stays as it is.
TEST(JsonTextWriter, UnpairedSurrogatesAreEscaped) {
    // Two lows in a row, 0xDCFF and 0xDFFF, form no pair, so both are escaped.
    EXPECT_EQ(TJsonTextWriter::QuotedString(UnicodeString(u"caf\xDCE9 \xD800 \xDCFF\xDFFF")),
              uR"("caf\udce9 \ud800 \udcff\udfff")");
    // The leading low and the trailing high are escaped, while the pair between them stays raw.
    EXPECT_EQ(TJsonTextWriter::QuotedString(UnicodeString(u"\xDCC3\xD83D\xDE00\xD800")),
              u"\"\\udcc3\xD83D\xDE00\\ud800\"");
}

TEST(JsonTextWriter, DoublesInGeneralFormat) {
    struct Case {
        double value;
        const char16_t* text;
    };
    // Values get at most 15 significant digits, so 2/3 rounds to ...667 and 999999999999999.9
    // rounds up to 1E15. The exponent form, with capital E and no plus sign, is used from E15 up
    // and below 1E-5. So 123456789012345 stays plain, 1e15 gives 1E15, 0.00001 stays plain and
    // 0.000001 gives 1E-6.
    const Case cases[] = {
        {12.0, u"12"},
        {0.5, u"0.5"},
        {1.6e-307, u"1.6E-307"},
        {0.1, u"0.1"},
        {-2.5, u"-2.5"},
        {0.0, u"0"},
        {100.0, u"100"},
        {1.0 / 3, u"0.333333333333333"},
        {2.0 / 3, u"0.666666666666667"},
        {123456789012345.0, u"123456789012345"},
        {1e15, u"1E15"},
        {1234567890123456.0, u"1.23456789012346E15"},
        {999999999999999.9, u"1E15"},
        {0.00001, u"0.00001"},
        {0.000001, u"1E-6"},
        {-1.5e300, u"-1.5E300"},
        // Rounded up these would lie beyond the largest double: cut instead.
        {std::numeric_limits<double>::max(), u"1.79769313486231E308"},
        {-1.797693134862315e308, u"-1.79769313486231E308"},
        {1.79769313486231e308, u"1.79769313486231E308"},
        {1.7976931348623e308, u"1.7976931348623E308"},
        {std::numeric_limits<double>::denorm_min(), u"4.94065645841247E-324"},
        {std::numeric_limits<double>::quiet_NaN(), u"NaN"},
        {std::numeric_limits<double>::infinity(), u"Infinity"},
        {-std::numeric_limits<double>::infinity(), u"-Infinity"},
    };
    // Streaming the value names the failing case.
    for (const Case& c : cases) EXPECT_EQ(TJsonTextWriter::DoubleText(c.value), c.text) << c.value;
}

// Each lambda builds its own writer and ends with one misplaced call. These are: a value or
// container in an object without a name, a name in an array, an array closed as an object, a
// second root, and an object closed right after a name.
TEST(JsonTextWriter, RefusesMisplacedTokens) {
    auto valueInObject = [] {
        TJsonTextWriter w(2);
        w.WriteStartObject();
        w.WriteString(u"x");
    };
    auto containerInObject = [] {
        TJsonTextWriter w(2);
        w.WriteStartObject();
        w.WriteStartArray();
    };
    auto nameInArray = [] {
        TJsonTextWriter w(2);
        w.WriteStartArray();
        w.WritePropertyName(u"x");
    };
    auto wrongEnd = [] {
        TJsonTextWriter w(2);
        w.WriteStartArray();
        w.WriteEndObject();
    };
    auto secondRoot = [] {
        TJsonTextWriter w(2);
        w.WriteStartObject();
        w.WriteEndObject();
        w.WriteStartObject();
    };
    auto nameWithoutValue = [] {
        TJsonTextWriter w(2);
        w.WriteStartObject();
        w.WritePropertyName(u"x");
        w.WriteEndObject();
    };
    EXPECT_THROW(valueInObject(), EJsonWriterException);
    EXPECT_THROW(containerInObject(), EJsonWriterException);
    EXPECT_THROW(nameInArray(), EJsonWriterException);
    EXPECT_THROW(wrongEnd(), EJsonWriterException);
    EXPECT_THROW(secondRoot(), EJsonWriterException);
    EXPECT_THROW(nameWithoutValue(), EJsonWriterException);
}

// The bound is on the length of the text, whatever makes it long: [, CR LF,
// two spaces, true, CR LF and ] make 12 characters.
TEST(JsonTextWriter, TextLengthHasABound) {
    struct Case {
        const char* what;
        size_t maxLength;
        bool written;
    };
    // The array text is 12 characters. A bound of 12 lets it through; a bound of 11 refuses it.
    const Case cases[] = {{"exactly the bound", 12, true}, {"one over the bound", 11, false}};
    for (const Case& c : cases) {
        TJsonTextWriter writer(2, c.maxLength);
        auto write = [&] {
            writer.WriteStartArray();
            writer.WriteBoolean(true);
            writer.WriteEndArray();
        };
        if (c.written) {
            write();
            EXPECT_EQ(writer.Text(), u"[\r\n  true\r\n]") << c.what;
        } else {
            EXPECT_THROW(write(), EJsonWriterException) << c.what;
            // Even after the refusal, the text held stays within the bound.
            EXPECT_LE(static_cast<size_t>(writer.Text().Length()), c.maxLength) << c.what;
        }
    }
}

// Nesting itself has no limit: 100,000 levels with no indentation are a few
// hundred kilobytes; indented they would be some 20 billion characters, and
// the writer stops at its bound (here 1 Mi characters).
TEST(JsonTextWriter, DeepNestingIsBoundedOnlyByLength) {
    constexpr int kDepth = 100000;
    // Width 0 means no indentation, but the line breaks remain.
    TJsonTextWriter flat(0);
    for (int level = 0; level < kDepth; ++level) flat.WriteStartArray();
    for (int level = 0; level < kDepth; ++level) flat.WriteEndArray();
    // For two levels, "[\r\n[]\r\n]" is 8 characters; each level beyond the first adds 6.
    EXPECT_EQ(flat.Text().Length(), 2 + 6 * (kDepth - 1));  // a bracket and a line break per level and end

    // The bound is 2^20, the 1048576 that the message has to quote.
    constexpr size_t kBound = size_t{1} << 20;
    TJsonTextWriter indented(2, kBound);
    try {
        // Each opened level adds about two more spaces of indentation than the last. The total
        // therefore passes 2^20 after roughly a thousand levels, well before the loop ends.
        for (int level = 0; level < kDepth; ++level) indented.WriteStartArray();
        ADD_FAILURE() << "no exception";
    } catch (const EJsonWriterException& error) {
        // A Pos of 0 would mean that the phrase is not in the message.
        EXPECT_NE(error.Message.Pos(u"beyond 1048576 characters"), 0) << error.what();
    }
    EXPECT_LE(static_cast<size_t>(indented.Text().Length()), kBound);
}
