#include <gtest/gtest.h>

#include <functional>

#include "pdf/XrefStream.h"
#include "tests/pdf/PdfTestSupport.h"

namespace {

// Trailer keys written with "#xx" escapes are the same keys: the catalog of
// /R#6Fot is found and the update chain of /P#72ev is followed and kept valid.
TEST(PdfReading, EscapedTrailerKeys) {
    PdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>").Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    pdf.Section({0, 1, 2}, "/R#6Fot 1 0 R");
    pdf.Object(3, "<</Producer(update)>>").Section({3}, "/R#6fot 1 0 R/Info 3 0 R");
    std::string bytes = pdf.Finish();
    bytes.replace(bytes.rfind("/Prev"), 5, "/P#72ev");  // in the last trailer: nothing behind it moves
    const EditResult result = Edit(bytes, 1, 0, 0);
    ASSERT_TRUE(result.ok) << result.refusal.Text;
    EXPECT_NE(result.bytes.find("<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines"), std::string::npos);
    const size_t prev = result.bytes.rfind("/P#72ev ") + 8;
    EXPECT_EQ(result.bytes.substr(std::stoul(result.bytes.substr(prev)), 4), "xref") << "the escaped /Prev moved";
    ExpectPositionsValid(result.bytes);
}

TEST(PdfReading, PrevChainThatLoopsFails) {
    std::string bytes = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    const size_t xref = bytes.find("xref\n");
    bytes.replace(bytes.find("/Root 1 0 R"), 11, "/Root 1 0 R/Prev " + std::to_string(xref));
    bytes.replace(bytes.rfind("startxref\n") + 10, std::to_string(xref).size() + 1, std::to_string(xref) + "\n");
    XrefRead reader(bytes);
    EXPECT_FALSE(reader.Read(static_cast<int64_t>(xref)));
    const EditResult result = Edit(bytes, 1, 1, 1);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.refusal.Kind, TPdfRefusalKind::XrefLoop);
    EXPECT_EQ(result.refusal.Offset, static_cast<int64_t>(xref)) << "the section reached again";
}

TEST(PdfReading, FallbackFindsTheLastHeaderLine) {
    // No classic table: startxref names an object whose dictionary has /Root.
    std::string bytes = "%PDF-1.4\n1 0 obj\n<</Type/Catalog/Pages 2 0 R/Old true>>\nendobj\n";
    bytes += "2 0 obj\n<</Type/Pages/Kids[]/Count 0>>\nendobj\n";
    const size_t updated = bytes.size();
    bytes += "1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n";
    const size_t start = bytes.size();
    bytes += "9 0 obj\n<</Root 1 0 R/Size 10>>\nendobj\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
    XrefRead reader(bytes);
    const TPdfResult<PdfTextSearch::TSearchedCatalog> catalog =
        PdfTextSearch::LocateCatalog(reader.File, static_cast<int64_t>(start));
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->Entry.ObjectNumber, 1);
    EXPECT_EQ(catalog->Entry.Offset, static_cast<int64_t>(updated)) << "the last header line";
    const EditResult result = Edit(bytes, 2, 0, 0);
    ASSERT_TRUE(result.ok);
    const std::string edited = "<</Type/Catalog/Pages 2 0 R/PageMode/UseThumbs/ViewerPreferences<<>>>>";
    EXPECT_EQ(DictionaryAt(result.bytes, updated), edited);
    const size_t newStart = start + edited.size() - std::string("<</Type/Catalog/Pages 2 0 R>>").size();
    EXPECT_NE(result.bytes.find("startxref\n" + std::to_string(newStart) + "\n"), std::string::npos);

    std::string sameLine = bytes;
    sameLine.replace(updated, 8, "1 0 obj ");
    sameLine.replace(9, 8, "1 0 obj ");
    const EditResult failed = Edit(sameLine, 2, 0, 0);
    EXPECT_FALSE(failed.ok) << "a header that does not stand alone on its line is not found";
    EXPECT_EQ(failed.bytes, sameLine);
    EXPECT_EQ(failed.refusal.Kind, TPdfRefusalKind::BrokenXref);
    EXPECT_EQ(failed.refusal.Offset, static_cast<int64_t>(start)) << failed.refusal.Text;
    EXPECT_NE(failed.refusal.Text.find("; text search: "), std::string::npos) << failed.refusal.Text;
}

