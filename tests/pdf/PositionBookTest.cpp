/*
 * Tests the position book against a file of two revisions built by PdfBuilder. One test replaces
 * the catalog's dictionary with text of several lengths and reads the edited file back through
 * ExpectPositionsValid, so every startxref, /Prev and table entry must still land on its object's
 * header line. Another asks which byte ranges hold positions an edit would rewrite, and a third
 * checks the offset written into one table line. The replacing path runs Begin, the region check,
 * Replace, Settle, WriteTableOffsets and Materialize in that order before the bytes are taken out.
 */
#include "pdf/PositionBook.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/pdf/PdfTestSupport.h"

namespace {

// Two revisions: object 3 rewritten by an update, so that a /Prev, two
// startxref numbers and two tables name positions behind object 1.
std::string TwoRevisions(PdfBuilder& pdf) {
    // Object 1 comes before every table and startxref, so a change to its length shifts all of
    // them.
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R>>")
        .Section({0, 1, 2, 3}, "/Root 1 0 R")
        .Revision()
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>")
        .Section({3}, "/Root 1 0 R");
    return pdf.Finish();
}

struct ReplaceCase {
    const char* name;
    std::string replacement;
};

TEST(PositionBook, ReplacedBytesMoveEveryNamedPosition) {
    PdfBuilder builder;
    const std::string pdf = TwoRevisions(builder);
    const std::string catalog = "<</Type/Catalog/Pages 2 0 R>>";
    // Replace is given both the header offset of object 1 and this offset of its dictionary inside
    // it.
    const auto at = static_cast<int64_t>(pdf.find(catalog));
    const ReplaceCase cases[] = {
        {"longer", "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines/PageLayout/OneColumn>>"},
        {"shorter", "<</Pages 2 0 R>>"},
        {"same length", "<</Type/Catalog/Pages 2 0 R  >>"},
        {"so much longer that numbers gain digits", "<</Pages 2 0 R" + std::string(2000, ' ') + ">>"},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is read afresh for each case, so one replacement never builds on the last.
        XrefRead read(pdf);
        ASSERT_TRUE(read.Read()) << read.Refusal.Text;
        read.Index.BuildLookup();
        TPositionBook book(read.File, read.Index);
        book.Begin(true);
        // The span from object 1's header to the end of its dictionary holds no table line or
        // startxref number.
        ASSERT_TRUE(book.RegionIsUntouched(builder.OffsetOf(1), at + static_cast<int64_t>(catalog.size())));
        book.Replace(builder.OffsetOf(1), at, static_cast<int64_t>(catalog.size()), c.replacement);
        const TPdfRefusal unsettled = book.Settle(false);
        ASSERT_FALSE(unsettled) << unsettled.Text;
        book.WriteTableOffsets();
        // Only a change of length moves positions: the same-length case rewrites the catalog, yet
        // it expects false.
        EXPECT_EQ(book.NamedPositionsMoved(), c.replacement.size() != catalog.size());
        // Materialize comes before LoadedBytes, so the copy below holds the edited bytes whole.
        read.File.Materialize();
        const std::string edited(reinterpret_cast<const char*>(read.File.LoadedBytes(0, read.File.LoadedSize())),
                                 static_cast<size_t>(read.File.LoadedSize()));
        ExpectPositionsValid(edited);
        EXPECT_NE(edited.find(c.replacement), std::string::npos);
    }
}

struct RegionCase {
    const char* name;
    int64_t begin;
    int64_t end;
    bool untouched;
};

TEST(PositionBook, RegionsThatHoldWhatTheEditRewrites) {
    PdfBuilder builder;
    const std::string pdf = TwoRevisions(builder);
    // "xref\n0 4\n" is 9 bytes, so table + 9 is the start of the first entry line, and 9 to 12
    // covers its first offset digits.
    const auto table = static_cast<int64_t>(pdf.find("xref\n0 4"));
    // Adding 10 skips "startxref\n" and lands on the first digit of the first revision's number.
    const auto startxref = static_cast<int64_t>(pdf.find("startxref\n")) + 10;
    const RegionCase cases[] = {
        {"inside one object", builder.OffsetOf(1), builder.OffsetOf(2), true},
        {"across the start of the next object", builder.OffsetOf(1), builder.OffsetOf(2) + 1, false},
        {"over a table line", table + 9, table + 12, false},
        {"over a startxref number", startxref, startxref + 1, false},
    };
    XrefRead read(pdf);
    ASSERT_TRUE(read.Read()) << read.Refusal.Text;
    const TPositionBook book(read.File, read.Index);
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(book.RegionIsUntouched(c.begin, c.end), c.untouched);
    }
}

TEST(PositionBook, WriteXrefOffsetWritesTenDigits) {
    TMemoryStream stream;
    stream.Write("xxxxxxxxxx 00000 n\r\n", 20);
    TXrefEntry entry;
    entry.EntryPosition = 0;
    entry.Offset = 1234;
    // The ten x's at EntryPosition 0 become 1234 padded with zeros to ten digits, and the rest of
    // the 20-byte line is kept.
    TPositionBook::WriteXrefOffset(stream, entry);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.Memory()), 20), "0000001234 00000 n\r\n");
}

}  // namespace
