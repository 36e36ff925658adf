/*
 * Tests of TJsonTextReader. Each test builds a reader on a UnicodeString and calls Read until it
 * returns false. It then checks the token types, the current token's Text or value, or the
 * EJsonReaderException raised with its line and position. The Tokens helper serves the tests that
 * only ask whether a whole text reads and which types it yields. The other tests walk the reader
 * themselves to reach Text, IntegerValue, FloatValue or BooleanValue while each token is current.
 */
#include "platform/JsonTextReader.h"

#include <gtest/gtest.h>

#include "platform/JsonExceptions.h"

namespace {

// Lets the tests write texts as UTF-8 literals, including non-ASCII ones, and hand them to a
// reader that takes a UnicodeString.
UnicodeString U(const std::string& utf8) { return UnicodeString::FromUtf8(utf8); }

// Reads every token; raises as the reader does.
std::vector<TJsonToken> Tokens(const UnicodeString& text) {
    TJsonTextReader reader(text);
    std::vector<TJsonToken> tokens;
    while (reader.Read()) tokens.push_back(reader.TokenType());
    return tokens;
}

}  // namespace

TEST(JsonTextReader, AcceptsWellFormedText) {
    // These texts cover whitespace with CR LF, every short escape, surrogate pairs, signed and
    // exponent forms, and a duplicate name. They also include a 30-digit integer, 1e-400
    // (accepted, unlike 1e400 below) and a raw 0x7F, which is no control character here.
    const char* texts[] = {
        "{}",
        " \t\r\n{ }\r\n ",
        R"({"a":1})",
        R"({"a":"\u00e9\ud83d\ude00"})",
        R"({"a":"\"\\\/\b\f\n\r\t"})",
        R"({"a":-0,"b":0.5e-3,"c":1E+2,"d":-12.25e2,"e":1e-400})",
        R"({"a":[],"b":{},"c":[1,[2,{"d":null}]]})",
        R"({"":null,"a":true,"b":false})",
        R"({"a":1,"a":2})",
        R"({"a":123456789012345678901234567890})",
        "{\"日本語\":\"値\"}",
        "{\"a\":\"\x7F\"}",
    };
    // Streaming text into the expectation names the input that failed.
    for (const char* text : texts) EXPECT_NO_THROW(Tokens(U(text))) << text;
}

TEST(JsonTextReader, RefusesMalformedText) {
    // Refused are trailing and leading commas, leading zeros, cut or signed numbers, hex, NaN and
    // Infinity, and 1e400. So are bad escapes, raw tab or line feed in a string, comments,
    // anything after the root, a NUL, a no-break space, form feed and vertical tab as whitespace,
    // and a byte-order mark with nothing after it.
    const std::string texts[] = {
        R"({"a":1,})",
        R"({"a":[1,]})",
        R"({"a":[,1]})",
        "{,}",
        R"({"a" 1})",
        R"({"a":1 "b":2})",
        "{'a':1}",
        "{a:1}",
        R"({"a":01})",
        R"({"a":-01})",
        R"({"a":-})",
        R"({"a":1.})",
        R"({"a":.5})",
        R"({"a":+1})",
        R"({"a":0x10})",
        R"({"a":1e})",
        R"({"a":NaN})",
        R"({"a":Infinity})",
        R"({"a":1e400})",
        R"({"a":"\x"})",
        R"({"a":"\u12"})",
        "{\"a\":\"tab\tin\"}",
        "{\"a\":\"a\nb\"}",
        R"({"a":"open})",
        "{\"a\":1} // note",
        R"({/*c*/"a":1})",
        R"({"a":1}})",
        R"({"a":1} x)",
        R"({"a":1}{})",
        R"({"a":tru})",
        R"({"a":True})",
        R"({"a":nul})",
        "{",
        R"({"a":[1})",
        R"({"a":1])",
        std::string("{\0}", 3),
        "{\"a\"\xC2\xA0:1}",
        "{\f}",
        "{\v}",
        "x",
        "\xEF\xBB\xBF",
    };
    // The texts are std::string so that the element built with the explicit length 3 keeps its NUL
    // byte; a const char* would end there.
    for (const std::string& text : texts) EXPECT_THROW(Tokens(U(text)), EJsonReaderException) << text;
}

