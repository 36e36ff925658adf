#include "pdf/PdfCatalogEditor.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <functional>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <tuple>

#include "platform/SysUtils.h"
#include "tests/pdf/PdfTestSupport.h"

namespace {

struct CatalogCase {
    const char* name;
    std::string catalog;
    unsigned mode, layout, direction;
    std::string expected;
};

TEST(PdfCatalogEditor, CatalogTexts) {
    const CatalogCase cases[] = {
        {"settings added after /Pages", "<</Type/Catalog/Pages 2 0 R>>", 1, 2, 0,
         "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines/PageLayout/TwoPageLeft/ViewerPreferences<<>>>>"},
        {"old entries removed, direction added",
         "<</Type/Catalog/PageMode /UseThumbs/Pages 2 0 R/PageLayout/OneColumn>>", 0, 0, 2,
         "<</Type/Catalog/Pages 2 0 R/ViewerPreferences<</Direction/R2L>>>>"},
        {"inline direction replaced",
         "<</Type/Catalog/Pages 2 0 R/ViewerPreferences<</Direction/L2R/HideToolbar true>>>>", 0, 0, 2,
         "<</Type/Catalog/Pages 2 0 R/ViewerPreferences<</Direction/R2L/HideToolbar true>>>>"},
        {"inline direction removed",
         "<</Type/Catalog/Pages 2 0 R/ViewerPreferences <</Direction/L2R/HideToolbar true>>>>", 0, 0, 0,
         "<</Type/Catalog/Pages 2 0 R/ViewerPreferences <</HideToolbar true>>>>"},
        {"values that are no names removed whole",
         "<</Type/Catalog/PageMode 5 0 R/Pages 2 0 R/PageLayout[/A (x) <</B[1]>>]>>", 2, 4, 0,
         "<</Type/Catalog/PageMode/UseThumbs/PageLayout/OneColumn/Pages 2 0 R/ViewerPreferences<<>>>>"},
        {"inline direction that is a reference", "<</Type/Catalog/Pages 2 0 R/ViewerPreferences<</Direction 7 0 R>>>>",
         0, 0, 1, "<</Type/Catalog/Pages 2 0 R/ViewerPreferences<</Direction/L2R>>>>"},
        {"key text inside a string left alone", "<</Type/Catalog/Pages 2 0 R/Title(/PageMode /x \\) )>>", 1, 0, 0,
         "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines/Title(/PageMode /x \\) )/ViewerPreferences<<>>>>"},
        {"name with other characters", "<</PageMode/Use#20Foo-1/Type/Catalog/Pages 2 0 R>>", 1, 0, 0,
         "<</PageMode/UseOutlines/Type/Catalog/Pages 2 0 R/ViewerPreferences<<>>>>"},
        {"a key written twice removed twice", "<</PageMode/UseNone/Type/Catalog/Pages 2 0 R/PageMode/UseThumbs>>", 1, 0,
         0, "<</PageMode/UseOutlines/Type/Catalog/Pages 2 0 R/ViewerPreferences<<>>>>"},
        {"unknown codes add nothing", "<</Type/Catalog/Pages 2 0 R>>", 9, 9, 9,
         "<</Type/Catalog/Pages 2 0 R/ViewerPreferences<<>>>>"},
        {"keys written with escapes are the same keys",
         "<</Type/Catalog/Page#4Dode/UseNone/Pages 2 0 R/Page#4cayout/OneColumn/PageMode/UseThumbs>>", 1, 2, 0,
         "<</Type/Catalog/PageMode/UseOutlines/PageLayout/TwoPageLeft/Pages 2 0 R/ViewerPreferences<<>>>>"},
        {"escaped viewer preferences and direction",
         "<</Type/Catalog/Pages 2 0 R/Viewer#50references<</Di#72ection/L2R/Direction/L2R>>>>", 0, 0, 2,
         "<</Type/Catalog/Pages 2 0 R/Viewer#50references<</Direction/R2L>>>>"},
        {"a lone # is part of the name", "<</Type/Catalog/Pages 2 0 R/PageMode#/UseNone>>", 1, 0, 0,
         "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines/PageMode#/UseNone/ViewerPreferences<<>>>>"},
        {"the last of two viewer preferences set",
         "<</Type/Catalog/Pages 2 0 R/ViewerPreferences<</Direction/L2R>>/ViewerPreferences<</FitWindow true>>>>", 0, 0,
         2,
         "<</Type/Catalog/Pages 2 0 R/ViewerPreferences<</Direction/L2R>>/ViewerPreferences<</Direction/R2L/FitWindow "
         "true>>>>"},
        {"every direction removed, names or not",
         "<</Type/Catalog/Pages 2 0 R/ViewerPreferences<</Direction(R2L)/FitWindow true/Direction 7 0 R>>>>", 0, 0, 1,
         "<</Type/Catalog/Pages 2 0 R/ViewerPreferences<</Direction/L2R/FitWindow true>>>>"},
        {"two-column layouts and comments", "<</Type/Catalog % a comment\n/Pages 2 0 R>>", 0, 6, 1,
         "<</Type/Catalog % a comment\n/Pages 2 0 R/PageLayout/TwoColumnRight/ViewerPreferences<</Direction/L2R>>>>"},
    };
    for (const CatalogCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = SimpleDocument(c.catalog);
        const EditResult result = Edit(pdf, c.mode, c.layout, c.direction);
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(DictionaryAt(result.bytes, 9), c.expected);
        ExpectPositionsValid(result.bytes);
    }
}

TEST(PdfCatalogEditor, LayoutNames) {
    const char* names[] = {"",          "SinglePage",    "TwoPageLeft",   "TwoPageRight",
                           "OneColumn", "TwoColumnLeft", "TwoColumnRight"};
    for (unsigned layout = 1; layout <= 6; ++layout) {
        const EditResult result = Edit(SimpleDocument("<</Type/Catalog/Pages 2 0 R>>"), 0, layout, 0);
        EXPECT_NE(result.bytes.find(std::string("/PageLayout/") + names[layout] + "/"), std::string::npos);
    }
}

struct RefusedCase {
    const char* name;
    std::string pdf;
    TPdfRefusalKind kind;
    std::optional<int64_t> object;  // the object the refusal names, if any
    std::optional<int64_t> offset;  // where the fault stands, if anywhere
};

// Each input must make the edit fail and leave every byte as loaded.
TEST(PdfCatalogEditor, RefusedInputsStayUnchanged) {
    std::string huge = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    huge.replace(huge.rfind(" 00000 n"), 0, "");
    const size_t lastEntry = huge.rfind(" 00000 n") - 10;
    huge.replace(lastEntry, 10, "9999999990");

    std::string xrefStm = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    xrefStm.replace(xrefStm.find("/Root 1 0 R"), 0, "/XRefStm 9 ");

    std::string wrongObject = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    wrongObject.replace(wrongObject.find("1 0 obj"), 7, "7 0 obj");

    PdfBuilder freed;
    freed.Object(1, "<</Type/Catalog/Pages 2 0 R>>").Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    freed.Section({0, 1, 2}, "/Root 1 0 R").Section({0}, "/Root 1 0 R");
    std::string freedCatalog = freed.Finish();
    freedCatalog.replace(freedCatalog.rfind("xref\n0 1\n"), 9, "xref\n1 1\n");

    std::string startXrefBeyond = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    startXrefBeyond.replace(startXrefBeyond.rfind("startxref\n") + 10, 0, "9");

    std::string noRoot = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    noRoot.replace(noRoot.find("/Root 1 0 R"), 11, "/Info 1 0 R");

    const auto startXrefDigits = static_cast<int64_t>(startXrefBeyond.rfind("startxref\n") + 10);
    using Kind = TPdfRefusalKind;
    using Number = std::optional<int64_t>;
    const RefusedCase cases[] = {
        {"header with more than obj", DocumentWithCatalogObject("1 0 objx\n<</Type/Catalog/Pages 2 0 R>>"),
         Kind::MalformedObject, 1, 9},
        {"header with a comment inside", DocumentWithCatalogObject("1 0%c\n obj\n<</Type/Catalog/Pages 2 0 R>>"),
         Kind::MalformedObject, 1, 9},
        {"header without obj", DocumentWithCatalogObject("1 0\n<</Type/Catalog/Pages 2 0 R>>"), Kind::MalformedObject,
         1, 9},
        {"something before the dictionary", DocumentWithCatalogObject("1 0 obj x\n<</Type/Catalog/Pages 2 0 R>>"),
         Kind::MalformedObject, 1, 9},
        {"neither /Pages nor a setting", SimpleDocument("<</Type/Catalog/Outlines 2 0 R>>"), Kind::NoCatalog, 1, 9},
        {"a setting but no /Pages", SimpleDocument("<</Type/Catalog/PageMode/UseThumbs>>"), Kind::NoCatalog, 1, 9},
        {"unbalanced string", SimpleDocument("<</Type/Catalog/Pages 2 0 R/Lang(en>>"), Kind::MalformedObject, 1, 9},
        {"viewer preferences not a reference", SimpleDocument("<</Type/Catalog/Pages 2 0 R/ViewerPreferences 9>>"),
         Kind::MalformedObject, Number(), Number()},
        {"offset at the ten-digit limit", huge, Kind::TooLarge, Number(), Number()},
        {"hybrid whose stream cannot be read", xrefStm, Kind::BrokenXref, Number(), 9},
        {"entry names another object", wrongObject, Kind::MalformedObject, 1, 9},
        {"catalog freed by the newest section", freedCatalog, Kind::NoCatalog, 1, Number()},
        {"startxref beyond the end", startXrefBeyond, Kind::NoStartXref, Number(), startXrefDigits},
        {"no /Root", noRoot, Kind::NoCatalog, Number(), Number()},
        {"no startxref", "%PDF-1.4\n1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n", Kind::NoStartXref, Number(),
         Number()},
        {"empty", "", Kind::NoStartXref, Number(), Number()},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EditResult result = Edit(c.pdf, 1, 1, 1);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.bytes, c.pdf);
        EXPECT_EQ(result.refusal.Kind, c.kind) << result.refusal.Text;
        EXPECT_EQ(result.refusal.ObjectNumber, c.object) << result.refusal.Text;
        EXPECT_EQ(result.refusal.Offset, c.offset) << result.refusal.Text;
    }
}