// The edited file must lead the text search where the loaded one did: a
// catalog inside the dictionary that named it (one that closes only behind
// it) is refused, since its new text would change that dictionary.
TEST(PdfReading, FallbackKeepsTheDictionaryThatNamedTheCatalog) {
    std::string bytes = "%PDF-1.4\n";
    const size_t start = bytes.size();
    bytes += "9 0 obj\n<</Root 1 0 R/Size 10/Note[\n1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n]>>\nendobj\n";
    bytes += "2 0 obj\n<</Type/Pages/Kids[]/Count 0>>\nendobj\n";
    bytes += "startxref\n" + std::to_string(start) + "\n%%EOF\n";
    const EditResult result = Edit(bytes, 1, 0, 0);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.bytes, bytes);
    EXPECT_EQ(result.refusal.Kind, TPdfRefusalKind::MalformedObject) << result.refusal.Text;
    EXPECT_EQ(result.refusal.ObjectNumber, 1);
}

}  // namespace

namespace {

// Entry lines of 19 bytes, ending in a single line end, as some writers make them.
std::string WithShortEntries(std::string pdf, const std::string& end) {
    for (size_t at = pdf.find(" n \n"); at != std::string::npos; at = pdf.find(" n \n", at))
        pdf.replace(at, 4, " n" + end);
    return pdf.replace(pdf.find(" f \n"), 4, " f" + end);
}

}  // namespace

TEST(PdfReading, ShortEntryLines) {
    for (const std::string end : {"\n", "\r"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : "CR");
        const std::string pdf = WithShortEntries(SimpleDocument("<</Type/Catalog/Pages 2 0 R>>"), end);
        const EditResult result = Edit(pdf, 1, 1, 1);
        ASSERT_TRUE(result.ok);
        const size_t table = result.bytes.find("xref\n0 4\n") + 9;
        for (int object = 1; object <= 3; ++object) {
            const std::string line = result.bytes.substr(table + 19 * static_cast<size_t>(object), 19);
            EXPECT_EQ(line.substr(10, 9), " 00000 n" + end);
            const std::string header = std::to_string(object) + " 0 obj";
            EXPECT_EQ(result.bytes.substr(std::stoul(line.substr(0, 10)), header.size()), header);
        }
        ExpectPositionsValid(result.bytes);
    }
    // A 19-byte line with a field out of place is refused.
    std::string shifted = WithShortEntries(SimpleDocument("<</Type/Catalog/Pages 2 0 R>>"), "\n");
    shifted.replace(shifted.find(" 00000 n\n"), 1, "0");
    const EditResult refused = Edit(shifted, 1, 1, 1);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.refusal.Kind, TPdfRefusalKind::BrokenXref) << refused.refusal.Text;
}

namespace {

// A file whose only cross-reference data is an unfiltered stream with the
// given /W and rows after those of its three objects, its /Length written
// as given ("" for the data's own), and more keys in its dictionary.
std::string StreamOnlyDocument(const std::string& length, const std::string& extra,
                               const std::string& widths = "[1 4 2]", std::vector<TXrefStreamRow> more = {}) {
    PdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>").Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    const long at = pdf.Size();
    std::vector<TXrefStreamRow> rows = {{0, 0, 65535}, {1, pdf.OffsetOf(1), 0}, {1, pdf.OffsetOf(2), 0}, {1, at, 0}};
    rows.insert(rows.end(), more.begin(), more.end());
    const std::string size = std::to_string(rows.size());
    TXrefStream stream;
    EXPECT_EQ(stream.ReadDictionary("<</Size " + size + "/W" + widths + ">>", 100), TXrefStream::TResult::Done);
    stream.SetRows(rows);
    const std::string data = stream.Encode();
    pdf.Raw("3 0 obj\n<</Type/XRef/Size " + size + "/W" + widths + "/Root 1 0 R/Length " +
            (length.empty() ? std::to_string(data.size()) : length) + extra + ">>stream\n" + data +
            "\nendstream\nendobj\nstartxref\n" + std::to_string(at) + "\n%%EOF\n");
    return pdf.Finish().substr(0, static_cast<size_t>(pdf.Size()));
}

struct HostileCase {
    const char* name;
    std::string pdf;
    TPdfRefusalKind kind;
    size_t offset;  // where the refused number's section, trailer or stream stands
};

}  // namespace

