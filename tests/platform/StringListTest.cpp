/*
 * Checks how TStringList splits text into lines, joins lines back into text, and loads and saves
 * streams through an encoding, including the preamble that the encoding reads and writes.
 */
#include "platform/StringList.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/TextEncoding.h"

namespace {

// Copies the lines, indexed 0 to Count()-1, into a vector so that a whole list compares in one
// EXPECT_EQ and prints on failure.
std::vector<UnicodeString> Lines(const TStrings& list) {
    std::vector<UnicodeString> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
    return lines;
}

// Takes the bytes from Memory() up to Size(), whatever the position, so a written preamble is
// included.
std::string Content(TMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

}  // namespace

TEST(StringList, SetTextSplitsAtEveryLineBreak) {
    struct Case {
        std::u16string_view text;
        std::vector<UnicodeString> lines;
    };
    // A final break ends the last line without adding an empty one: "a\r\n" gives one line and
    // "a\r\n\r\n" gives two. "\n\r" counts as two breaks, and a zero unit stays inside its line.
    const Case cases[] = {
        {u"", {}},
        {u"a", {u"a"}},
        {u"a\r\nb\rc\nd", {u"a", u"b", u"c", u"d"}},
        {u"a\r\n", {u"a"}},
        {u"a\r\n\r\n", {u"a", u""}},
        {u"\n\r", {u"", u""}},
        {u"a\n\rb", {u"a", u"", u"b"}},
        {std::u16string_view(u"x\0y", 3), {UnicodeString(u"x\0y", 3)}},
    };
    // One list serves every case, so each SetText has to replace the earlier lines rather than add
    // to them.
    TStringList list;
    for (const Case& c : cases) {
        list.SetText(UnicodeString(c.text));
        EXPECT_EQ(Lines(list), c.lines) << UnicodeString(c.text);
    }
}

TEST(StringList, TextEndsEveryLineWithCrLf) {
    TStringList list;
    EXPECT_EQ(list.GetText(), u"");
    list.Add(u"a");
    list.Add(u"");
    EXPECT_EQ(list.GetText(), u"a\r\n\r\n");
}

TEST(StringList, StreamsSkipAndWriteTheMark) {
    TMemoryStream stream;
    // Loading starts at the current position: SetPosition(2) skips "xx", and the three-byte UTF-8
    // preamble is then dropped, leaving "one\rtwo" of the 12 bytes written.
    stream.Write("xx\xEF\xBB\xBFone\rtwo", 12);
    stream.SetPosition(2);
    TStringList list;
    list.LoadFromStream(stream, TEncoding::UTF8());
    EXPECT_EQ(Lines(list), (std::vector<UnicodeString>{u"one", u"two"}));

    TMemoryStream out;
    list.SaveToStream(out, TEncoding::UTF8());
    EXPECT_EQ(Content(out), "\xEF\xBB\xBFone\r\ntwo\r\n");

    // The position is past the 12 bytes, and LoadFromStream throws EInOutError.
    stream.SetPosition(99);
    EXPECT_THROW(list.LoadFromStream(stream, TEncoding::UTF8()), EInOutError);
}
