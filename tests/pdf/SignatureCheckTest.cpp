#include "pdf/SignatureCheck.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/pdf/PdfTestSupport.h"

namespace {

// A catalog with a form in object 4 whose /SigFlags stand in object 5.
std::string FormDocument(const std::string& flags, const std::string& extra = "") {
    PdfBuilder pdf;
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
    XrefRead read(FormDocument("0"));
    ASSERT_TRUE(read.Read()) << read.Refusal.Text;
    read.Index.BuildLookup();
    const TPositionBook book(read.File, read.Index);
    TCompressedObjects objects(read.File, read.Index, book, read.Refusal);
    TSignatureCheck check(read.File, read.Index, objects, read.Refusal);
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
        TCompressedObjects objects(read.File, read.Index, book, read.Refusal);
        TSignatureCheck check(read.File, read.Index, objects, read.Refusal);
        const std::optional<TXrefEntry> root = read.Index.Find(1);
        ASSERT_TRUE(root);
        // The form first, then the search of the whole file's bytes.
        TPdfRefusal found = read.Refusal;
        if (check.RuleOut(*root)) {
            TSignatureSearch search = check.PendingSearch();
            search.Inspect(0, reinterpret_cast<const uint8_t*>(c.pdf.data()), static_cast<int64_t>(c.pdf.size()), true);
            found = search.Result();
        } else {
            found = read.Refusal;
        }
        EXPECT_EQ(found.Kind, c.signedFile ? TPdfRefusalKind::Signed : TPdfRefusalKind::None);
    }
}

}  // namespace