// Numbers that name a position, a count or a length, far beyond what the
// file can hold (up to the largest 64-bit value and past it): each is read
// within its bound and refused where it stands, nothing overflows (the
// sanitizer build checks) and the file stays as it was.
TEST(PdfReading, HostileNumbersAreRefusedWhereTheyStand) {
    const std::string simple = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    const size_t xref = simple.find("xref\n");
    const size_t trailer = simple.find("trailer\n");
    const std::string startXref = std::to_string(xref);
    const size_t digits = simple.rfind(startXref);
    const std::string streamOnly = StreamOnlyDocument("", "");
    const size_t streamAt = streamOnly.find("3 0 obj");
    const size_t streamDictionary = streamOnly.find("<</Type/XRef");
    const size_t subsection = xref + 5;
    const HostileCase cases[] = {
        {"subsection from the largest 64-bit number", Replaced(simple, "xref\n0 4\n", "xref\n9223372036854775807 2\n"),
         TPdfRefusalKind::BrokenXref, subsection},
        {"subsection count past 64 bits", Replaced(simple, "xref\n0 4\n", "xref\n0 99999999999999999999\n"),
         TPdfRefusalKind::BrokenXref, subsection},
        {"subsection ending past the largest object number", Replaced(simple, "xref\n0 4\n", "xref\n2147483646 4\n"),
         TPdfRefusalKind::BrokenXref, subsection},
        {"startxref past the limit", Replaced(simple, "\n" + startXref + "\n%%EOF", "\n10000000000\n%%EOF"),
         TPdfRefusalKind::TooLarge, digits},
        {"startxref of forty digits",
         Replaced(simple, "\n" + startXref + "\n%%EOF", "\n" + std::string(40, '9') + "\n%%EOF"),
         TPdfRefusalKind::TooLarge, digits},
        {"/Prev of the largest 64-bit number", Replaced(simple, "/Root 1 0 R", "/Root 1 0 R/Prev 9223372036854775807"),
         TPdfRefusalKind::TooLarge, trailer},
        {"/XRefStm past 64 bits", Replaced(simple, "/Root 1 0 R", "/Root 1 0 R/XRefStm 99999999999999999999"),
         TPdfRefusalKind::TooLarge, trailer},
        {"stream /Length of the largest 64-bit number", StreamOnlyDocument("9223372036854775807", ""),
         TPdfRefusalKind::TooLarge, streamDictionary},
        {"stream /Prev past the limit", StreamOnlyDocument("", "/Prev 10000000000"), TPdfRefusalKind::TooLarge,
         streamAt},
        {"stream row naming the largest 64-bit offset", StreamOnlyDocument("", "", "[1 8 2]", {{1, INT64_MAX, 0}}),
         TPdfRefusalKind::TooLarge, streamAt},
        {"stream row naming a negative offset", StreamOnlyDocument("", "", "[1 8 2]", {{1, -1, 0}}),
         TPdfRefusalKind::TooLarge, streamAt},
        {"stream subsection ending past the largest object number",
         Replaced(StreamOnlyDocument("", ""), "/Size 4/W[1 4 2]/Root", "/Size 4/W[1 4 2]/Index[2147483647 4]/Root"),
         TPdfRefusalKind::BrokenXref, streamAt},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EditResult result = Edit(c.pdf, 1, 2, 1);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.refusal.Kind, c.kind) << result.refusal.Text;
        EXPECT_EQ(result.refusal.Offset, static_cast<int64_t>(c.offset)) << result.refusal.Text;
        EXPECT_EQ(result.refusal.ObjectNumber, std::nullopt);
        EXPECT_EQ(result.bytes, c.pdf);
    }
    // The same stream with sane numbers is edited.
    EXPECT_TRUE(Edit(StreamOnlyDocument("", "", "[1 8 2]"), 1, 2, 1).ok);
}

namespace {

// A document with an update: object 4 written again, a second section.
std::string UpdatedDocument() {
    PdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>").Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    pdf.Object(4, "<</Producer(first)>>").Section({0, 1, 2, 4}, "/Root 1 0 R/Info 4 0 R");
    pdf.Object(4, "<</Producer(update)>>").Section({4}, "/Root 1 0 R/Info 4 0 R");
    return pdf.Finish();
}

// The same with the first revision ended by its own startxref, which names
// the keyword, while the update's /Prev names the line end before it.
std::string RevisionNamingTheKeyword() {
    PdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>").Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    pdf.Object(4, "<</Producer(first)>>").Section({0, 1, 2, 4}, "/Root 1 0 R/Info 4 0 R").Revision();
    pdf.Object(4, "<</Producer(update)>>").Section({4}, "/Root 1 0 R/Info 4 0 R");
    std::string bytes = pdf.Finish();
    const size_t prev = bytes.rfind("/Prev ") + 6;
    const std::string first = std::to_string(std::stoul(bytes.substr(prev)));
    return bytes.replace(prev, first.size(), std::to_string(std::stoul(first) - 1));
}

// The number after the last "startxref".
size_t LastStartXref(const std::string& pdf) { return std::stoul(pdf.substr(pdf.rfind("startxref") + 10)); }

// Every number that names a section names the line end just before "xref".
std::string NamingLineEnds(std::string pdf) {
    const size_t second = LastStartXref(pdf);
    const size_t first = std::stoul(pdf.substr(pdf.rfind("/Prev ") + 6));
    pdf.replace(pdf.rfind("/Prev ") + 6, std::to_string(first).size(), std::to_string(first - 1));
    return Replaced(pdf, "startxref\n" + std::to_string(second), "startxref\n" + std::to_string(second - 1));
}

struct LayoutCase {
    const char* name;
    std::string pdf;
    // What the edited file must still show, checked on its bytes.
    std::function<void(const std::string&)> kept;
};

}  // namespace

