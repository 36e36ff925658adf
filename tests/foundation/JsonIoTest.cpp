/*
 * Tests for TJsonIo, which turns a TFileData node tree into indented JSON text and back. Reading
 * goes from a TStringList or a stream into Root's children, mapping each JSON value to a node
 * kind. Writing renders Root as one object with two-space indent and CR LF line ends, and saves in
 * a chosen encoding, with a byte-order mark for UTF-8. The file calls add a size limit, load
 * results and a .bak file. The cases cover number kinds across save and reload, escaping,
 * malformed input, encodings, deep nesting and the bound on written length.
 */
#include "foundation/JsonIo.h"
#include "foundation/ProgrammingError.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "foundation/FileData.h"
#include "foundation/Node.h"
#include "foundation/NullValues.h"
#include "platform/JsonExceptions.h"
#include "platform/TextEncoding.h"

namespace fs = std::filesystem;
using orvik::file::TFileData;
using orvik::file::TFileEncoding;
using orvik::file::TNode;
using orvik::file::TNodeDataType;
using orvik::file::TNodeKind;
using orvik::json_io::TJsonIo;

namespace {

// U turns UTF-8 source text into a UnicodeString, so literals with Japanese text stay readable.
UnicodeString U(const std::string& utf8) { return UnicodeString::FromUtf8(utf8); }

// ReadText splits the text into lines and calls Read on them, handing back its result; any
// exception Read raises reaches the test.
bool ReadText(TFileData& data, const std::string& text) {
    TStringList lines;
    lines.SetText(U(text));
    TJsonIo io(&data, 2);
    return io.Read(&lines);
}

// The JSON text of a document, lines joined by CR LF as saving stores them.
UnicodeString WrittenText(TFileData& data) {
    TStringList lines;
    if (!TJsonIo::WriteToStrings(&lines, &data)) return u"<false>";
    return lines.GetText();
}

// Bytes copies the whole buffer whatever the current position is, so it shows everything written.
std::string Bytes(TMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// A short description of a subtree: kind, name and value text of each node.
std::string Describe(const TNode* node) {
    std::string out =
        std::to_string(static_cast<int>(node->Kind)) + ":" + node->Name.ToUtf8() + "=" + node->GetText().ToUtf8();
    if (!node->Children.empty()) {
        out += "(";
        for (const auto& child : node->Children) out += Describe(child.get()) + " ";
        out.back() = ')';
    }
    return out;
}

// The exact bytes SaveToFile is expected to write: the UTF-8 byte-order mark, two-space indent and
// CR LF after every line, the last included.
const char* const kSettingsBytes =
    "\xEF\xBB\xBF{\r\n"
    "  \"mode\": \"page\",\r\n"
    "  \"layout\": \"default\",\r\n"
    "  \"direction\": \"none\"\r\n"
    "}\r\n";

}  // namespace

TEST(JsonIoRead, MapsValuesToNodes) {
    TFileData data;
    ASSERT_TRUE(ReadText(data, R"({"a": 1, "b": [true, "x", 2.5], "c": {"d": null}})"));
    // Arrays keep their unnamed items in order, and the object c, holding only a null member, ends
    // up with no children.
    EXPECT_EQ(Describe(&data.Root), "1:=(7:a=1 10:b=(6:=true 5:=x 8:=2.5) 9:c=)");
}

// Every number token loaded, saved and loaded again stays a number: an
// integer beyond 32 bits becomes a double node, written with 15 significant
// digits; only a double that is written as a whole number within 32 bits
// comes back as an integer node. A second save gives the first one's bytes.
TEST(JsonIo, NumberTokensStayNumbers) {
    constexpr TNodeKind I = TNodeKind::Int;
    constexpr TNodeKind F = TNodeKind::Float;
    struct Case {
        const char* name;
        std::string token;
        TNodeKind loadedKind;
        double loaded;
        const char* written;
        TNodeKind reloadedKind;
        double reloaded;
    };
    const double largest = std::numeric_limits<double>::max();
    const double tiniest = std::numeric_limits<double>::denorm_min();
    const Case cases[] = {
        {"zero", "0", I, 0, "0", I, 0},
        {"negative zero", "-0", I, 0, "0", I, 0},
        {"int32 max", "2147483647", I, 2147483647, "2147483647", I, 2147483647},
        {"int32 min", "-2147483648", I, -2147483648.0, "-2147483648", I, -2147483648.0},
        {"one above int32", "2147483648", F, 2147483648.0, "2147483648", F, 2147483648.0},
        {"one below int32", "-2147483649", F, -2147483649.0, "-2147483649", F, -2147483649.0},
        {"uint32 max", "4294967295", F, 4294967295.0, "4294967295", F, 4294967295.0},
        {"ten digits", "10000000000", F, 1e10, "10000000000", F, 1e10},
        {"ten digits as exponent", "1e10", F, 1e10, "10000000000", F, 1e10},
        {"whole double", "12.0", F, 12, "12", I, 12},
        {"whole exponent within int32", "2.147483647E9", F, 2147483647, "2147483647", I, 2147483647},
        {"whole exponent beyond int32", "2.147483648E9", F, 2147483648.0, "2147483648", F, 2147483648.0},
        {"fifteen digits", "999999999999999", F, 999999999999999.0, "999999999999999", F, 999999999999999.0},
        {"10^15", "1000000000000000", F, 1e15, "1E15", F, 1e15},
        {"10^15 as exponent", "1E+15", F, 1e15, "1E15", F, 1e15},
        {"rounds up to 10^14", "99999999999999.99", F, 99999999999999.99, "100000000000000", F, 1e14},
        {"2^53", "9007199254740992", F, 9007199254740992.0, "9.00719925474099E15", F, 9.00719925474099e15},
        {"2^53 + 1", "9007199254740993", F, 9007199254740992.0, "9.00719925474099E15", F, 9.00719925474099e15},
        {"-2^53", "-9007199254740992", F, -9007199254740992.0, "-9.00719925474099E15", F, -9.00719925474099e15},
        {"int64 max", "9223372036854775807", F, 9223372036854775807.0, "9.22337203685478E18", F, 9.22337203685478e18},
        {"int64 min", "-9223372036854775808", F, -9223372036854775808.0, "-9.22337203685478E18", F,
         -9.22337203685478e18},
        {"beyond int64", "18446744073709551616", F, 18446744073709551616.0, "1.84467440737096E19", F,
         1.84467440737096e19},
        {"10^308", "1e308", F, 1e308, "1E308", F, 1e308},
        {"10^308 in digits", "1" + std::string(308, '0'), F, 1e308, "1E308", F, 1e308},
        {"-10^308", "-1E308", F, -1e308, "-1E308", F, -1e308},
        {"largest double", "1.7976931348623157e308", F, largest, "1.79769313486231E308", F, 1.79769313486231e308},
        {"smallest subnormal", "4.9e-324", F, tiniest, "4.94065645841247E-324", F, tiniest},
        {"underflow to zero", "1e-400", F, 0, "0", I, 0},
        {"small exponent", "-1.5e-7", F, -1.5e-7, "-1.5E-7", F, -1.5e-7},
        {"small fixed", "0.00001", F, 1e-5, "0.00001", F, 1e-5},
    };
    // Each token goes through load, save, reload and a second save. For example, 12.0 loads as a
    // Float of 12, is written as 12 and so reloads as an Int, while 2^53 + 1 already loads as 2^53
    // because a double cannot hold it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFileData loaded;
        ASSERT_TRUE(ReadText(loaded, "{\"n\": " + c.token + "}"));
        const TNode& first = *loaded.Root.Children.at(0);
        EXPECT_EQ(first.Kind, c.loadedKind);
        EXPECT_EQ(first.GetFloat(), c.loaded);

        TMemoryStream saved;
        ASSERT_TRUE(TJsonIo::SaveToStream(&saved, &loaded, TFileEncoding::Utf8));
        // The saved bytes are exact: the byte-order mark, the member on its own indented line, and
        // CR LF line ends.
        EXPECT_EQ(Bytes(saved), std::string("\xEF\xBB\xBF{\r\n  \"n\": ") + c.written + "\r\n}\r\n");

        saved.SetPosition(0);
        TFileData reloaded;
        ASSERT_TRUE(TJsonIo::LoadFromStream(&saved, &reloaded, TFileEncoding::Utf8));
        const TNode& again = *reloaded.Root.Children.at(0);
        EXPECT_EQ(again.Kind, c.reloadedKind);
        EXPECT_EQ(again.GetFloat(), c.reloaded);
        TMemoryStream savedAgain;
        ASSERT_TRUE(TJsonIo::SaveToStream(&savedAgain, &reloaded, TFileEncoding::Utf8));
        // Matching bytes show that writing no longer changes a value once it has passed through
        // the text form.
        EXPECT_EQ(Bytes(savedAgain), Bytes(saved));
    }
}