struct LayoutCase {
    const char* name;
    std::string pdf;
    std::string catalog;  // as it stands in the file
};

std::string WithTail(const std::string& pdf, const std::string& tail) { return pdf + tail; }

// Well-formed layouts that real writers produce: each is edited, the new
// catalog stands where the old one stood and every position stays valid.
TEST(PdfCatalogEditor, WellFormedLayoutsAreEdited) {
    const std::string plain = "<</Type/Catalog/Pages 2 0 R>>";
    std::string blankBeforeTrailer = SimpleDocument(plain);
    blankBeforeTrailer.replace(blankBeforeTrailer.find("trailer"), 0, "\n");
    const std::string bigValue = "/Names[" + std::string(6000, ' ') + "(a)1 0 R]";
    const LayoutCase cases[] = {
        {"blank line before trailer", blankBeforeTrailer, plain},
        {"blank bytes after the end", WithTail(SimpleDocument(plain), std::string(40, '\n')), plain},
        {"NUL padding after the end", WithTail(SimpleDocument(plain), std::string(700, '\0')), plain},
        {"dictionary on the header's line", DocumentWithCatalogObject("1 0 obj " + plain), plain},
        {"dictionary right after obj", DocumentWithCatalogObject("1 0 obj" + plain), plain},
        {"comment before the dictionary", DocumentWithCatalogObject("1 0 obj % note >>\r\n\t" + plain), plain},
        {"tabs in the header", DocumentWithCatalogObject("1\t0 \tobj\n" + plain), plain},
        {"string with brackets", SimpleDocument("<</Type/Catalog/Lang(en>>)/Pages 2 0 R>>"),
         "<</Type/Catalog/Lang(en>>)/Pages 2 0 R>>"},
        {"hex string before the end", SimpleDocument("<</Type/Catalog/Pages 2 0 R/X<41>>>"),
         "<</Type/Catalog/Pages 2 0 R/X<41>>>"},
        {"catalog longer than the object window", SimpleDocument("<</Type/Catalog/Pages 2 0 R" + bigValue + ">>"),
         "<</Type/Catalog/Pages 2 0 R" + bigValue + ">>"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EditResult result = Edit(c.pdf, 1, 2, 2);
        ASSERT_TRUE(result.ok);
        const std::string added = "/PageMode/UseOutlines/PageLayout/TwoPageLeft";
        std::string expected = c.catalog;
        expected.insert(expected.find("2 0 R") + 5, added);
        expected.insert(expected.size() - 2, "/ViewerPreferences<</Direction/R2L>>");
        std::string whole = c.pdf;
        whole.replace(whole.find(c.catalog), c.catalog.size(), expected);
        const size_t xref = whole.find("xref\n");
        EXPECT_EQ(result.bytes.substr(0, xref), whole.substr(0, xref)) << "only the catalog changed before the table";
        const size_t tail = c.pdf.size() - c.pdf.rfind("%%EOF");
        EXPECT_EQ(result.bytes.substr(result.bytes.size() - tail), c.pdf.substr(c.pdf.size() - tail));
        ExpectPositionsValid(result.bytes);
    }
}

TEST(PdfCatalogEditor, OffsetsBehindTheCatalogMove) {
    for (const std::string eol : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(eol.size() == 2 ? "CRLF" : eol == "\n" ? "LF" : "CR");
        PdfBuilder pdf(eol);
        pdf.Object(4, "<</Producer(before the catalog)>>")
            .Object(1, "<</Type/Catalog/Pages 2 0 R>>")
            .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
            .Object(3, "<</Type/Page/Parent 2 0 R>>")
            .Section({0, 1, 2, 3, 4}, "/Root 1 0 R/Info 4 0 R");
        const std::string original = pdf.Finish();
        const EditResult grown = Edit(original, 1, 1, 0);
        ASSERT_TRUE(grown.ok);
        const long delta = static_cast<long>(grown.bytes.size() - original.size());
        EXPECT_EQ(delta, 21 + 22 + 22);
        ExpectPositionsValid(grown.bytes);
        char line[12];
        std::snprintf(line, sizeof line, "%010ld ", pdf.OffsetOf(4));
        EXPECT_NE(grown.bytes.find(line), std::string::npos)
            << "the entry of the object before the catalog keeps its digits";
        const size_t moved = static_cast<size_t>(pdf.OffsetOf(2));
        const size_t length = original.find("xref") - moved;
        EXPECT_EQ(grown.bytes.substr(moved + static_cast<size_t>(delta), length), original.substr(moved, length));
        // Shrinking moves the bytes towards the start by the same rule.
        const EditResult shrunk = Edit(grown.bytes, 0, 0, 0);
        ASSERT_TRUE(shrunk.ok);
        EXPECT_EQ(shrunk.bytes.size(), original.size() + 22);
        ExpectPositionsValid(shrunk.bytes);
    }
}

TEST(PdfCatalogEditor, BytesOutsideTheEditStayTheSame) {
    const std::string original = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    const EditResult result = Edit(original, 2, 0, 0);
    ASSERT_TRUE(result.ok);
    const std::string oldCatalog = "<</Type/Catalog/Pages 2 0 R>>";
    const std::string newCatalog = "<</Type/Catalog/Pages 2 0 R/PageMode/UseThumbs/ViewerPreferences<<>>>>";
    std::string expected = original;
    expected.replace(expected.find(oldCatalog), oldCatalog.size(), newCatalog);
    const size_t xref = expected.find("xref\n");
    EXPECT_EQ(result.bytes.substr(0, xref), expected.substr(0, xref));
    EXPECT_EQ(result.bytes.substr(xref, 10), "xref\n0 4\n0");
    EXPECT_EQ(result.bytes.size(), expected.size());
}

TEST(PdfCatalogEditor, NewestCatalogOfAnUpdateIsEdited) {
    PdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R/Version/1.4>>").Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    pdf.Section({0, 1, 2}, "/Root 1 0 R");
    pdf.Object(5, "<</Type/Catalog/Pages 2 0 R>>").Section({5}, "/Root 5 0 R");
    pdf.Object(5, "<</Type/Catalog/Pages 2 0 R/Lang(de)>>").Section({5}, "/Root 5 0 R");
    const std::string original = pdf.Finish();
    const EditResult result = Edit(original, 1, 0, 0);
    ASSERT_TRUE(result.ok);
    EXPECT_NE(result.bytes.find("<</Type/Catalog/Pages 2 0 R/Version/1.4>>"), std::string::npos);
    EXPECT_NE(result.bytes.find("<</Type/Catalog/Pages 2 0 R>>"), std::string::npos);
    EXPECT_NE(result.bytes.find("<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines/Lang(de)"), std::string::npos);
    ExpectPositionsValid(result.bytes);
}

// A /ViewerPreferences that readers take as null (a reference to object 0,
// to an object that no section lists in use or lists with another
// generation, the keyword null) gives way to a dictionary of its own. An
// object is never looked for by its header's text in a file with
// cross-reference data, so such text inside a stream stays as it was.
TEST(PdfCatalogEditor, NullViewerPreferencesGiveWayToADictionary) {
    struct NullCase {
        const char* name;
        std::string value;
        std::vector<int> listed;
        bool freed;  // object 5's entry marks it free
        unsigned direction;
        std::string dictionary;
        std::string object5 = "<</FitWindow true/Direction/L2R>>";
    };
    const std::string data = "\n9 0 obj\n<</Direction/L2R/FitWindow true>>\n";
    const NullCase cases[] = {
        {"object 0", "0 0 R", {0, 1, 2, 5, 6}, false, 2, "<</Direction/R2L>>"},
        {"object 0, no direction", "0 0 R", {0, 1, 2, 5, 6}, false, 0, "<<>>"},
        {"an object that no section lists", "5 0 R", {0, 1, 2, 6}, false, 2, "<</Direction/R2L>>"},
        {"a header only inside a stream's data", "9 0 R", {0, 1, 2, 5, 6}, false, 2, "<</Direction/R2L>>"},
        {"another generation", "5 1 R", {0, 1, 2, 5, 6}, false, 1, "<</Direction/L2R>>"},
        {"a freed object", "5 0 R", {0, 1, 2, 5, 6}, true, 2, "<</Direction/R2L>>"},
        {"the keyword null", "null", {0, 1, 2, 5, 6}, false, 2, "<</Direction/R2L>>"},
        {"an object that is null", "5 0 R", {0, 1, 2, 5, 6}, false, 2, "<</Direction/R2L>>", "null"},
    };
    for (const NullCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string catalog = "<</Type/Catalog/Pages 2 0 R/ViewerPreferences " + c.value + ">>";
        PdfBuilder pdf;
        pdf.Object(1, catalog)
            .Object(2, "<</Type/Pages/Kids[]/Count 0>>")
            .Object(5, c.object5)
            .Object(6, "<</Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream")
            .Section(c.listed, "/Root 1 0 R");
        std::string original = pdf.Finish();
        if (c.freed) {
            char line[21];
            std::snprintf(line, sizeof line, "%010ld 00000 n", pdf.OffsetOf(5));
            original.replace(original.find(line), 18, "0000000000 00001 f");
        }
        const EditResult result = Edit(original, 1, 0, c.direction);
        ASSERT_TRUE(result.ok) << result.refusal.Text;
        const std::string edited =
            "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines/ViewerPreferences " + c.dictionary + ">>";
        const std::string expected = Replaced(original, catalog, edited);
        const size_t xref = expected.find("xref\n");
        EXPECT_EQ(result.bytes.substr(0, xref), expected.substr(0, xref))
            << "only the catalog changed before the table";
        ExpectPositionsValid(result.bytes);
    }
    // Without cross-reference data, an object found by its header line that
    // is null is null too.
    std::string noTable = "%PDF-1.4\n1 0 obj\n<</Type/Catalog/Pages 2 0 R/ViewerPreferences 9 0 R>>\nendobj\n";
    noTable += "9 0 obj\nnull\nendobj\n";
    const size_t trailer = noTable.size();
    noTable += "8 0 obj\n<</Root 1 0 R/Size 10>>\nendobj\nstartxref\n" + std::to_string(trailer) + "\n%%EOF\n";
    const EditResult found = Edit(noTable, 0, 0, 1);
    ASSERT_TRUE(found.ok) << found.refusal.Text;
    EXPECT_EQ(DictionaryAt(found.bytes, 9), "<</Type/Catalog/Pages 2 0 R/ViewerPreferences <</Direction/L2R>>>>");
}

// An entry that names a place inside another object's bytes (a stream's
// data, bounded by its /Length or, where that is wrong, by "endstream"; a
// string) is where readers read its object; an edit there would change the
// other object. Such an object is refused, naming both; an object after a
// stream that ends before it, or after a broken object, is edited.
TEST(PdfCatalogEditor, ObjectsInsideOtherObjectsAreRefused) {
    const std::string catalogObject = "1 0 obj\n<</Type/Catalog/Pages 2 0 R>>\nendobj\n";
    const auto stream = [](const std::string& data, const std::string& length) {
        return "<</Type/EmbeddedFile/Length " + length + ">>stream\n" + data + "\nendstream";
    };
    const std::string embedded = "%PDF-1.4\n" + catalogObject + "%%EOF";
    const std::string size = std::to_string(embedded.size());
    // Object 5 (a page's content) with the given body, just before the
    // catalog, and an entry for an object inside it where text names it;
    // object 7 holds a length.
    struct Case {
        const char* name;
        std::string body;
        int inside;  // the object whose entry points into object 5: 1 or 6
        bool refused;
        std::string after = {};  // bytes after the catalog
    };
    const std::string preferences = "BT (6 0 obj <</Direction/L2R>>) Tj ET";
    const Case cases[] = {
        {"the catalog inside an embedded file", stream(embedded, size), 1, true},
        {"its /Length in an object of its own", stream(embedded, "7 0 R"), 1, true},
        {"a /Length that does not end the data", stream(embedded, "5"), 1, true},
        {"the catalog inside a string", "(" + embedded + ")", 1, true},
        {"the viewer preferences inside a page's content",
         "<</Length " + std::to_string(preferences.size()) + ">>stream\n" + preferences + "\nendstream", 6, true},
        {"after a stream that ends before it", stream("%PDF-1.4\n%%EOF", "14"), 1, false},
        // Only the bytes before the object decide, which the edit leaves:
        // not a stray ">>" behind it that would close a broken dictionary.
        {"after a dictionary that does not close before it", "<</Type/Broken/A", 1, false, ">>\n"},
        {"after a broken hex string", "<</Type/Broken/A<12<</B 1>>>>", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder pdf;
        pdf.Object(7, size).Object(5, c.body);
        const long inside = pdf.OffsetOf(5) + 8 + static_cast<long>(c.body.find(c.inside == 1 ? "1 0 obj" : "6 0 obj"));
        const std::string viewerPreferences = c.inside == 6 ? "/ViewerPreferences 6 0 R" : "";
        if (c.inside == 1 && c.refused)
            pdf.Listed(1, inside);
        else
            pdf.ObjectText(1, "1 0 obj\n<</Type/Catalog/Pages 2 0 R" + viewerPreferences + ">>").Raw(c.after);
        if (c.inside == 6) pdf.Listed(6, inside);
        pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
            .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 5 0 R>>");
        std::vector<int> numbers = {0, 1, 2, 3, 5, 7};
        if (c.inside == 6) numbers.push_back(6);
        pdf.Section(numbers, "/Root 1 0 R");
        const std::string original = pdf.Finish();
        const EditResult result = Edit(original, 1, 0, 2);
        if (!c.refused) {
            EXPECT_TRUE(result.ok) << result.refusal.Text;
            continue;
        }
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.bytes, original);
        EXPECT_EQ(result.refusal.Kind, TPdfRefusalKind::MalformedObject) << result.refusal.Text;
        EXPECT_EQ(result.refusal.ObjectNumber, c.inside);
        EXPECT_EQ(result.refusal.Offset, inside);
        EXPECT_NE(result.refusal.Text.find("object 5 at " + std::to_string(pdf.OffsetOf(5))), std::string::npos)
            << result.refusal.Text;
    }
}

// A viewer-preferences object that is listed but cannot be found is refused:
// in a file without cross-reference data, no line holds its header; in one
// with them, its header names another generation than its entry.
// Without a "%PDF-" in the first 1024 bytes readers count positions from the
// file's start; an edit that shortens the file must not bring one from
// further on (here text in a page's dictionary) within that reach.
TEST(PdfCatalogEditor, AHeaderBroughtWithinReadersReachIsRefused) {
    const std::string old = "<</Type/Catalog/Pages 2 0 R/PageLayout(" + std::string(1100, 'x') + ")>>";
    PdfBuilder builder;
    builder.Object(1, old)
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/Note(%PDF-1.4)>>")
        .Section({0, 1, 2, 3}, "/Root 1 0 R");
    const std::string pdf = Replaced(builder.Finish(), "%PDF-1.4", "%PDs-1.4");
    const std::string edited =
        "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines/PageLayout/SinglePage"
        "/ViewerPreferences<</Direction/L2R>>>>";
    const auto header = static_cast<int64_t>(pdf.find("%PDF-") + edited.size() - old.size());
    const EditResult result = Edit(pdf, 1, 1, 1);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.bytes, pdf);
    EXPECT_EQ(result.refusal.Kind, TPdfRefusalKind::UnsupportedXref);
    EXPECT_EQ(result.refusal.Offset, header) << result.refusal.Text;
    EXPECT_TRUE(Edit(Replaced(pdf, "/Note(%PDF-1.4)", "/Note(%PDF 1.4)"), 1, 1, 1).ok) << "no header: edited";
}