// Layouts that qpdf, pikepdf and mupdf all open (some with a warning, some
// by their own repair, to the same objects) are edited, each number keeping
// what readers take it to name.
TEST(PdfReading, LegalEnoughLayoutsAreEdited) {
    const std::string simple = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    const auto linesOf = [](const std::string& pdf, size_t length) {
        const size_t table = pdf.find("xref\n0 4\n") + 9;
        std::vector<std::string> lines;
        for (size_t k = 0; k < 4; ++k) lines.push_back(pdf.substr(table + k * length, length));
        return lines;
    };
    std::string longLines = simple;
    for (size_t at = longLines.find(" \n", longLines.find("xref\n")); at < longLines.find("trailer");
         at = longLines.find(" \n", at + 3))
        longLines.replace(at, 2, " \r\n");
    const LayoutCase cases[] = {
        {"numbers naming the line end before \"xref\"", NamingLineEnds(UpdatedDocument()),
         [](const std::string& pdf) {
             const size_t second = LastStartXref(pdf);
             const size_t first = std::stoul(pdf.substr(pdf.rfind("/Prev ") + 6));
             EXPECT_EQ(pdf.substr(second, 5), "\nxref");
             EXPECT_EQ(pdf.substr(first, 5), "\nxref");
         }},
        {"a revision's startxref naming the keyword the /Prev names through its line end", RevisionNamingTheKeyword(),
         [](const std::string& pdf) {
             const size_t first = std::stoul(pdf.substr(pdf.find("startxref") + 10));
             EXPECT_EQ(pdf.substr(first, 4), "xref");
             EXPECT_EQ(pdf.substr(std::stoul(pdf.substr(pdf.rfind("/Prev ") + 6)), 5), "\nxref");
         }},
        {"/Prev 0", Replaced(simple, "/Root 1 0 R", "/Root 1 0 R/Prev 0"),
         [](const std::string& pdf) { EXPECT_NE(pdf.find("/Prev 0>>"), std::string::npos); }},
        {"entry lines of 21 bytes", longLines,
         [&](const std::string& pdf) {
             const std::vector<std::string> lines = linesOf(pdf, 21);
             EXPECT_EQ(lines[0].substr(16), " f \r\n");
             for (size_t k = 1; k < lines.size(); ++k) EXPECT_EQ(lines[k].substr(16), " n \r\n") << lines[k];
             ExpectPositionsValid(pdf);
         }},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EditResult result = Edit(c.pdf, 1, 2, 2);
        ASSERT_TRUE(result.ok) << result.refusal.Text;
        EXPECT_NE(result.bytes.find("/PageMode/UseOutlines/PageLayout/TwoPageLeft"), std::string::npos);
        c.kept(result.bytes);
    }
}

// Bytes before the header: readers find "%PDF-" within the first 1024 bytes
// and count every position from it, so the edit does too and keeps those
// bytes as they are. Further on, readers no longer take it for the header,
// and the refusal says where it stands.
TEST(PdfReading, BytesBeforeTheHeader) {
    const std::string pdf = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    for (const size_t count : {3, 100, 1023}) {
        SCOPED_TRACE(count);
        const std::string prefix = std::string(count - 1, 'x') + "\n";
        const EditResult result = Edit(prefix + pdf, 1, 2, 2);
        ASSERT_TRUE(result.ok) << result.refusal.Text;
        EXPECT_EQ(result.bytes.substr(0, count), prefix);
        EXPECT_EQ(result.bytes.substr(count), Edit(pdf, 1, 2, 2).bytes) << "the same edit behind the same bytes";
    }
    const std::string late = std::string(1023, 'x') + "\n" + pdf;
    const EditResult result = Edit(late, 1, 2, 2);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.bytes, late);
    EXPECT_EQ(result.refusal.Kind, TPdfRefusalKind::BrokenXref);
    const std::string where =
        "; the %PDF- header stands at 1024, beyond the first 1024 bytes in which readers look for it";
    EXPECT_EQ(
        result.refusal.Text.substr(result.refusal.Text.size() - std::min(result.refusal.Text.size(), where.size())),
        where);
}