TEST(JsonIoRead, NullDropsItsMemberName) {
    TFileData data;
    ASSERT_TRUE(ReadText(data, R"({"n": null, "o": {}, "a": [null, {}], "s": "v"})"));
    // A null member or array item yields no node at all, so n vanishes and the array a keeps only
    // its empty object.
    EXPECT_EQ(Describe(&data.Root), "1:=(9:o= 10:a=(9:=) 5:s=v)");
}

TEST(JsonIoRead, OnlyAnObjectIsRead) {
    TFileData data;
    EXPECT_TRUE(ReadText(data, "{}"));
    EXPECT_TRUE(data.Root.Children.empty());
    // Empty text, a lone scalar and a top-level array, even one cut short, all return false and
    // add nothing. None of these raise, unlike the malformed objects tested below.
    for (const char* text : {"", "  \r\n", "[1, 2]", "[1,", "\"x\"", "12", "null"}) {
        EXPECT_FALSE(ReadText(data, text)) << text;
        EXPECT_TRUE(data.Root.Children.empty()) << text;
    }
}

TEST(JsonIoRead, AppendsToTheTree) {
    TFileData data;
    data.Root.AddStr(u"old", u"1");
    ASSERT_TRUE(ReadText(data, R"({"new": "2"})"));
    // Read does not clear Root first, so new members follow the ones already there.
    EXPECT_EQ(Describe(&data.Root), "1:=(5:old=1 5:new=2)");
}