// Readers look for the last startxref in a file's last 1024 bytes: an edit
// that makes the bytes behind it longer (here its digits, which gain one)
// must not push it out of that reach, where the next edit would not find it
// either.
TEST(PdfCatalogEditor, TheLastStartxrefStaysWithinReadersReach) {
    PdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>").Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    pdf.Raw("%" + std::string(static_cast<size_t>(990 - pdf.Size() - 2), 'x') + "\n");
    const std::string built = pdf.Section({0, 1, 2}, "/Root 1 0 R").Finish();
    const size_t behind = built.size() - built.rfind("startxref");
    // The keyword the first of the last 1024 bytes.
    const std::string edge = built + "%" + std::string(1024 - behind - 2, ' ') + "\n";
    const EditResult refused = Edit(edge, 1, 1, 1);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.bytes, edge);
    EXPECT_EQ(refused.refusal.Kind, TPdfRefusalKind::UnsupportedXref) << refused.refusal.Text;
    // One byte less behind it: edited, and edited again.
    const std::string inReach = built + "%" + std::string(1024 - behind - 3, ' ') + "\n";
    const EditResult edited = Edit(inReach, 1, 1, 1);
    ASSERT_TRUE(edited.ok) << edited.refusal.Text;
    EXPECT_NE(edited.bytes.find("startxref\n1069\n"), std::string::npos);
    EXPECT_TRUE(Edit(edited.bytes, 0, 0, 0).ok);
}