// An unpaired surrogate (a file name's byte that is not UTF-8) is written as
// its escape and read back as itself, raw in a UTF-16 text as well; a pair
// stays one character.
TEST(JsonTextReader, UnpairedSurrogatesReadBackAsThemselves) {
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string value;
    };
    // Each case holds one property name and one string value, and the value is checked. In the
    // UTF-16 case, 0xDCE9 and 0xD800 stand raw in the text, while the backslash-n is an escape.
    const Case cases[] = {
        {"escaped byte of a name", uR"({"caf\udce9.pdf":"/tmp/caf\uDCE9"})", u"/tmp/caf\xDCE9"},
        {"high alone", uR"({"k":"\ud800"})", u"\xD800"},
        {"low alone, text after", uR"({"k":"\udc00x"})", u"\xDC00x"},
        {"high before a letter", uR"({"k":"\ud800\u0041"})",
         u"\xD800"
         u"A"},
        {"two lows", uR"({"k":"\udcc3\udca9"})", u"\xDCC3\xDCA9"},
        {"pair beside", uR"({"k":"\ud83d\ude00\udcff"})", u"\xD83D\xDE00\xDCFF"},
        {"raw in UTF-16", u"{\"k\":\"a\xDCE9\\n\xD800\"}", u"a\xDCE9\n\xD800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TJsonTextReader reader{UnicodeString(c.text)};
        std::vector<UnicodeString> texts;
        while (reader.Read()) {
            if (reader.TokenType() == TJsonToken::PropertyName || reader.TokenType() == TJsonToken::String)
                texts.push_back(reader.Text());
        }
        // ASSERT ends the test before texts[1] could be indexed past the end.
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1], UnicodeString(c.value));
    }
    // The property name keeps its lone surrogate too: the first Read gives StartObject and the
    // second gives the name.
    TJsonTextReader name{UnicodeString(uR"({"caf\udce9.pdf":1})")};
    ASSERT_TRUE(name.Read() && name.Read());
    EXPECT_EQ(name.Text(), UnicodeString(u"caf\xDCE9.pdf"));
}

TEST(JsonTextReader, TokensOfAnObject) {
    TJsonTextReader reader(
        U(R"({"s":"x\u0041","i":-7,"big":4294967296,"huge":18446744073709551616,"f":2.5,"t":true,"n":null,"a":[]})"));
    std::vector<TJsonToken> types;
    std::vector<UnicodeString> texts;
    while (reader.Read()) {
        types.push_back(reader.TokenType());
        if (reader.TokenType() == TJsonToken::String) texts.push_back(reader.Text());
        if (reader.TokenType() == TJsonToken::Integer)
            texts.push_back(UnicodeString::FromAscii(std::to_string(reader.IntegerValue())));
        if (reader.TokenType() == TJsonToken::Float)
            texts.push_back(UnicodeString::FromAscii(std::to_string(reader.FloatValue())));
        if (reader.TokenType() == TJsonToken::Boolean) texts.push_back(reader.BooleanValue() ? u"T" : u"F");
    }
    using T = TJsonToken;
    // An empty array still gives StartArray and EndArray, and null gives a token but adds no text.
    EXPECT_EQ(types, (std::vector<T>{T::StartObject, T::PropertyName, T::String, T::PropertyName, T::Integer,
                                     T::PropertyName, T::Integer, T::PropertyName, T::Float, T::PropertyName, T::Float,
                                     T::PropertyName, T::Boolean, T::PropertyName, T::Null, T::PropertyName,
                                     T::StartArray, T::EndArray, T::EndObject}));
    EXPECT_EQ(texts, (std::vector<UnicodeString>{u"xA", u"-7", u"4294967296", u"18446744073709551616.000000",
                                                 u"2.500000", u"T"}));
    // After the last token, Read returns false and TokenType falls back to None.
    EXPECT_FALSE(reader.Read());
    EXPECT_EQ(reader.TokenType(), TJsonToken::None);
}

TEST(JsonTextReader, TextNotBeginningWithAnObjectGivesOnlyItsFirstToken) {
    EXPECT_EQ(Tokens(u""), std::vector<TJsonToken>{});
    EXPECT_EQ(Tokens(u" \r\n\t"), std::vector<TJsonToken>{});
    // Only the first token is read here, so "[1," gives StartArray and no error.
    EXPECT_EQ(Tokens(u"[1,2]"), std::vector<TJsonToken>{TJsonToken::StartArray});
    EXPECT_EQ(Tokens(u"[1,"), std::vector<TJsonToken>{TJsonToken::StartArray});
    EXPECT_EQ(Tokens(u"\"x\""), std::vector<TJsonToken>{TJsonToken::String});
    EXPECT_EQ(Tokens(u"null"), std::vector<TJsonToken>{TJsonToken::Null});
}

TEST(JsonTextReader, ErrorSaysWhere) {
    struct Case {
        const char* text;
        int line;
        int position;
    };
    const Case cases[] = {
        {"{\r\n  \"a\": 1,\r\n  \"b\": ?\r\n}", 3, 8},
        {"{\"日本\": x}", 1, 8},
        {"{\n\"a\":1,\n}", 3, 1},
        {"{\"\\udce9\":\n\"\\ud800\" x}", 2, 10},
    };
    for (const Case& c : cases) {
        try {
            Tokens(U(c.text));
            ADD_FAILURE() << c.text;
        } catch (const EJsonReaderException& e) {
            EXPECT_EQ(e.LineNumber, c.line) << c.text;
            EXPECT_EQ(e.LinePosition, c.position) << c.text;
            // The message must carry the same place in the form "line N, position M".
            const std::string where = "line " + std::to_string(c.line) + ", position " + std::to_string(c.position);
            EXPECT_NE(e.Message.ToUtf8().find(where), std::string::npos) << e.Message;
        }
    }
}

TEST(JsonTextReader, DeepNestingIsReadWithoutRecursion) {
    constexpr int kDepth = 100000;
    const std::string text = "{\"a\":" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}";
    // 2 * kDepth + 3 tokens: StartObject, PropertyName, kDepth StartArray, kDepth EndArray and
    // EndObject.
    EXPECT_EQ(Tokens(U(text)).size(), static_cast<size_t>(2 * kDepth + 3));
}