TEST(JsonIoRead, MalformedTextRaisesToTheCaller) {
    TMemoryStream stream;
    // The string value is never closed before the brace, so the reader throws rather than
    // returning false.
    const std::string text = "\xEF\xBB\xBF{\r\n  \"mode\": \"page\r\n}";
    stream.Write(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    TFileData data;
    EXPECT_THROW(TJsonIo::LoadFromStream(&stream, &data, TFileEncoding::Utf8), EJsonReaderException);
    // A trailing comma inside an array also throws EJsonReaderException through Read.
    EXPECT_THROW(ReadText(data, R"({"a": [1, 2,]})"), EJsonReaderException);
}

TEST(JsonIoRead, InvalidUtf8InTheFileFailsToLoad) {
    TMemoryStream stream;
    // 0xFF never appears in valid UTF-8, so decoding fails. LoadFromStream returns false without
    // throwing and leaves the tree empty.
    const std::string text = "\xEF\xBB\xBF{\"a\": \"\xFF\"}";
    stream.Write(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    TFileData data;
    EXPECT_FALSE(TJsonIo::LoadFromStream(&stream, &data, TFileEncoding::Utf8));
    EXPECT_TRUE(data.Root.Children.empty());
}

// The settings file's road: every way a file can fail to give a document is
// told apart from a missing file, and nothing raises.
TEST(JsonIoRead, CheckedLoadingTellsWhyNothingWasRead) {
    using orvik::file::TLoadResult;
    // A folder named after the process id keeps concurrent runs from sharing files. It is cleared
    // before the cases and again after them.
    const fs::path dir = fs::temp_directory_path() / ("sandrel-jsonio-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    const std::string settings = "{\"mode\": \"page_thumbs\"}";
    const struct {
        const char* Name;
        std::string Bytes;  // no file for "missing", a folder for "folder"
        TLoadResult Expected;
    } cases[] = {
        {"sound", "\xEF\xBB\xBF" + settings, TLoadResult::Loaded},
        {"sound at the bound", settings + std::string(64 - settings.size(), ' '), TLoadResult::Loaded},
        {"one byte beyond the bound", settings + std::string(65 - settings.size(), ' '), TLoadResult::TooLarge},
        {"missing", "", TLoadResult::Missing},
        {"folder", "", TLoadResult::Unreadable},
        {"a Latin-1 byte", "{\"mode\": \"caf\xe9\"}", TLoadResult::Undecodable},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), TLoadResult::Undecodable},
        {"UTF-16 with its mark", Utf16LeBytes(u"\uFEFF{}"), TLoadResult::Undecodable},
        {"UTF-16 without a mark", Utf16LeBytes(U(settings)), TLoadResult::Malformed},
        {"empty", " ", TLoadResult::NotADocument},
        {"an array", "[1, 2]", TLoadResult::NotADocument},
        {"cut short", "{\"mode\": \"page", TLoadResult::Malformed},
    };
    // The limit passed is 64 bytes: the padded settings of exactly 64 bytes load, and one byte
    // more gives TooLarge. The missing and folder cases write nothing; folder names the directory
    // made above, which cannot be read as a file. Bytes that are not UTF-8 give Undecodable, text
    // that decodes but is not JSON gives Malformed, and blank text or a non-object top level gives
    // NotADocument.
    for (const auto& c : cases) {
        const fs::path file = dir / c.Name;
        if (c.Expected != TLoadResult::Missing && c.Expected != TLoadResult::Unreadable)
            std::ofstream(file, std::ios::binary) << c.Bytes;
        TFileData data;
        EXPECT_EQ(TJsonIo::LoadFromFileChecked(U(file.string()), &data, TFileEncoding::Utf8, 64), c.Expected) << c.Name;
        if (c.Expected == TLoadResult::Loaded) {
            EXPECT_EQ(data.Root.GetChildStr(u"mode", u""), u"page_thumbs") << c.Name;
        }
    }
    fs::remove_all(dir);
}

TEST(JsonIoWrite, IndentedText) {
    TFileData data;
    TNode& root = data.Root;
    root.AddInt(u"a", 1);
    TNode* b = root.AddArray(u"b");
    b->AppendStr(U("日本\"\\\n"));
    b->AddBool(u"", true);
    b->AddObject(u"")->AddFloat(u"f", 0.5);
    b->AddArray(u"");
    root.AddObject(u"c");
    root.AddInt(u"null int", orvik::NullInt);
    root.AddFloat(u"null float", orvik::NullFloat);
    root.AddFloat(u"whole", 12.0);
    root.AddFixFloat(u"fixed", 12.34, 2);
    root.AddInt64(u"wide", 4294967296);
    // Empty objects and arrays stay on one line as {} and []. Strings escape the quote, backslash
    // and newline but keep Japanese text as it is. NullInt and NullFloat are written as their raw
    // numbers, and a whole double as an integer. A fixed-point value becomes the string 1234;2,
    // its units and decimals, and a 64-bit int becomes a string.
    EXPECT_EQ(WrittenText(data), U("{\r\n"
                                   "  \"a\": 1,\r\n"
                                   "  \"b\": [\r\n"
                                   "    \"日本\\\"\\\\\\n\",\r\n"
                                   "    true,\r\n"
                                   "    {\r\n"
                                   "      \"f\": 0.5\r\n"
                                   "    },\r\n"
                                   "    []\r\n"
                                   "  ],\r\n"
                                   "  \"c\": {},\r\n"
                                   "  \"null int\": -2147483640,\r\n"
                                   "  \"null float\": 1.6E-307,\r\n"
                                   "  \"whole\": 12,\r\n"
                                   "  \"fixed\": \"1234;2\",\r\n"
                                   "  \"wide\": \"4294967296\"\r\n"
                                   "}\r\n"));
}

TEST(JsonIoWrite, EmptyRootAndSkippedNodes) {
    TFileData data;
    // An empty Root is written as {} on one line, and the declaration and DOCTYPE nodes add
    // nothing to the output.
    EXPECT_EQ(WrittenText(data), u"{}\r\n");
    data.SetDeclaration(1, 0, TFileEncoding::Utf8);
    data.SetDoctype(u"x.dtd", u"x");
    EXPECT_EQ(WrittenText(data), u"{}\r\n");

    TNode* array = data.Root.AddArray(u"a");
    array->AddStr(u"", u"s")->AddStr(u"ignored", u"child");  // children of array items are not looked at
    array->AddObject(u"")->Kind = TNodeKind::Invalid;        // skipped inside an array
    array->AddObject(u"")->Kind = TNodeKind::Doctype;
    EXPECT_EQ(WrittenText(data), u"{\r\n  \"a\": [\r\n    \"s\"\r\n  ]\r\n}\r\n");
}

TEST(JsonIoWrite, FailuresLeaveTheLinesAlone) {
    TFileData data;
    data.Root.AddStr(u"ok", u"1");
    // A node of kind 14 makes Write fail, and the lines and encoding passed in stay exactly as
    // they were, so a failed save does not lose what the caller held.
    data.Root.AddObject(u"bad")->Kind = static_cast<TNodeKind>(14);
    TStringList lines;
    lines.Add(u"kept");
    TFileEncoding encoding = TFileEncoding::Detect;
    TJsonIo io(&data, 2);
    EXPECT_FALSE(io.Write(&lines, &encoding));
    EXPECT_EQ(lines.GetText(), u"kept\r\n");
    EXPECT_EQ(encoding, TFileEncoding::Detect);
    // A null line list is refused with false.
    EXPECT_FALSE(TJsonIo::WriteToStrings(nullptr, &data));

    TFileData withChildren;
    // A string member with a child of its own raises EProgrammingError at object level, unlike the
    // ignored children of array items above.
    withChildren.Root.AddStr(u"s", u"v")->AddStr(u"c", u"x");
    EXPECT_THROW(WrittenText(withChildren), orvik::EProgrammingError);

    TFileData unnamed;
    unnamed.Root.AddStr(u"", u"v");
    TMemoryStream stream;
    // An unnamed member of an object raises EJsonWriterException before anything reaches the
    // stream, so its size stays 0.
    EXPECT_THROW(TJsonIo::SaveToStream(&stream, &unnamed, TFileEncoding::Utf8), EJsonWriterException);
    EXPECT_EQ(stream.Size(), 0);
}

TEST(JsonIoWrite, DetectBecomesUtf8) {
    TFileData data;
    TMemoryStream stream;
    // Detect saves as UTF-8, byte-order mark included.
    ASSERT_TRUE(TJsonIo::SaveToStream(&stream, &data, TFileEncoding::Detect));
    EXPECT_EQ(Bytes(stream), "\xEF\xBB\xBF{}\r\n");
}

// A file name's bytes that are not UTF-8 (unpaired surrogates in its text)
// are written as escapes and come back as themselves.
TEST(JsonIo, TextRoundTrip) {
    TFileData data;
    const UnicodeString awkward = UnicodeString(u"q\"b\\s/\b\t\n\f\r\x01\x1F\x7F\x85\x2028\x2029") + U("日本語 😀") +
                                  UnicodeString::FromFileName(" /home/caf\xE9 \x97\x5C") + UnicodeString(u"\xD800");
    data.Root.AddStr(awkward, awkward);
    data.Root.AddFloat(u"third", 1.0 / 3);
    data.Root.AddFloat(u"tiny", -1.25e-300);
    data.Root.AddFloat(u"whole", 12.0);
    TMemoryStream stream;
    ASSERT_TRUE(TJsonIo::SaveToStream(&stream, &data, TFileEncoding::Utf8));
    EXPECT_NE(Bytes(stream).find(R"(/home/caf\udce9 \udc97\\\ud800")"), std::string::npos) << Bytes(stream);
    stream.SetPosition(0);
    TFileData back;
    ASSERT_TRUE(TJsonIo::LoadFromStream(&stream, &back, TFileEncoding::Utf8));
    ASSERT_EQ(back.Root.Children.size(), 4u);
    EXPECT_EQ(back.Root.Children[0]->Name, awkward);
    EXPECT_EQ(back.Root.Children[0]->GetText(), awkward);
    EXPECT_EQ(back.Root.Children[1]->GetFloat(), 0.333333333333333);  // 15 significant digits
    EXPECT_EQ(back.Root.Children[2]->GetFloat(), -1.25e-300);
    EXPECT_EQ(back.Root.Children[3]->Kind, TNodeKind::Int);  // 12.0 is written as 12
}

TEST(JsonIo, NotFiniteDoublesAreWrittenAsWords) {
    TFileData data;
    // NaN and the infinities are written as the bare words NaN, Infinity and -Infinity, which
    // strict JSON does not allow.
    data.Root.AddFloat(u"n", std::nan(""));
    data.Root.AddFloat(u"i", INFINITY);
    data.Root.AddFloat(u"m", -INFINITY);
    EXPECT_EQ(WrittenText(data), u"{\r\n  \"n\": NaN,\r\n  \"i\": Infinity,\r\n  \"m\": -Infinity\r\n}\r\n");
}

TEST(JsonIo, SettingsFileBytes) {
    const fs::path dir = fs::temp_directory_path() / ("sandrel-jsonio-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const UnicodeString path = U((dir / "sandrel_setting.json").string());
    auto readFile = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    TFileData data;
    data.Root.AddStr(u"mode", u"page");
    data.Root.AddStr(u"layout", u"default");
    data.Root.AddStr(u"direction", u"none");
    // The first save creates the removed folder and writes the exact settings bytes. A second save
    // also leaves a .bak file beside it with the same bytes.
    ASSERT_TRUE(TJsonIo::SaveToFile(path, &data, TFileEncoding::Utf8));
    EXPECT_EQ(readFile(dir / "sandrel_setting.json"), kSettingsBytes);
    ASSERT_TRUE(TJsonIo::SaveToFile(path, &data, TFileEncoding::Utf8));
    EXPECT_EQ(readFile(dir / "sandrel_setting.bak"), kSettingsBytes);

    TFileData loaded;
    ASSERT_TRUE(TJsonIo::LoadFromFile(path, &loaded, TFileEncoding::Utf8));
    EXPECT_EQ(loaded.Root.GetChildStr(u"layout", u""), u"default");
    // A missing file gives false here rather than an exception.
    EXPECT_FALSE(TJsonIo::LoadFromFile(U((dir / "missing.json").string()), &loaded, TFileEncoding::Utf8));
    EXPECT_TRUE(TJsonIo::LoadFromFile(path, &loaded, TFileEncoding::Detect));  // by the byte-order mark
    fs::remove_all(dir);
}

TEST(JsonIo, JapaneseDocumentInEveryEncoding) {
    TFileData data;
    data.Root.AddStr(U("名前"), U("設定ファイル ｶﾀｶﾅ ①"));
    // Codes 1 to 7 each save and reload the same tree, so every one of them holds these
    // characters, half-width katakana and the circled digit included.
    for (uint32_t code = 1; code <= 7; ++code) {
        const auto encoding = static_cast<TFileEncoding>(code);
        TMemoryStream stream;
        ASSERT_TRUE(TJsonIo::SaveToStream(&stream, &data, encoding));
        stream.SetPosition(0);
        TFileData back;
        ASSERT_TRUE(TJsonIo::LoadFromStream(&stream, &back, encoding)) << code;
        EXPECT_EQ(Describe(&back.Root), Describe(&data.Root)) << code;
    }
}

// Nesting is limited only by the length of the text: 1,000 and 5,000 levels
// (some 50 million characters) are written; 100,000 levels, read whole,
// would be some 20 billion characters and are refused before writing, with
// the lines left alone.
TEST(JsonIo, DeepNestingIsWrittenUpToTheTextBound) {
    // Each depth nests that many arrays named a below Root, then checks the line count and
    // indentation of the written text.
    for (int depth : {1000, 5000}) {
        SCOPED_TRACE(depth);
        TFileData data;
        TNode* node = &data.Root;
        for (int level = 0; level < depth; ++level) node = node->AddArray(u"a");
        TStringList lines;
        ASSERT_TRUE(TJsonIo::WriteToStrings(&lines, &data));
        ASSERT_EQ(lines.Count(), 2 * depth + 1);  // braces, opening and closing lines, the innermost "[]"
        EXPECT_EQ(lines[1], u"  \"a\": [");
        EXPECT_EQ(lines[depth], UnicodeString(u' ', 2 * depth) + u"[]");
        EXPECT_EQ(lines[depth + 1], UnicodeString(u' ', 2 * depth - 2) + u"]");
    }

    constexpr int kDepth = 100000;
    TFileData deepest;
    // The reader accepts 100,000 levels; only the writer refuses, and it leaves the lines it was
    // given untouched.
    ASSERT_TRUE(ReadText(deepest, "{\"a\":" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}"));
    TStringList lines;
    lines.Add(u"kept");
    EXPECT_THROW(TJsonIo::WriteToStrings(&lines, &deepest), EJsonWriterException);
    EXPECT_EQ(lines.GetText(), u"kept\r\n");
}

// The bound is the document's: a shorter one refuses a shallow document too.
TEST(JsonIoWrite, TextLengthBoundIsTheDocuments) {
    TFileData data;
    data.Root.AddStr(u"s", UnicodeString(u'x', 100));
    TStringList lines;
    TJsonIo io(&data, 2);
    // The object around 100 x characters is longer than 100 but fits within 200, so only the
    // second write succeeds.
    io.MaxTextLength = 100;
    TFileEncoding encoding = TFileEncoding::Utf8;
    EXPECT_THROW(io.Write(&lines, &encoding), EJsonWriterException);
    io.MaxTextLength = 200;
    EXPECT_TRUE(io.Write(&lines, &encoding));
}