TEST(PdfCatalogEditor, ViewerPreferencesThatCannotBeFoundAreRefused) {
    std::string noTable = "%PDF-1.4\n1 0 obj\n<</Type/Catalog/Pages 2 0 R/ViewerPreferences 9 0 R>>\nendobj\n";
    noTable += "8 0 obj\n<</Root 1 0 R/Size 9>>\nendobj\nstartxref\n9\n%%EOF\n";
    noTable.replace(noTable.rfind("\n9\n"), 3, "\n" + std::to_string(noTable.find("8 0 obj")) + "\n");
    PdfBuilder otherGeneration;
    otherGeneration.Object(1, "<</Type/Catalog/Pages 2 0 R/ViewerPreferences 4 0 R>>")
        .Object(2, "<</Type/Pages/Kids[]/Count 0>>")
        .ObjectText(4, "4 1 obj\n<</Direction/L2R>>")
        .Section({0, 1, 2, 4}, "/Root 1 0 R");
    const RefusedCase cases[] = {
        {"no cross-reference data, no header line", noTable, TPdfRefusalKind::NoCatalog, 9, std::nullopt},
        {"a header of another generation", otherGeneration.Finish(), TPdfRefusalKind::MalformedObject, 4,
         otherGeneration.OffsetOf(4)},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EditResult result = Edit(c.pdf, 1, 1, 1);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.bytes, c.pdf);
        EXPECT_EQ(result.refusal.Kind, c.kind);
        EXPECT_EQ(result.refusal.ObjectNumber, c.object) << result.refusal.Text;
        EXPECT_EQ(result.refusal.Offset, c.offset) << result.refusal.Text;
    }
}

// Readers take the last of a key written twice in a trailer: its catalog is
// the one edited.
TEST(PdfCatalogEditor, TheLastRootOfATrailerIsEdited) {
    PdfBuilder pdf;
    pdf.Object(4, "<</Type/Catalog/Pages 2 0 R/PageMode/UseThumbs>>")
        .Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[]/Count 0>>")
        .Section({0, 1, 2, 4}, "/Root 4 0 R/Root 1 0 R");
    const EditResult result = Edit(pdf.Finish(), 1, 0, 0);
    ASSERT_TRUE(result.ok) << result.refusal.Text;
    EXPECT_EQ(DictionaryAt(result.bytes, static_cast<size_t>(pdf.OffsetOf(4))),
              "<</Type/Catalog/Pages 2 0 R/PageMode/UseThumbs>>");
    EXPECT_EQ(DictionaryAt(result.bytes, static_cast<size_t>(pdf.OffsetOf(1))),
              "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines/ViewerPreferences<<>>>>");
    ExpectPositionsValid(result.bytes);
}

TEST(PdfCatalogEditor, SeparateViewerPreferencesObject) {
    for (const bool behind : {true, false}) {
        SCOPED_TRACE(behind ? "behind the catalog" : "before the catalog");
        PdfBuilder pdf;
        if (!behind) pdf.Object(4, "<</HideToolbar true/Direction/L2R>>");
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R/ViewerPreferences 4 0 R>>")
            .Object(2, "<</Type/Pages/Kids[]/Count 0>>");
        if (behind) pdf.Object(4, "<</HideToolbar true/Direction/L2R>>");
        pdf.Section({0, 1, 2, 4}, "/Root 1 0 R");
        const EditResult result = Edit(pdf.Finish(), 1, 0, 2);
        ASSERT_TRUE(result.ok);
        const long catalogGrowth = 21;
        const long at = pdf.OffsetOf(4) + (behind ? catalogGrowth : 0);
        EXPECT_EQ(DictionaryAt(result.bytes, static_cast<size_t>(at)), "<</Direction/R2L/HideToolbar true>>");
        EXPECT_EQ(DictionaryAt(result.bytes, static_cast<size_t>(pdf.OffsetOf(1))),
                  "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines/ViewerPreferences 4 0 R>>")
            << "the reference stays, no inline dictionary is added";
        ExpectPositionsValid(result.bytes);
    }
}

