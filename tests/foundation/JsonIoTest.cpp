#include "foundation/JsonIo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/FileData.h"
#include "foundation/Node.h"
#include "foundation/NullValues.h"
#include "platform/JsonExceptions.h"

namespace fs = std::filesystem;
using orvik::file::TFileData;
using orvik::file::TFileEncoding;
using orvik::file::TNode;
using orvik::file::TNodeDataType;
using orvik::file::TNodeKind;
using orvik::json_io::TJsonIo;

namespace {

UnicodeString U(const std::string& utf8) { return UnicodeString::FromUtf8(utf8); }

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

std::string Bytes(TMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// A short description of a subtree: kind, name and value text of each node.
std::string Describe(const TNode* node) {
    std::string out = std::to_string(static_cast<int>(node->Kind)) + ":" + node->Name.ToUtf8() + "=" + node->GetText().ToUtf8();
    if (!node->Children.empty()) {
        out += "(";
        for (const auto& child : node->Children) out += Describe(child.get()) + " ";
        out.back() = ')';
    }
    return out;
}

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
    EXPECT_EQ(Describe(&data.Root), "1:=(7:a=1 10:b=(6:=true 5:=x 8:=2.5) 9:c=)");
}

TEST(JsonIoRead, NumbersAreNeverCut) {
    TFileData data;
    ASSERT_TRUE(ReadText(data, R"({"i": -2147483648, "j": 2147483647, "k": 2147483648, "l": -9223372036854775808,
                                  "m": 9223372036854775808, "n": -0, "o": 1.0, "p": 1e2, "q": 0.1})"));
    const TNode& root = data.Root;
    const std::vector<std::pair<TNodeKind, TNodeDataType>> expected = {
        {TNodeKind::Int, TNodeDataType::Int},      {TNodeKind::Int, TNodeDataType::Int},
        {TNodeKind::String, TNodeDataType::Int64}, {TNodeKind::String, TNodeDataType::Int64},
        {TNodeKind::Float, TNodeDataType::Float},  {TNodeKind::Int, TNodeDataType::Int},
        {TNodeKind::Float, TNodeDataType::Float},  {TNodeKind::Float, TNodeDataType::Float},
        {TNodeKind::Float, TNodeDataType::Float}};
    ASSERT_EQ(root.Children.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(root.Children[i]->Kind, expected[i].first) << i;
        EXPECT_EQ(root.Children[i]->Data->DataType, expected[i].second) << i;
    }
    EXPECT_EQ(root.Children[0]->GetInt(), INT32_MIN);
    EXPECT_EQ(root.Children[2]->GetInt64(), 2147483648);
    EXPECT_EQ(root.Children[3]->GetInt64(), INT64_MIN);
    EXPECT_EQ(root.Children[4]->GetFloat(), 9223372036854775808.0);
    EXPECT_EQ(root.Children[7]->GetFloat(), 100.0);
}

TEST(JsonIoRead, NullDropsItsMemberName) {
    TFileData data;
    ASSERT_TRUE(ReadText(data, R"({"n": null, "o": {}, "a": [null, {}], "s": "v"})"));
    EXPECT_EQ(Describe(&data.Root), "1:=(9:o= 10:a=(9:=) 5:s=v)");
}

TEST(JsonIoRead, OnlyAnObjectIsRead) {
    TFileData data;
    EXPECT_TRUE(ReadText(data, "{}"));
    EXPECT_TRUE(data.Root.Children.empty());
    for (const char* text : {"", "  \r\n", "[1, 2]", "[1,", "\"x\"", "12", "null"}) {
        EXPECT_FALSE(ReadText(data, text)) << text;
        EXPECT_TRUE(data.Root.Children.empty()) << text;
    }
}

TEST(JsonIoRead, AppendsToTheTree) {
    TFileData data;
    data.Root.AddStr(u"old", u"1");
    ASSERT_TRUE(ReadText(data, R"({"new": "2"})"));
    EXPECT_EQ(Describe(&data.Root), "1:=(5:old=1 5:new=2)");
}

TEST(JsonIoRead, MalformedTextRaisesToTheCaller) {
    TMemoryStream stream;
    const std::string text = "\xEF\xBB\xBF{\r\n  \"mode\": \"page\r\n}";
    stream.Write(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    TFileData data;
    EXPECT_THROW(TJsonIo::LoadFromStream(&stream, &data, TFileEncoding::Utf8), EJsonReaderException);
    EXPECT_THROW(ReadText(data, R"({"a": [1, 2,]})"), EJsonReaderException);
}

TEST(JsonIoRead, InvalidUtf8InTheFileFailsToLoad) {
    TMemoryStream stream;
    const std::string text = "\xEF\xBB\xBF{\"a\": \"\xFF\"}";
    stream.Write(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    TFileData data;
    EXPECT_FALSE(TJsonIo::LoadFromStream(&stream, &data, TFileEncoding::Utf8));
    EXPECT_TRUE(data.Root.Children.empty());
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
    EXPECT_EQ(WrittenText(data), u"{}\r\n");
    data.SetDeclaration(1, 0, TFileEncoding::Utf8);
    data.SetDoctype(u"x.dtd", u"x");
    EXPECT_EQ(WrittenText(data), u"{}\r\n");

    TNode* array = data.Root.AddArray(u"a");
    array->AddStr(u"", u"s")->AddStr(u"ignored", u"child");  // children of array items are not looked at
    array->AddObject(u"")->Kind = TNodeKind::Invalid;           // skipped inside an array
    array->AddObject(u"")->Kind = TNodeKind::Doctype;
    EXPECT_EQ(WrittenText(data), u"{\r\n  \"a\": [\r\n    \"s\"\r\n  ]\r\n}\r\n");
}

TEST(JsonIoWrite, FailuresLeaveTheLinesAlone) {
    TFileData data;
    data.Root.AddStr(u"ok", u"1");
    data.Root.AddObject(u"bad")->Kind = static_cast<TNodeKind>(14);
    TStringList lines;
    lines.Add(u"kept");
    TFileEncoding encoding = TFileEncoding::Detect;
    TJsonIo io(&data, 2);
    EXPECT_FALSE(io.Write(&lines, &encoding));
    EXPECT_EQ(lines.GetText(), u"kept\r\n");
    EXPECT_EQ(encoding, TFileEncoding::Detect);
    EXPECT_FALSE(TJsonIo::WriteToStrings(nullptr, &data));

    TFileData withChildren;
    withChildren.Root.AddStr(u"s", u"v")->AddStr(u"c", u"x");
    EXPECT_THROW(WrittenText(withChildren), bool);

    TFileData unnamed;
    unnamed.Root.AddStr(u"", u"v");
    TMemoryStream stream;
    EXPECT_THROW(TJsonIo::SaveToStream(&stream, &unnamed, TFileEncoding::Utf8), EJsonWriterException);
    EXPECT_EQ(stream.Size(), 0);
}

TEST(JsonIoWrite, DetectBecomesUtf8) {
    TFileData data;
    TMemoryStream stream;
    ASSERT_TRUE(TJsonIo::SaveToStream(&stream, &data, TFileEncoding::Detect));
    EXPECT_EQ(Bytes(stream), "\xEF\xBB\xBF{}\r\n");
}

TEST(JsonIo, TextRoundTrip) {
    TFileData data;
    const UnicodeString awkward = UnicodeString(u"q\"b\\s/\b\t\n\f\r\x01\x1F\x7F\x85\x2028\x2029") + U("日本語 😀");
    data.Root.AddStr(awkward, awkward);
    data.Root.AddFloat(u"third", 1.0 / 3);
    data.Root.AddFloat(u"tiny", -1.25e-300);
    data.Root.AddFloat(u"whole", 12.0);
    TMemoryStream stream;
    ASSERT_TRUE(TJsonIo::SaveToStream(&stream, &data, TFileEncoding::Utf8));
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
    ASSERT_TRUE(TJsonIo::SaveToFile(path, &data, TFileEncoding::Utf8));
    EXPECT_EQ(readFile(dir / "sandrel_setting.json"), kSettingsBytes);
    ASSERT_TRUE(TJsonIo::SaveToFile(path, &data, TFileEncoding::Utf8));
    EXPECT_EQ(readFile(dir / "sandrel_setting.bak"), kSettingsBytes);

    TFileData loaded;
    ASSERT_TRUE(TJsonIo::LoadFromFile(path, &loaded, TFileEncoding::Utf8));
    EXPECT_EQ(loaded.Root.GetChildStr(u"layout", u""), u"default");
    EXPECT_FALSE(TJsonIo::LoadFromFile(U((dir / "missing.json").string()), &loaded, TFileEncoding::Utf8));
    EXPECT_TRUE(TJsonIo::LoadFromFile(path, &loaded, TFileEncoding::Detect));  // by the byte-order mark
    fs::remove_all(dir);
}

TEST(JsonIo, JapaneseDocumentInEveryEncoding) {
    TFileData data;
    data.Root.AddStr(U("名前"), U("設定ファイル ｶﾀｶﾅ ①"));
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

TEST(JsonIo, DeepNestingNeitherReadNorWriteRecurses) {
    constexpr int kDepth = 100000;
    TFileData data;
    ASSERT_TRUE(ReadText(data, "{\"a\":" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}"));
    // Read whole; the writer refuses such depth instead of growing its text
    // with the square of it.
    TStringList lines;
    EXPECT_THROW(TJsonIo::WriteToStrings(&lines, &data), EJsonWriterException);

    TFileData deepest;
    TNode* node = &deepest.Root;
    for (size_t level = 1; level < TJsonTextWriter::MaxDepth; ++level) node = node->AddArray(u"a");
    ASSERT_TRUE(TJsonIo::WriteToStrings(&lines, &deepest));
    EXPECT_EQ(lines.Count(), static_cast<int>(2 * TJsonTextWriter::MaxDepth - 1));
}
