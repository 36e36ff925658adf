/*
 * Tests the byte side of TBasicIo. LoadFromStream and SaveToStream convert between bytes in a
 * chosen encoding and a list of lines, and they hand that list to the virtual Read and Write of a
 * subclass. TLinesIo stands in with plain lines, so only encodings, marks, line ends and failures
 * are checked. Saves end every line with CR LF and begin UTF-16, UTF-16BE and UTF-8 output with a
 * byte-order mark. A failed load never reaches Read, a failed save leaves the stream empty, and
 * saving over an existing file keeps a .bak beside it.
 */
#include "foundation/BasicIo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/FileData.h"

namespace fs = std::filesystem;
using orvik::file::TBasicIo;
using orvik::file::TFileData;
using orvik::file::TFileEncoding;

namespace {

// Reads and writes plain lines, so that only the text side is under test.
class TLinesIo : public TBasicIo {
public:
    explicit TLinesIo(TFileData* data) : TBasicIo(data) {}

    // Records the decoded lines and counts the calls, so a test can tell whether a failing load
    // ever got as far as Read.
    bool Read(TStrings* lines) override {
        ++ReadCalls;
        Lines.clear();
        for (int i = 0; i < lines->Count(); ++i) Lines.push_back((*lines)[i]);
        return true;
    }
    // Fails when WriteResult is false. Otherwise it hands over Lines and, if the caller passed
    // Detect, swaps in EncodingAfterWrite, so a test decides whether Write settles the encoding.
    bool Write(TStrings* lines, TFileEncoding* encoding) override {
        if (!WriteResult) return false;
        for (const UnicodeString& line : Lines) lines->Add(line);
        if (*encoding == TFileEncoding::Detect) *encoding = EncodingAfterWrite;
        return true;
    }