// A document whose first cross-reference section starts at xref, with one
// update behind it.
std::string DocumentWithXrefAt(long xref, const std::string& catalog) {
    PdfBuilder pdf;
    pdf.Object(1, catalog).Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    pdf.Raw("%" + std::string(static_cast<size_t>(xref - pdf.Size() - 2), 'x') + "\n");
    pdf.Section({0, 1, 2}, "/Root 1 0 R");
    pdf.Object(3, "<</Producer(update)>>").Section({3}, "/Info 3 0 R");
    return pdf.Finish();
}

TEST(PdfCatalogEditor, PositionNumbersKeepValidWhenDigitsChange) {
    // The catalog grows by 79: /Prev 9990 needs a fifth digit, which moves the
    // bytes behind it once more.
    const std::string grow = DocumentWithXrefAt(9990, "<</Type/Catalog/Pages 2 0 R>>");
    ASSERT_NE(grow.find("/Prev 9990>>"), std::string::npos);
    const EditResult grown = Edit(grow, 1, 1, 1);
    ASSERT_TRUE(grown.ok);
    EXPECT_NE(grown.bytes.find("/Prev 10069>>"), std::string::npos);
    ExpectPositionsValid(grown.bytes);

    // The catalog shrinks by 20: a number that needs fewer digits keeps its
    // width with a leading zero.
    const std::string shrink =
        DocumentWithXrefAt(1010, "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines/PageLayout/OneColumn/Lang(x)>>");
    const EditResult shrunk = Edit(shrink, 0, 0, 0);
    ASSERT_TRUE(shrunk.ok);
    EXPECT_NE(shrunk.bytes.find("/Prev 0990>>"), std::string::npos);
    ExpectPositionsValid(shrunk.bytes);

    // A zero-padded startxref keeps its width.
    std::string padded = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    const size_t digits = padded.rfind("startxref\n") + 10;
    const long value = std::stol(padded.substr(digits));
    padded.insert(digits, "000");
    const EditResult result = Edit(padded, 1, 0, 0);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.bytes.substr(digits + 43), "000" + std::to_string(value + 43) + "\n%%EOF\n");
    ExpectPositionsValid(result.bytes);
}

TEST(PdfCatalogEditor, SaveKeepsBackupAndFailedSaveLeavesNothing) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("sandrel-pdf-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string pdf = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    std::ofstream(dir / "doc.pdf", std::ios::binary) << pdf;
    TPdfCatalogEditor editor;
    ASSERT_TRUE(editor.LoadFromFile(UnicodeString::FromUtf8((dir / "doc.pdf").string())));
    ASSERT_TRUE(editor.ApplyViewSettings(TViewPageMode::PageOutlines, TViewPageLayout::Default, TViewDirection::None));
    EXPECT_TRUE(editor.SaveToFile(UnicodeString::FromUtf8((dir / "doc.pdf").string())));
    std::ifstream backup(dir / "doc.bak", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(backup), {}), pdf);
    std::ifstream saved(dir / "doc.pdf", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), StreamBytes(editor));

    std::ofstream(dir / "blocker") << "a file where a folder is needed";
    EXPECT_FALSE(editor.SaveToFile(UnicodeString::FromUtf8((dir / "blocker" / "out.pdf").string())));
    EXPECT_EQ(editor.GetRefusal().Kind, TPdfRefusalKind::Unwritable);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 3);
    EXPECT_FALSE(editor.LoadFromFile(UnicodeString::FromUtf8((dir / "missing.pdf").string())));
    EXPECT_EQ(editor.GetRefusal().Kind, TPdfRefusalKind::Unreadable);
    EXPECT_NE(editor.GetRefusal().Text.find("missing.pdf"), std::string::npos);
    EXPECT_EQ(editor.GetStream().Size(), 0);
    fs::remove_all(dir);
}

