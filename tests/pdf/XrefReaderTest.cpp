/*
 * Checks the PDF cross-reference reader against hand-built bytes. It covers where the last
 * startxref and its number are found, which classic sections and trailers are accepted or refused,
 * how one entry line parses, and how sections chained by /Prev fill one index. Each test wraps its
 * bytes in an XrefRead from the test support, runs the reader, and compares the outcome case by
 * case. The index tests then ask Find and Resolve what a reader would see.
 */
#include "pdf/XrefReader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/pdf/PdfTestSupport.h"

namespace {

// One startxref case. found says whether the keyword is located at all; number is empty when no
// decimal can be taken after it; tooLarge marks digits past 64 bits, whose Value is still
// compared, here against 0.
struct StartXrefCase {
    const char* name;
    std::string bytes;
    bool found;
    std::optional<int64_t> number;  // nothing: not readable
    bool tooLarge = false;
};

TEST(XrefReader, StartXrefNearTheEnd) {
    const std::string tail = "startxref\r\n1234\r\n%%EOF\r\n";
    const std::string x(100, 'x');
    // Trailing blanks and 900 NULs still leave the keyword in reach, while 1024 newlines push it
    // out. Digits that run to the end of the bytes, or letters, give a found keyword with no
    // number. Blanks alone after the keyword count as not found.
    const StartXrefCase cases[] = {
        {"plain", x + tail, true, 1234},
        {"blank bytes after the end", x + tail + std::string(40, ' '), true, 1234},
        {"NUL padding", x + tail + std::string(900, '\0'), true, 1234},
        {"too far from the end", x + tail + std::string(1024, '\n'), false, std::nullopt},
        {"the last one counts", "startxref\n99\n%%EOF\n" + tail, true, 1234},
        {"digits up to the end", x + "startxref\n1234", true, std::nullopt},
        {"shorter than the tail", "startxref\n12\n", true, 12},
        {"no digits", x + "startxref\nabc\n%%EOF\n", true, std::nullopt},
        {"beyond 64 bits", x + "startxref\n99999999999999999999\n", true, 0, true},
        {"only blanks after the keyword", x + "startxref\n \r\n", false, std::nullopt},
        {"empty", "", false, std::nullopt},
    };
    for (const StartXrefCase& c : cases) {
        SCOPED_TRACE(c.name);
        XrefRead read(c.bytes);
        const std::optional<TXrefReader::TStartXref> found = TXrefReader::LocateStartXref(read.File);
        ASSERT_EQ(found.has_value(), c.found);
        if (!c.found) continue;
        // The expected position is the first byte after the last "startxref" (9 bytes) that is not
        // CR, LF or space. For "plain" that is 100 + 9 + 2 = 111, and for "no digits" it is the
        // 'a'.
        const size_t digits = c.bytes.find_first_not_of("\r\n ", c.bytes.rfind("startxref") + 9);
        EXPECT_EQ(found->DigitsPosition, static_cast<int64_t>(digits));
        ASSERT_EQ(found->Number.has_value(), c.number.has_value());
        if (!c.number) continue;
        EXPECT_EQ(found->Number->TooLarge, c.tooLarge);
        EXPECT_EQ(found->Number->Value, *c.number);
    }
}

// objects lists the object numbers the index should hold, in file order.
struct SectionCase {
    const char* name;
    std::string section;
    bool ok;
    std::vector<int> objects;
};

TEST(XrefReader, Sections) {
    const std::string entry = "0000000000 65535 f\r\n";
    const std::string trailer = "trailer\n<</Root 1 0 R>>\n";
    // Blank lines of spaces, CR and LF may stand between subsections and before the trailer, but a
    // tab may not. A count that promises more entries than the bytes hold is refused. "5 2" yields
    // objects 5 and 6.
    const SectionCase cases[] = {
        {"LF after xref", "xref\n0 1\n" + entry + trailer, true, {0}},
        {"CRLF after xref", "xref\r\n0 1\r\n" + entry + trailer, true, {0}},
        {"two subsections", "xref\n0 1\n" + entry + "5 2\n" + entry + entry + trailer, true, {0, 5, 6}},
        {"empty subsection", "xref\n0 0\n" + trailer, true, {}},
        {"blank line before trailer", "xref\n0 1\n" + entry + "\n" + trailer, true, {0}},
        {"blank lines between subsections",
         "xref\n0 1\n" + entry + "\r\n \n5 1\n" + entry + "\n\n" + trailer,
         true,
         {0, 5}},
        {"tab before trailer", "xref\n0 1\n" + entry + "\t" + trailer, false, {}},
        {"entries beyond the end", "xref\n0 3\n" + entry, false, {}},
        {"huge count", "xref\n0 99999999\n" + entry + trailer, false, {}},
        {"entry not decimal", "xref\n0 1\n-000000001 65535 f\r\n" + trailer, false, {}},
        {"two blanks after /Root", "xref\n0 1\n" + entry + "trailer\n<</Root  1 0 R>>\n", true, {0}},
        {"/Root not a reference", "xref\n0 1\n" + entry + "trailer\n<</Root 1>>\n", false, {}},
        {"no trailer dictionary", "xref\n0 1\n" + entry + "trailer\n<</Root 1 0 R\n", false, {}},
        {"not xref", "xre\n0 1\n" + entry + trailer, false, {}},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // "%PDF-1.4\n" is 9 bytes, so Read(9) starts exactly at the section's "xref".
        const std::string bytes = "%PDF-1.4\n" + c.section;
        XrefRead read(bytes);
        ASSERT_EQ(read.Read(9), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(read.Index.Root, 1);
        ASSERT_EQ(read.Index.Entries.size(), c.objects.size());
        for (size_t i = 0; i < c.objects.size(); ++i) {
            EXPECT_EQ(read.Index.Entries[i].ObjectNumber, c.objects[i]);
            // Each entry's position points at its own 20-byte line. In "LF after xref" the first
            // entry sits at 9 + 5 + 4 = 18.
            EXPECT_EQ(bytes.substr(static_cast<size_t>(read.Index.Entries[i].EntryPosition), 20), entry);
        }
    }
}

// ParseEntry takes a pointer to a 20-byte entry line.
TEST(XrefReader, EntryLines) {
    const std::optional<TXrefEntry> free =
        TXrefReader::ParseEntry(reinterpret_cast<const uint8_t*>("0000000000 65535 f\r\n"));
    ASSERT_TRUE(free);
    EXPECT_EQ(free->Offset, 0);
    EXPECT_EQ(free->Generation, 65535);
    EXPECT_EQ(free->Kind, TXrefEntryKind::Free);
    // A kind letter other than f or n still parses, and its offset is kept.
    const std::optional<TXrefEntry> other =
        TXrefReader::ParseEntry(reinterpret_cast<const uint8_t*>("0000001234 00002 x\r\n"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Offset, 1234);
    EXPECT_EQ(other->Kind, TXrefEntryKind::Unknown) << "listed, but of no kind a reader can follow";
    // Refused because the first field is five digits, not ten, so the fields fall out of place.
    EXPECT_FALSE(TXrefReader::ParseEntry(reinterpret_cast<const uint8_t*>("00000 1234 00000 n\r\n")));
}

// The trailer's nested <</A 1>> must not be taken for the end of the trailer dictionary.
TEST(XrefReader, TrailerWithNestedDictionaryAndPrev) {
    PdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>").Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    pdf.Section({0, 1, 2}, "/Root 1 0 R/Info<</A 1>>");
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R/Lang(en)>>").Section({1}, "/Root 1 0 R");
    XrefRead read(pdf.Finish());
    ASSERT_TRUE(read.Read()) << read.Refusal.Text;
    // Three entries from the first section plus the update's single entry for object 1, which
    // comes first.
    ASSERT_EQ(read.Index.Entries.size(), 4u) << "the update's section, then the original one";
    EXPECT_EQ(read.Index.Entries[0].Offset, pdf.OffsetOf(1));
    EXPECT_EQ(read.Index.Find(1)->Offset, pdf.OffsetOf(1)) << "the newest copy of the catalog";
}

TEST(XrefReader, ChainThatLoopsIsRefused) {
    std::string bytes = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    const size_t xref = bytes.find("xref\n");
    // "/Root 1 0 R" is 11 bytes. The /Prev appended after it names this same section's offset, so
    // the chain points back at itself.
    bytes.replace(bytes.find("/Root 1 0 R"), 11, "/Root 1 0 R/Prev " + std::to_string(xref));
    XrefRead read(bytes);
    TXrefReader reader(read.File, read.Index);
    // ReadChain is called directly so that the outcome and the refusal kind can be checked, not
    // just a failed Read.
    const TXrefReader::TChainRead chain = reader.ReadChain(static_cast<int64_t>(xref));
    EXPECT_EQ(chain.Outcome, TXrefReader::TChain::Unusable);
    EXPECT_EQ(chain.Refusal.Kind, TPdfRefusalKind::XrefLoop);
}

// Objects are found as readers find them: in the newest section listing
// them, where within a section (a table and its stream) a listing in use wins
// over a free one, and a free listing hides older sections' copies.
TEST(XrefReader, IndexFindsWhatReadersFind) {
    PdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>").Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    pdf.Object(4, "<</Producer(first)>>").Object(5, "<</Producer(first)>>");
    pdf.Section({0, 1, 2, 4, 5}, "/Root 1 0 R");
    pdf.Object(4, "<</Producer(second)>>").Section({4, 5}, "/Root 1 0 R");
    std::string bytes = pdf.Finish();
    // Object 5 freed by the update: its older copy no longer counts.
    char line[21];
    // Formats the in-use line for object 5 without its line end; %010ld gives the ten-digit offset
    // and the buffer holds 18 bytes plus NUL. rfind takes the copy in the update's section, the
    // last one in the file, and that copy turns into a free entry of generation 1.
    std::snprintf(line, sizeof line, "%010ld 00000 n", pdf.OffsetOf(5));
    bytes.replace(bytes.rfind(line), 18, "0000000000 00001 f");
    XrefRead read(bytes);
    ASSERT_TRUE(read.Read()) << read.Refusal.Text;
    EXPECT_EQ(read.Index.Find(4)->Offset, pdf.OffsetOf(4)) << "the newest copy";
    EXPECT_EQ(read.Index.Find(1)->Offset, pdf.OffsetOf(1)) << "listed by the older section only";
    EXPECT_FALSE(read.Index.Find(5)) << "freed by the newest section listing it";
    EXPECT_FALSE(read.Index.Find(3)) << "listed nowhere";
    EXPECT_FALSE(read.Index.Find(99));
    // Object 4 is listed with generation 0, so asking for generation 1 resolves to nothing.
    EXPECT_FALSE(read.Index.Resolve(4, 1)) << "another generation stands for null";
    EXPECT_FALSE(read.Index.Resolve(0, 65535)) << "object 0 stands for null";
    EXPECT_TRUE(read.Index.Resolve(4, 0));
}

}  // namespace