    std::vector<UnicodeString> Lines;
    int ReadCalls = 0;
    bool WriteResult = true;
    // The Detect default leaves the encoding undecided after Write, and SaveToStream then fails.
    TFileEncoding EncodingAfterWrite = TFileEncoding::Detect;
};

// Takes every byte in the stream, whatever its current position.
std::string Content(TMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

// Rewinds after writing, so the next load starts at the first byte.
void Fill(TMemoryStream& stream, const std::string& bytes) {
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
}

// Mixed Japanese scripts plus an empty line; every encoding in the round trip must bring them back
// unchanged.
const std::vector<UnicodeString> kJapaneseLines = {UnicodeString::FromUtf8("設定ファイル"),
                                                   UnicodeString::FromUtf8("ｶﾀｶﾅ ①Ⅹ 髙﨑 ～"), u"", u"abc"};

// gtest builds a new fixture for each TEST_F, so every test starts with a fresh io_ bound to its
// own data_.
class BasicIoTest : public ::testing::Test {
protected:
    TFileData data_;
    TLinesIo io_{&data_};
};

}  // namespace

TEST_F(BasicIoTest, JapaneseLinesRoundTripInEveryEncoding) {
    struct Case {
        TFileEncoding encoding;
        std::string mark;
    };
    const Case cases[] = {
        {TFileEncoding::Utf16, "\xFF\xFE"}, {TFileEncoding::Utf16BE, "\xFE\xFF"}, {TFileEncoding::Utf8, "\xEF\xBB\xBF"},
        {TFileEncoding::Utf7, ""},          {TFileEncoding::ShiftJis, ""},        {TFileEncoding::Jis, ""},
        {TFileEncoding::EucJp, ""},
    };
    // For encodings without a mark, c.mark is empty, so the prefix check compares two empty
    // strings.
    for (const Case& c : cases) {
        io_.Lines = kJapaneseLines;
        TMemoryStream stream;
        ASSERT_TRUE(io_.SaveToStream(&stream, c.encoding));
        const std::string bytes = Content(stream);
        EXPECT_EQ(bytes.substr(0, c.mark.size()), c.mark);
        // A two-byte mark means UTF-16 in either byte order, where each CR and LF takes two bytes
        // and this single-byte search would not match.
        if (c.mark.size() != 2) {
            // These bytes are the end of the second line, the empty third line and "abc".
            EXPECT_NE(bytes.find("\r\n\r\nabc\r\n"), std::string::npos);  // CR LF after every line
        }
        io_.Lines.clear();
        stream.SetPosition(0);
        ASSERT_TRUE(io_.LoadFromStream(&stream, c.encoding));
        EXPECT_EQ(io_.Lines, kJapaneseLines) << static_cast<int>(c.encoding);
    }
}

TEST_F(BasicIoTest, ExactBytesAndMarks) {
    io_.Lines = {u"a", u"b"};
    TMemoryStream utf8;
    ASSERT_TRUE(io_.SaveToStream(&utf8, TFileEncoding::Utf8));
    EXPECT_EQ(Content(utf8),
              "\xEF\xBB\xBF"
              "a\r\nb\r\n");

    // With no lines, the output is only the mark, or nothing at all for encodings without one.
    io_.Lines.clear();
    const std::pair<TFileEncoding, std::string> empties[] = {
        {TFileEncoding::Utf16, "\xFF\xFE"}, {TFileEncoding::Utf16BE, "\xFE\xFF"}, {TFileEncoding::Utf8, "\xEF\xBB\xBF"},
        {TFileEncoding::Utf7, ""},          {TFileEncoding::ShiftJis, ""},        {TFileEncoding::Jis, ""},
        {TFileEncoding::EucJp, ""}};
    for (const auto& [encoding, bytes] : empties) {
        TMemoryStream stream;
        ASSERT_TRUE(io_.SaveToStream(&stream, encoding));
        EXPECT_EQ(Content(stream), bytes);
    }
}

// Detect finds each mark, skips it and decodes the rest. A lone LF or a lone CR ends a line, and
// the last line needs no line end.
TEST_F(BasicIoTest, MarksAreDetectedAndSkipped) {
    const std::pair<std::string, std::vector<UnicodeString>> cases[] = {
        {"\xEF\xBB\xBFx\r\ny", {u"x", u"y"}},
        {std::string("\xFF\xFEx\0\n\0y\0", 8), {u"x", u"y"}},
        {std::string("\xFE\xFF\0x\0\r\0y", 8), {u"x", u"y"}},
    };
    for (const auto& [bytes, lines] : cases) {
        TMemoryStream stream;
        Fill(stream, bytes);
        ASSERT_TRUE(io_.LoadFromStream(&stream, TFileEncoding::Detect));
        EXPECT_EQ(io_.Lines, lines);
    }
}

// Decoding ends at the zero byte, so "ef" and the 0x80 after it are never decoded and cannot make
// the load fail.
TEST_F(BasicIoTest, CodePagesStopAtTheFirstZeroByte) {
    for (TFileEncoding encoding : {TFileEncoding::ShiftJis, TFileEncoding::Jis, TFileEncoding::EucJp}) {
        TMemoryStream stream;
        Fill(stream, std::string("ab\r\ncd\0ef\x80", 10));
        ASSERT_TRUE(io_.LoadFromStream(&stream, encoding));
        EXPECT_EQ(io_.Lines, (std::vector<UnicodeString>{u"ab", u"cd"}));
    }
}

// The mark is looked for at byte 0, but decoding begins at position 4, past the mark and the two
// bytes of "a", which leaves lines b and c.
TEST_F(BasicIoTest, DetectionLooksAtTheStreamStartDecodingAtThePosition) {
    TMemoryStream stream;
    Fill(stream, std::string("\xFF\xFE"
                             "a\0b\0\r\0\n\0c\0",
                             12));
    stream.SetPosition(4);
    ASSERT_TRUE(io_.LoadFromStream(&stream, TFileEncoding::Detect));
    EXPECT_EQ(io_.Lines, (std::vector<UnicodeString>{u"b", u"c"}));
}

// Also a null stream, a position past the end and bytes that are invalid in the chosen encoding
// must all fail. The final ReadCalls check shows that no failing case ever reached Read.
TEST_F(BasicIoTest, LoadFailuresDoNotRead) {
    EXPECT_FALSE(io_.LoadFromStream(nullptr, TFileEncoding::Utf8));
    struct Case {
        std::string bytes;
        TFileEncoding encoding;
        int64_t position;
    };
    const Case cases[] = {
        {"{}", TFileEncoding::Detect, 0},               // not recognised
        {"{}", static_cast<TFileEncoding>(8), 0},       // no such encoding
        {"{\"a\":\"\xC3(\"}", TFileEncoding::Utf8, 0},  // invalid UTF-8
        {"abc", TFileEncoding::Utf16, 0},               // half a character
        {"\x81", TFileEncoding::ShiftJis, 0},           // lead byte alone
        {"\x1B$Zab", TFileEncoding::Jis, 0},            // unknown escape
        {"ab", TFileEncoding::ShiftJis, 5},             // beyond the end
        {"ab", TFileEncoding::Utf8, 5},
    };
    for (const Case& c : cases) {
        TMemoryStream stream;
        Fill(stream, c.bytes);
        stream.SetPosition(c.position);
        EXPECT_FALSE(io_.LoadFromStream(&stream, c.encoding)) << c.bytes;
    }
    EXPECT_EQ(io_.ReadCalls, 0);
}

// All failing saves share one stream, so its size of 0 shows that none of them wrote a byte. A
// Detect save succeeds once Write picks EUC-JP, and it writes no mark.
TEST_F(BasicIoTest, SaveFailuresWriteNothing) {
    io_.Lines = {u"x"};
    TMemoryStream stream;
    EXPECT_FALSE(io_.SaveToStream(nullptr, TFileEncoding::Utf8));
    EXPECT_FALSE(io_.SaveToStream(&stream, TFileEncoding::Detect));  // Write left it undecided
    EXPECT_FALSE(io_.SaveToStream(&stream, static_cast<TFileEncoding>(9)));
    io_.WriteResult = false;
    EXPECT_FALSE(io_.SaveToStream(&stream, TFileEncoding::Utf8));
    EXPECT_EQ(stream.Size(), 0);

    io_.WriteResult = true;
    io_.EncodingAfterWrite = TFileEncoding::EucJp;
    EXPECT_TRUE(io_.SaveToStream(&stream, TFileEncoding::Detect));
    EXPECT_EQ(Content(stream), "x\r\n");
}

TEST_F(BasicIoTest, FilesThroughTheSafeSave) {
    // The process id in the folder name keeps concurrent runs of this test apart; the folder is
    // removed first, so the save must succeed where the sub folder is missing.
    const fs::path dir = fs::temp_directory_path() / ("sandrel-basicio-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const UnicodeString path = UnicodeString::FromUtf8((dir / "sub" / "lines.txt").string());

    EXPECT_FALSE(io_.LoadFromFile(path, TFileEncoding::Utf8));  // missing
    io_.Lines = {u"first"};
    ASSERT_TRUE(io_.SaveToFile(path, TFileEncoding::ShiftJis));
    io_.Lines = kJapaneseLines;
    ASSERT_TRUE(io_.SaveToFile(path, TFileEncoding::ShiftJis));
    // The second save goes over an existing file and leaves a copy named with the .bak extension
    // in its place.
    EXPECT_TRUE(fs::exists(dir / "sub" / "lines.bak"));

    io_.Lines.clear();
    ASSERT_TRUE(io_.LoadFromFile(path, TFileEncoding::ShiftJis));
    EXPECT_EQ(io_.Lines, kJapaneseLines);
    fs::remove_all(dir);
}
