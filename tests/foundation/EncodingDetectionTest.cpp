/*
 * Tests how TBasicIo picks an encoding from raw bytes, where Detect means it could not decide.
 * DetectEncoding checks, in the cases below, byte-order marks, where zero bytes fall among the
 * first two bytes, a leading "+", JIS escape sequences, a guess from byte patterns, and the
 * encoding name in an XML declaration. EncodingFromXmlDeclaration and GuessEncoding are also
 * tested on their own. Detection reads at most 256 bytes and leaves the stream just after them.
 */
#include <gtest/gtest.h>

#include "foundation/BasicIo.h"

using orvik::file::TBasicIo;
using orvik::file::TFileEncoding;

namespace {

// The write leaves the position at the end; detection still sees the bytes, as it looks from the
// start of the stream.
TFileEncoding Detect(const std::string& bytes) {
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    return TBasicIo::DetectEncoding(&stream);
}

// A view over the string's own bytes, valid only while that string lives.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Some limits, traced: a "+" after 127 spaces still means UTF-7, but 128 spaces do not. An ESC at
// byte 253 is found and one at byte 254 is not. Plain ASCII is taken as Shift_JIS, while a single
// "a" stays undecided.
TEST(EncodingDetection, FirstBytesDecide) {
    using E = TFileEncoding;
    const std::string spaces127(127, ' ');
    struct Case {
        std::string bytes;
        TFileEncoding expected;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF{}", E::Utf8},
        {"\xEF\xBB", E::Detect},
        {std::string("\xFF\xFE{\0", 4), E::Utf16},
        {std::string("\xFF\x00", 2), E::Detect},
        {std::string("\xFE\xFF\0{", 4), E::Utf16BE},
        {"{\"a\": 1}", E::Detect},  // JSON without a mark is not recognised
        {std::string("<\0?\0x\0", 6), E::Utf16},
        {std::string("\0<\0?", 4), E::Utf16BE},
        {std::string("\0 ", 2), E::Utf16BE},
        {std::string("\0a", 2), E::Detect},
        {"+ADw-?xml", E::Utf7},
        {"+B", E::Detect},
        {"<", E::Utf16},  // the missing second byte counts as zero
        {" ", E::Utf16},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>", E::ShiftJis},  // plain text passes as Shift_JIS
        {" <a/>", E::ShiftJis},
        {spaces127 + "+", E::Utf7},
        {spaces127 + " +AAA", E::Detect},  // 128 spaces
        {"<a>\x1B$B$\"\x1B(B</a>", E::Jis},
        {"<\x80\x1B$B", E::Jis},                           // even after an invalid byte
        {"<" + std::string(252, 'a') + "\x1B$B", E::Jis},  // ESC at the last starting position
        {"<" + std::string(253, 'a') + "\x1B$B", E::ShiftJis},
        {"<a>\x82\xA0\x82\xA2</a>", E::ShiftJis},
        {"<a>\xF0\x9F\x98\x80</a>", E::Utf8},
        {"<a>\xF0\xA1</a>", E::EucJp},
        {"<a>\x8E\xB1\xF0\xA1</a>", E::EucJp},
        {"<a>\x80\x80</a>", E::Detect},
        {"<?xml version='1.0' encoding='EUC-JP'?>\x80", E::EucJp},  // only the declaration can tell
        {"<?xml version='1.0' encoding = \"SJIS\"?>\x80", E::ShiftJis},
        {"<?xml version='1.0' encoding='euc_jp'?>\x80", E::Detect},
        {"<?xml version='?>' encoding='utf-16'?>\x80", E::Utf16},
        {"<?xml version='1.0'?><a encoding='utf8'>\x80", E::Detect},
        {"<?XML encoding='utf8'?>\x80", E::Detect},
        {"a", E::Detect},
    };
    for (const Case& c : cases) EXPECT_EQ(Detect(c.bytes), c.expected) << c.bytes;
}

// Names match regardless of case and with -, _ or no separator. Names it does not know give
// Detect, and so does an empty one.
TEST(EncodingDetection, DeclarationNames) {
    using E = TFileEncoding;
    const std::pair<const char*, TFileEncoding> names[] = {
        {"shift_jis", E::ShiftJis}, {"Shift-JIS", E::ShiftJis}, {"sjis", E::ShiftJis},   {"UTF-8", E::Utf8},
        {"utf8", E::Utf8},          {"utf_8", E::Utf8},         {"jis", E::Jis},         {"iso2022-jp", E::Jis},
        {"ISO-2022-JP", E::Jis},    {"euc", E::EucJp},          {"euc-jp", E::EucJp},    {"utf-16", E::Utf16},
        {"utf16", E::Utf16},        {"utf_16", E::Utf16},       {"utf-16le", E::Utf16},  {"utf16le", E::Utf16},
        {"utf_16le", E::Utf16},     {"utf-16be", E::Utf16BE},   {"utf16be", E::Utf16BE}, {"utf_16be", E::Utf16BE},
        {"utf-7", E::Detect},       {"latin1", E::Detect},      {"", E::Detect},
    };
    for (const auto& [name, expected] : names) {
        const std::string text = std::string("<?xml encoding=\"") + name + "\"?>";
        EXPECT_EQ(TBasicIo::EncodingFromXmlDeclaration(Bytes(text)), expected) << name;
    }
    EXPECT_EQ(TBasicIo::EncodingFromXmlDeclaration(Bytes("<?xml encoding='utf-8")), E::Detect);  // unclosed
    // The search finds "encoding=" even inside a longer word and after other text.
    EXPECT_EQ(TBasicIo::EncodingFromXmlDeclaration(Bytes("x <?xml myencoding='utf-8'")), E::Utf8);
}

// With fewer than three bytes there is no guess; three plain ASCII bytes already pass as
// Shift_JIS.
TEST(EncodingDetection, GuessNeedsThreeBytes) {
    EXPECT_EQ(TBasicIo::GuessEncoding(Bytes("ab")), TFileEncoding::Detect);
    EXPECT_EQ(TBasicIo::GuessEncoding(Bytes("abc")), TFileEncoding::ShiftJis);
}

// Only 256 of the 300 bytes are read.
TEST(EncodingDetection, LeavesTheStreamAfterWhatItRead) {
    TMemoryStream stream;
    const std::string bytes(300, 'x');
    stream.Write(bytes.data(), 300);
    TBasicIo::DetectEncoding(&stream);
    EXPECT_EQ(stream.Position(), 256);
}