TEST(PdfCatalogEditor, ASourceChangedAfterLoadingFailsTheSaveAndWritesNothing) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("sandrel-pdf-changed-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Large enough that the edit leaves part of the file unread until the save.
    PdfBuilder builder;
    builder.Object(1, "<</Type/Catalog/Pages 2 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>")
        .Object(4, "<</Length 1048576>>stream\n" + std::string(1 << 20, ' ') + "\nendstream")
        .Section({0, 1, 2, 3, 4}, "/Root 1 0 R");
    const std::string pdf = builder.Finish();
    std::ofstream(dir / "doc.pdf", std::ios::binary) << pdf;
    TPdfCatalogEditor editor;
    ASSERT_TRUE(editor.LoadFromFile(UnicodeString::FromUtf8((dir / "doc.pdf").string())));
    ASSERT_TRUE(editor.ApplyViewSettings(TViewPageMode::PageOutlines, TViewPageLayout::Default, TViewDirection::None));
    std::ofstream(dir / "doc.pdf", std::ios::binary | std::ios::app) << "% appended by another program\n";
    EXPECT_FALSE(editor.SaveToFile(UnicodeString::FromUtf8((dir / "doc.pdf").string())));
    EXPECT_EQ(editor.GetRefusal().Kind, TPdfRefusalKind::Changed) << editor.GetRefusal().Text;
    EXPECT_FALSE(fs::exists(dir / "doc.bak"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A document whose first object is a linearization dictionary whose /L
// is the file's size plus lengthOffset.
std::string LinearizedDocument(const std::string& catalog, size_t lengthOffset) {
    PdfBuilder pdf;
    pdf.Object(4, "<</Linearized 1/L 0000000000/O 3/E 0/N 1/T 0/H[0 0]>>")
        .Object(1, catalog)
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>")
        .Section({0, 1, 2, 3, 4}, "/Root 1 0 R");
    std::string bytes = pdf.Finish();
    char length[11];
    std::snprintf(length, sizeof length, "%010zu", bytes.size() + lengthOffset);
    bytes.replace(bytes.find("0000000000/O"), 10, length);
    return bytes;
}

}  // namespace

// A linearized file stays linearized where the edit leaves every object in
// its place: the same length, dictionaries that come out shorter padded with
// blanks, the page mode still opening the outlines or not. Otherwise its
// length must no longer match its linearization dictionary, which would
// claim linearization with stale hints: where it would by chance, the
// catalog gets one blank more.
TEST(PdfCatalogEditor, LinearizedFilesStayLinearizedWhereNothingMoves) {
    struct Case {
        const char* name;
        std::string catalog;
        unsigned mode;
        bool kept;
        std::string edited;  // the catalog's dictionary afterwards
    };
    const Case cases[] = {
        {"the same length", "<</Type/Catalog/Pages 2 0 R/PageMode /UseOutlines>>", 0, true,
         "<</Type/Catalog/Pages 2 0 R/ViewerPreferences<<>>>>"},
        {"shorter, padded", "<</Type/Catalog/Pages 2 0 R/PageLayout/TwoColumnRight/PageMode /UseThumbs>>", 2, true,
         "<</Type/Catalog/Pages 2 0 R/PageMode/UseThumbs/ViewerPreferences<<>>     >>"},
        {"outlines opened that were not",
         "<</Type/Catalog/Pages 2 0 R/Outlines 3 0 R/PageLayout/TwoColumnRight/ViewerPreferences<<>>>>", 1, false,
         "<</Type/Catalog/Pages 2 0 R/Outlines 3 0 R/PageMode/UseOutlines/ViewerPreferences<<>>>>"},
        {"outlines no longer opened",
         "<</Type/Catalog/Pages 2 0 R/Outlines 3 0 R/PageMode/UseOutlines/ViewerPreferences<<>>>>", 2, false,
         "<</Type/Catalog/Pages 2 0 R/Outlines 3 0 R/PageMode/UseThumbs/ViewerPreferences<<>>>>"},
        {"the same length, with outlines still closed",
         "<</Type/Catalog/Pages 2 0 R/Outlines 3 0 R/PageMode   /UseThumbs>>", 0, true,
         "<</Type/Catalog/Pages 2 0 R/Outlines 3 0 R/ViewerPreferences<<>>>>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string linearized = LinearizedDocument(c.catalog, 0);
        const EditResult result = Edit(linearized, c.mode, 0, 0);
        ASSERT_TRUE(result.ok) << result.refusal.Text;
        EXPECT_EQ(ClaimsLinearization(result.bytes), c.kept);
        if (c.kept) {
            EXPECT_EQ(result.bytes.size(), linearized.size());
        }
        // Not kept, the catalog may take the blank that ends the claim.
        const std::string dictionary = DictionaryAt(result.bytes, result.bytes.find("1 0 obj"));
        const std::string withBlank = c.edited.substr(0, c.edited.size() - 2) + " >>";
        EXPECT_TRUE(dictionary == c.edited || (!c.kept && dictionary == withBlank)) << dictionary;
        ExpectPositionsValid(result.bytes);
        EXPECT_EQ(Edit(result.bytes, c.mode, 0, 0).bytes, result.bytes) << "a second edit changes nothing";
    }

    const std::string plain = "<</Type/Catalog/Pages 2 0 R>>";
    const std::string landsOnLength = LinearizedDocument(plain, 43);
    const EditResult grown = Edit(landsOnLength, 1, 0, 0);
    ASSERT_TRUE(grown.ok);
    EXPECT_EQ(grown.bytes.size(), landsOnLength.size() + 44) << "a length that would match by chance";
    EXPECT_FALSE(ClaimsLinearization(grown.bytes));
    const std::string alreadyStale = LinearizedDocument(plain, 0);
    EXPECT_EQ(Edit(alreadyStale, 1, 0, 0).bytes.size(), alreadyStale.size() + 43) << "no blank needed";

    const std::string settingsKept = "<</Type/Catalog/Pages 2 0 R/PageMode/UseThumbs/ViewerPreferences<<>>>>";
    const std::string unchanged = LinearizedDocument(settingsKept, 0);
    EXPECT_EQ(Edit(unchanged, 2, 0, 0).bytes, unchanged) << "nothing changed: still validly linearized";
}

namespace {

// A linearized document whose linearization dictionary (object 4) is
// written as given: lead before it, its header, and its dictionary with
// "##########" where the file's size goes.
std::string LinearizedWritten(const std::string& lead, const std::string& header, const std::string& dictionary,
                              const std::string& catalog) {
    PdfBuilder pdf;
    pdf.Raw(lead)
        .ObjectText(4, header + dictionary)
        .Object(1, catalog)
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>")
        .Section({0, 1, 2, 3, 4}, "/Root 1 0 R");
    std::string bytes = pdf.Finish();
    char length[11];
    std::snprintf(length, sizeof length, "%010zu", bytes.size());
    return Replaced(bytes, "##########", length);
}

}  // namespace

// Readers take a file as linearized as they read its first object: past
// comments (one may hold "<<"), white space of every form, a sign before /L,
// an object before it that is no dictionary (qpdf looks further within the
// first 1024 bytes). Read so, a file stays linearized where nothing moves;
// elsewhere its length no longer matches. A /L written as a real number
// leaves readers (qpdf 11) checking no length: where something moves, the
// file is refused.
TEST(PdfCatalogEditor, LinearizationIsReadAsReadersReadIt) {
    const std::string plain = "<</Linearized 1/L ##########/O 3/E 0/N 1/T 0/H[0 0]>>";
    struct Case {
        const char* name;
        std::string lead, header, dictionary;
        bool anyLength;
    };
    const Case cases[] = {
        {"written plainly", "", "4 0 obj\n", plain, false},
        {"a comment holding a dictionary before it", "%<<>>\n", "4 0 obj\n", plain, false},
        {"a signed length, a real /Linearized", "", "4 0 obj\n",
         "<</Linearized 1.0/L +##########/O 3/E 0/N 1/T 0/H[0 0]>>", false},
        {"white space of every form in its header", "", std::string("4\t0\f\r\nobj\0", 10), plain, false},
        {"after an object that is no dictionary", "9 0 obj\n[1 2]\nendobj\n", "4 0 obj\n", plain, false},
        {"a length written as a real", "", "4 0 obj\n", "<</Linearized 1/L ##########.0/O 3/E 0/N 1/T 0/H[0 0]>>",
         true},
    };
    const std::string shorter = "<</Type/Catalog/Pages 2 0 R/PageLayout/TwoColumnRight/PageMode /UseThumbs>>";
    const std::string outlines =
        "<</Type/Catalog/Pages 2 0 R/Outlines 3 0 R/PageLayout/TwoColumnRight/ViewerPreferences<<>>>>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kept = LinearizedWritten(c.lead, c.header, c.dictionary, shorter);
        ASSERT_TRUE(ClaimsLinearization(kept));
        const EditResult padded = Edit(kept, 2, 0, 0);
        ASSERT_TRUE(padded.ok) << padded.refusal.Text;
        EXPECT_EQ(padded.bytes.size(), kept.size()) << "a shorter catalog padded in its place";
        EXPECT_TRUE(ClaimsLinearization(padded.bytes));
        ExpectPositionsValid(padded.bytes);
        // The next edit takes the padding as room, as the first edit had it.
        const EditResult again = Edit(padded.bytes, 1, 0, 0);
        ASSERT_TRUE(again.ok) << again.refusal.Text;
        EXPECT_EQ(again.bytes.size(), kept.size());
        EXPECT_TRUE(ClaimsLinearization(again.bytes));

        // The same length, but the first page's part changes.
        const std::string moved = LinearizedWritten(c.lead, c.header, c.dictionary, outlines);
        const EditResult result = Edit(moved, 1, 0, 0);
        if (c.anyLength) {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.bytes, moved);
            EXPECT_EQ(result.refusal.Kind, TPdfRefusalKind::MalformedObject) << result.refusal.Text;
            EXPECT_EQ(result.refusal.ObjectNumber, 4) << result.refusal.Text;
            continue;
        }
        ASSERT_TRUE(result.ok) << result.refusal.Text;
        EXPECT_FALSE(ClaimsLinearization(result.bytes)) << "stale hints claimed";
        ExpectPositionsValid(result.bytes);
    }
}

// Hostile but valid input: the edit's work follows the file's size. These
// check the results only; bench/make_hostile_pdfs.py times the large cases.
TEST(PdfCatalogEditor, AKeyWrittenManyTimesIsRemovedEveryTime) {
    std::string catalog = "<</Type/Catalog/Pages 2 0 R";
    for (int i = 0; i < 30000; ++i) catalog += i % 2 ? "/PageMode/UseNone" : "/Page#4Dode /UseThumbs";
    const EditResult result = Edit(SimpleDocument(catalog + ">>"), 1, 0, 0);
    ASSERT_TRUE(result.ok) << result.refusal.Text;
    EXPECT_EQ(DictionaryAt(result.bytes, 9),
              "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines/ViewerPreferences<<>>>>");
    ExpectPositionsValid(result.bytes);
}

TEST(PdfCatalogEditor, ManyUpdateSectionsAreAllKeptValid) {
    PdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>").Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    pdf.Section({0, 1, 2}, "/Root 1 0 R");
    for (int update = 0; update < 3000; ++update)
        pdf.Object(3, "<</Producer(" + std::to_string(update) + ")>>").Section({3}, "/Root 1 0 R");
    const std::string original = pdf.Finish();
    const EditResult result = Edit(original, 2, 3, 1);
    ASSERT_TRUE(result.ok) << result.refusal.Text;
    ExpectPositionsValid(result.bytes);
    // Every /Prev still names a section.
    size_t count = 0;
    for (size_t at = result.bytes.find("/Prev "); at != std::string::npos; at = result.bytes.find("/Prev ", at + 1)) {
        EXPECT_EQ(result.bytes.substr(std::stoul(result.bytes.substr(at + 6)), 5), "xref\n");
        ++count;
    }
    EXPECT_EQ(count, 3000u);
}

// Every revision's startxref names its section after the edit, so the file
// cut after any %%EOF still reads; a "startxref 0" (a linearized file's
// first-page trailer) names nothing and stays.
TEST(PdfCatalogEditor, EveryRevisionStillReadsWhenCut) {
    PdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>").Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    pdf.Section({0, 1, 2}, "/Root 1 0 R").Revision();
    pdf.Object(3, "<</Producer(one)>>").Section({3}, "/Root 1 0 R/Info 3 0 R").Revision("0");
    pdf.Object(4, "<</Producer(two)>>").Section({4}, "/Root 1 0 R/Info 4 0 R").Revision();
    pdf.Object(5, "<</Producer(three)>>").Section({5}, "/Root 1 0 R/Info 5 0 R");
    const EditResult result = Edit(pdf.Finish(), 1, 1, 1);
    ASSERT_TRUE(result.ok) << result.refusal.Text;
    int cuts = 0;
    const std::string eof = "%%EOF\n";
    for (size_t end = result.bytes.find(eof); end != std::string::npos; end = result.bytes.find(eof, end + 1)) {
        SCOPED_TRACE("revision " + std::to_string(cuts));
        const std::string cut = result.bytes.substr(0, end + 6);
        const size_t digits = cut.rfind("startxref\n") + 10;
        if (cuts++ == 1) {
            EXPECT_EQ(cut.substr(digits), "0\n%%EOF\n");
            continue;
        }
        EXPECT_EQ(cut.substr(std::stoul(cut.substr(digits)), 5), "xref\n");
        ExpectPositionsValid(cut);
    }
    EXPECT_EQ(cuts, 4);
}

namespace {

// A document whose catalog (object 1) carries extra entries, with one page
// (object 3) carrying others, and extra objects from 5 on (number,
// dictionary or other value).
std::string DocumentWithForm(const std::string& catalogEntries, const std::vector<std::string>& objects,
                             const std::string& pageEntries = "") {
    PdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R" + catalogEntries + ">>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]" + pageEntries + ">>");
    std::vector<int> numbers = {0, 1, 2, 3};
    for (size_t i = 0; i < objects.size(); ++i) {
        pdf.Object(static_cast<int>(5 + i), objects[i]);
        numbers.push_back(static_cast<int>(5 + i));
    }
    pdf.Section(numbers, "/Root 1 0 R");
    return pdf.Finish();
}

// A signature's dictionary (as object 6 of DocumentWithForm) and its field
// (object 5), a widget of page 3.
const std::string kSignature = "<</Type/Sig/Filter/Adobe.PPKLite/ByteRange[0 10 20 30]/Contents<00>>>";
const std::string kSignatureField = "<</FT/Sig/T(s)/V 6 0 R/Type/Annot/Subtype/Widget/Rect[0 0 0 0]/P 3 0 R>>";

// The refusal of a file whose first /ByteRange name stands where marker (the
// name as written) first does.
std::string SignatureRefusal(const std::string& pdf, const std::string& marker = "/ByteRange") {
    return "/ByteRange at " + std::to_string(pdf.find(marker)) + ": the file carries a signature";
}

// Signed in the first revision; the update's catalog has no form.
std::string SignedInAnEarlierRevision() {
    PdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R/AcroForm<</Fields[5 0 R]/SigFlags 3>>>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Annots[5 0 R]>>")
        .Object(5, kSignatureField)
        .Object(6, kSignature)
        .Section({0, 1, 2, 3, 5, 6}, "/Root 1 0 R")
        .Revision();
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>").Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
    return pdf.Section({1, 3}, "/Root 1 0 R").Finish();
}

struct SignedCase {
    const char* name;
    std::string pdf;
    std::string text;  // the refusal's; empty: SignatureRefusal(pdf)
};

}  // namespace

