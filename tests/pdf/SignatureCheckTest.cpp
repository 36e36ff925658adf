/*
 * Tests the signature check. ResolveValue follows references through the cross-reference index,
 * and RuleOut inspects the catalog's form and its /SigFlags. When RuleOut finds nothing, the
 * pending TSignatureSearch is fed the file's bytes to look for signature dictionaries. A last test
 * builds a file with a cross-reference stream by hand, naming an object stream that no entry
 * locates, and checks through a full edit that this leaves no refusal of its own. Every check is
 * set up in one order: read the chain, BuildLookup, the position book, the compressed objects,
 * then the check.
 */
#include "pdf/SignatureCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pdf/XrefStream.h"
#include "tests/pdf/PdfTestSupport.h"

namespace {

// A catalog with a form in object 4 whose /SigFlags stand in object 5.
std::string FormDocument(const std::string& flags, const std::string& extra = "") {
    PdfBuilder pdf;
    // /SigFlags is reached only through reference 5 0 R, so the flags are read by resolving object
    // 5.
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R/AcroForm 4 0 R>>")
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R" + extra + ">>")
        .Object(4, "<</Fields[]/SigFlags 5 0 R>>")
        .Object(5, flags)
        .Section({0, 1, 2, 3, 4, 5}, "/Root 1 0 R");
    return pdf.Finish();
}

struct ValueCase {
    const char* name;
    std::string value;
    std::optional<std::string> text;
};

TEST(SignatureCheck, ValuesAreResolvedThroughTheIndex) {
    const ValueCase cases[] = {
        {"a direct value as it stands", "<</A 1>>", "<</A 1>>"},
        {"an object in use", "4 0 R", "<</Fields[]/SigFlags 5 0 R>>"},
        {"a number object", "5 0 R", "0"},
        {"object 0 stands for null", "0 0 R", ""},
        {"another generation stands for null", "4 1 R", ""},
        {"an object listed nowhere stands for null", "9 0 R", ""},
    };
    // Built with flags "0", so object 5 resolves to the text "0".
    XrefRead read(FormDocument("0"));
    ASSERT_TRUE(read.Read()) << read.Refusal.Text;
    read.Index.BuildLookup();
    const TPositionBook book(read.File, read.Index);
    TCompressedObjects objects(read.File, read.Index, book);
    TSignatureCheck check(read.File, read.Index, objects);
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check.ResolveValue(c.value), c.text);
    }
}

struct CheckCase {
    const char* name;
    std::string pdf;
    bool signedFile;
};

TEST(SignatureCheck, FormFlagsAndTheFileBytesTell) {
    const CheckCase cases[] = {
        {"no flags, no signature", FormDocument("0"), false},
        {"flags through a reference", FormDocument("1"), true},
        {"append only", FormDocument("2"), true},
        {"a signature dictionary the form does not name", FormDocument("0", "/X<</Byte#52ange[0 1 2 3]>>"), true},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        XrefRead read(c.pdf);
        ASSERT_TRUE(read.Read()) << read.Refusal.Text;
        read.Index.BuildLookup();
        const TPositionBook book(read.File, read.Index);
        TCompressedObjects objects(read.File, read.Index, book);
        TSignatureCheck check(read.File, read.Index, objects);
        const std::optional<TXrefEntry> root = read.Index.Find(1);
        ASSERT_TRUE(root);
        // The form first, then the search of the whole file's bytes.
        TPdfRefusal found = check.RuleOut(*root);
        // The byte search runs only when RuleOut has refused nothing; the whole file goes to
        // Inspect in one call, starting at offset 0.
        if (!found) {
            TSignatureSearch search = check.PendingSearch();
            search.Inspect(0, reinterpret_cast<const uint8_t*>(c.pdf.data()), static_cast<int64_t>(c.pdf.size()), true);
            found = search.Result();
        }
        EXPECT_EQ(found.Kind, c.signedFile ? TPdfRefusalKind::Signed : TPdfRefusalKind::None);
    }
}

// A file with a cross-reference stream (object 11) and the given catalog,
// whose object stream 10 states its /Length through object 20, which lies in
// object stream 30, which no entry lists: that /Length cannot be read.
std::string LengthInUnlistedStream(const std::string& catalog) {
    std::string text = "%PDF-1.5\n";
    std::map<int, TXrefStreamRow> rows;
    const auto object = [&](int number, const std::string& body) {
        // Each object's row is of type 1 and takes the offset where its header line starts,
        // recorded before its text is appended.
        rows[number] = {1, static_cast<int64_t>(text.size()), 0};
        text += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    object(1, catalog);
    object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>");
    // "6 0 " is 4 bytes, so /First 4 points at the "<<" of object 6 inside the stream.
    object(10, "<</Type/ObjStm/N 1/First 4/Length 20 0 R>>\nstream\n6 0 <</Producer(x)>>\nendstream");
    // Type-2 rows place object 6 in stream 10 and object 20 in stream 30, and no row is given for
    // 30.
    rows[6] = {2, 10, 0};
    rows[20] = {2, 30, 0};
    rows[0] = {0, 0, 65535};
    // The offset is taken before object 11 is appended, so both its row and startxref name its
    // header line.
    const auto xref = static_cast<int64_t>(text.size());
    rows[11] = {1, xref, 0};
    std::string index;
    std::vector<TXrefStreamRow> listed;
    // std::map walks numbers in ascending order (0, 1, 2, 3, 6, 10, 11, 20), so each "n 1"
    // subsection of /Index matches its row in listed.
    for (const auto& [number, row] : rows) {
        index += std::to_string(number) + " 1 ";
        listed.push_back(row);
    }
    // /Size 31 covers object 30, the highest number named.
    const std::string dictionary = "<</Type/XRef/Size 31/W[1 3 2]/Index[" + index + "]/Root 1 0 R";
    TXrefStream stream;
    // The dictionary is read without /Length, because that length depends on the encoded rows.
    EXPECT_EQ(stream.ReadDictionary(dictionary + ">>", 100), TXrefStream::TResult::Done);
    stream.SetRows(listed);
    const std::string data = stream.Encode();
    object(11, dictionary + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream");
    return text + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

struct UnlocatedStreamCase {
    const char* name;
    std::string catalog;
    TPdfRefusalKind kind;
    std::string text;
};

// The search for signatures is told of an object stream that cannot be
// located; why it cannot is no reason to refuse the file, nor to tell for
// another failure.
TEST(SignatureCheck, AnObjectStreamThatCannotBeLocatedLeavesNoReasonBehind) {
    const UnlocatedStreamCase cases[] = {
        {"an edit that succeeds has no reason", "<</Type/Catalog/Pages 2 0 R>>", TPdfRefusalKind::None, ""},
        {"an edit that fails tells its own", "<</Type/Catalog>>", TPdfRefusalKind::NoCatalog, "no /Pages"},
    };
    for (const UnlocatedStreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        // 1, 1, 1 are cast straight to the three view enums.
        const EditResult result = Edit(LengthInUnlistedStream(c.catalog), 1, 1, 1);
        EXPECT_EQ(result.refusal.Kind, c.kind) << result.refusal.Text;
        EXPECT_NE(result.refusal.Text.find(c.text), std::string::npos) << result.refusal.Text;
    }
}

}  // namespace