// An edit in place would break a signature: a signed file is refused with
// every byte as it was, told by the catalog's /Perms, the form's /SigFlags or
// a signature's /ByteRange anywhere in the file, however its field is reached;
// a form without a signature is edited.
TEST(PdfCatalogEditor, SignedFilesAreRefused) {
    const std::string annotations = "/Annots[5 0 R]";
    const std::string escaped = DocumentWithForm("", {"<</Byte#52ange[0 10 20 30]/Contents<00>>>"});
    const SignedCase cases[] = {
        {"/Perms in the catalog", DocumentWithForm("/Perms<</DocMDP 5 0 R>>", {"<</Type/Sig>>"}),
         "the catalog holds /Perms: the file is certified or signed"},
        {"/Perms in a catalog whose header has leading zeros",
         DocumentWithCatalogObject("01 00 obj\n<</Type/Catalog/Pages 2 0 R/Perms<</DocMDP 5 0 R>>>>"),
         "the catalog holds /Perms: the file is certified or signed"},
        {"/SigFlags in an inline form", DocumentWithForm("/AcroForm<</Fields[]/SigFlags 3>>", {}),
         "the form's /SigFlags 3 mark the file as signed"},
        {"/SigFlags in a form object", DocumentWithForm("/AcroForm 5 0 R", {"<</Fields[]/SigFl#61gs 1>>"}),
         "the form's /SigFlags 1 mark the file as signed"},
        {"/SigFlags in an object of its own", DocumentWithForm("/AcroForm<</SigFlags 5 0 R>>", {"3"}),
         "the form's /SigFlags 3 mark the file as signed"},
        {"changes only by appending", DocumentWithForm("/AcroForm<</Fields[]/SigFlags 2>>", {}),
         "the form's /SigFlags 2 allow changes only by appending"},
        {"the last of two forms", DocumentWithForm("/AcroForm<</Fields[]>>/AcroForm<</Fields[]/SigFlags 1>>", {}),
         "the form's /SigFlags 1 mark the file as signed"},
        {"the last of two /SigFlags", DocumentWithForm("/AcroForm<</SigFlags 0/SigFlags 3>>", {}),
         "the form's /SigFlags 3 mark the file as signed"},
        {"a signature field in the form",
         DocumentWithForm("/AcroForm<</Fields[5 0 R]>>", {kSignatureField, kSignature}), ""},
        {"a field reached only through a page's annotations",
         DocumentWithForm("", {kSignatureField, kSignature}, annotations), ""},
        {"empty /Fields, the field among the annotations",
         DocumentWithForm("/AcroForm<</Fields[]>>", {kSignatureField, kSignature}, annotations), ""},
        {"the field's type in an object of its own",
         DocumentWithForm("/AcroForm<</Fields[5 0 R]>>",
                          {Replaced(kSignatureField, "/FT/Sig", "/FT 7 0 R"), kSignature, "/Sig"}),
         ""},
        {"a signature widget below a text field",
         DocumentWithForm(
             "/AcroForm<</Fields[7 0 R]>>",
             {Replaced(kSignatureField, "/T(s)", "/Parent 7 0 R"), kSignature, "<</FT/Tx/T(text)/Kids[5 0 R]>>"},
             annotations),
         ""},
        {"the first of two /Fields empty",
         DocumentWithForm("/AcroForm<</Fields[]/Fields[5 0 R]>>", {kSignatureField, kSignature}), ""},
        {"a signature below a parent field, type inherited",
         DocumentWithForm("/AcroForm 5 0 R", {"<</Fields 6 0 R>>", "[7 0 R]", "<</FT/Sig/T(p)/Kids[8 0 R]>>",
                                              "<</Parent 7 0 R/V 9 0 R>>", kSignature}),
         ""},
        {"a signature in an earlier revision only", SignedInAnEarlierRevision(), ""},
        {"an escaped /ByteRange without any form", escaped, SignatureRefusal(escaped, "/Byte#52ange")},
    };
    for (const SignedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EditResult result = Edit(c.pdf, 1, 1, 1);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.bytes, c.pdf);
        EXPECT_EQ(result.refusal.Kind, TPdfRefusalKind::Signed);
        EXPECT_EQ(result.refusal.Text, c.text.empty() ? SignatureRefusal(c.pdf) : c.text);
    }
    const std::pair<const char*, std::string> unsignedForms[] = {
        {"empty signature field, flags 0",
         DocumentWithForm("/AcroForm<</Fields[5 0 R]/SigFlags 0>>", {"<</FT/Sig/T(s)/V null>>"})},
        {"text field with a value and widget kids",
         DocumentWithForm("/AcroForm<</Fields[5 0 R 9 0 R]>>",
                          {"<</FT/Tx/T(t)/V(text)/Kids[6 0 R]>>", "<</V 7 0 R>>"})},
        {"form referring to a missing object", DocumentWithForm("/AcroForm 9 0 R", {})},
        {"form referring to another generation", DocumentWithForm("/AcroForm 5 1 R", {"<</Fields[]/SigFlags 3>>"})},
        {"the last of two /SigFlags 0", DocumentWithForm("/AcroForm<</SigFlags 3/SigFlags 0>>", {})},
    };
    for (const auto& [name, pdf] : unsignedForms) {
        SCOPED_TRACE(name);
        const EditResult result = Edit(pdf, 1, 1, 1);
        EXPECT_TRUE(result.ok) << result.refusal.Text;
    }
}

// A form that cannot be read (damaged, inside an encrypted object stream)
// or a large one does not tell whether the file is signed; its bytes still
// do. Without a /ByteRange name anywhere the file is edited, with one it is
// refused.
TEST(PdfCatalogEditor, UnreadableFormsAreSettledByTheFileBytes) {
    std::string manyFields = "[";
    for (int i = 0; i < 4097; ++i) manyFields += "<</T(f" + std::to_string(i) + ")>> ";
    manyFields += "]";
    // Each form with extra objects after its own (an unreferenced signature).
    using Maker = std::function<std::string(const std::vector<std::string>& extra)>;
    const std::pair<const char*, Maker> unreadable[] = {
        {"a field that is no dictionary",
         [](const std::vector<std::string>& extra) {
             std::vector<std::string> objects = {"(x)"};
             objects.insert(objects.end(), extra.begin(), extra.end());
             return DocumentWithForm("/AcroForm<</Fields[5 0 R]>>", objects);
         }},
        {"the form's object under a wrong header",
         [](const std::vector<std::string>& extra) {
             std::vector<std::string> objects = {"<</Fields[]>>"};
             objects.insert(objects.end(), extra.begin(), extra.end());
             std::string pdf = DocumentWithForm("/AcroForm 5 0 R", objects);
             return pdf.replace(pdf.find("5 0 obj"), 7, "9 0 obj");
         }},
        {"many fields",
         [&](const std::vector<std::string>& extra) {
             std::vector<std::string> objects = {manyFields};
             objects.insert(objects.end(), extra.begin(), extra.end());
             return DocumentWithForm("/AcroForm<</Fields 5 0 R>>", objects);
         }},
    };
    const std::pair<const char*, std::string> signatures[] = {
        {"/ByteRange", "<</Type/Sig/ByteRange[0 10 20 30]/Contents<00>>>"},
        {"/Byte#52ange", "<</Byte#52ange[0 10 20 30]/Contents<00>>>"},
    };
    for (const auto& [name, make] : unreadable) {
        SCOPED_TRACE(name);
        const EditResult result = Edit(make({}), 1, 1, 1);
        EXPECT_TRUE(result.ok) << result.refusal.Text;
        for (const auto& [marker, signature] : signatures) {
            SCOPED_TRACE(marker);
            const std::string pdf = make({signature});
            const EditResult refused = Edit(pdf, 1, 1, 1);
            EXPECT_FALSE(refused.ok);
            EXPECT_EQ(refused.bytes, pdf);
            EXPECT_EQ(refused.refusal.Kind, TPdfRefusalKind::Signed);
            EXPECT_EQ(refused.refusal.Text, SignatureRefusal(pdf, marker));
        }
    }
}

// The search for a signature reads the file in windows: a name is found
// wherever it stands across their bounds, written plainly or with escapes,
// and a longer name that a window cuts short is no match.
TEST(PdfCatalogEditor, SignaturesAreFoundAcrossTheSearchWindows) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("sandrel-pdf-windows-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // A file whose object 4 holds text at position at, after a long comment.
    const auto fileWith = [](const std::string& text, int64_t at) {
        PdfBuilder pdf;
        pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>").Object(2, "<</Type/Pages/Kids[]/Count 0>>");
        pdf.Raw("%" + std::string(static_cast<size_t>(at - pdf.Size() - 12), 'x') + "\n");
        pdf.Object(4, "<<" + text + "[0 1 2 3]/Contents<00>>>").Section({0, 1, 2, 4}, "/Root 1 0 R");
        return pdf.Finish();
    };
    // From a file (searched by the pass that writes it out, in windows of
    // its own) only where a name straddles the first window's end; from
    // memory (handed over where the bytes stand) at every place around it.
    const auto refusal = [&](const std::string& bytes, bool fromFile) {
        if (!fromFile) return Edit(bytes, 1, 0, 0).refusal.Text;
        std::ofstream(dir / "in.pdf", std::ios::binary | std::ios::trunc) << bytes;
        TPdfCatalogEditor editor;
        EXPECT_TRUE(editor.LoadFromFile(UnicodeString::FromUtf8((dir / "in.pdf").string())));
        EXPECT_TRUE(
            editor.ApplyViewSettings(TViewPageMode::PageOutlines, TViewPageLayout::Default, TViewDirection::None));
        const bool saved = editor.SaveToFile(UnicodeString::FromUtf8((dir / "out.pdf").string()));
        EXPECT_EQ(saved, fs::exists(dir / "out.pdf")) << "a refused file is never written";
        fs::remove(dir / "out.pdf");
        return editor.GetRefusal().Text;
    };
    const int64_t bound = TLazyFileBuffer::PassWindow;
    for (const std::string name : {"/ByteRange", "/B#79t#65R#61n#67#65"}) {
        for (int64_t at = bound - 40; at <= bound + 1; ++at) {
            SCOPED_TRACE(name + " at " + std::to_string(at));
            const std::string bytes = fileWith(name, at);
            ASSERT_EQ(static_cast<int64_t>(bytes.find(name)), at);
            const bool straddles = at == bound - 5;
            EXPECT_EQ(refusal(bytes, straddles),
                      "/ByteRange at " + std::to_string(at) + ": the file carries a signature");
        }
        SCOPED_TRACE(name + "X cut short by the first window");
        for (const bool fromFile : {false, true})
            EXPECT_EQ(refusal(fileWith(name + "X", bound - static_cast<int64_t>(name.size())), fromFile), "");
    }
    fs::remove_all(dir);
}
