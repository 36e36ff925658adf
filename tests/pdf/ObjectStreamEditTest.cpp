// The editor on files whose catalog or viewer preferences sit inside object
// streams, and on cross-reference streams that a number names through blank
// bytes before their header.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pdf/ObjectStream.h"
#include "pdf/XrefStream.h"
#include "tests/pdf/PdfTestSupport.h"

namespace {

using Kind = TPdfRefusalKind;

// Where the catalog and a separate viewer-preferences object are written.
struct Layout {
    Layout(const char* name_, bool catalogInStream_ = true, std::string preferences_ = "inline",
           std::string filter_ = "/Filter/FlateDecode", bool indirectLength_ = false, std::string trailer_ = {})
        : name(name_),
          catalogInStream(catalogInStream_),
          preferences(std::move(preferences_)),
          filter(std::move(filter_)),
          indirectLength(indirectLength_),
          trailer(std::move(trailer_)) {}

    const char* name;
    bool catalogInStream;
    // "inline", "plain" (an object of its own), "same" (in the catalog's
    // stream), "other" (in a second object stream)
    std::string preferences;
    // Filter entries of the object streams.
    std::string filter;
    bool indirectLength;
    // Extra entries of the cross-reference stream's dictionary.
    std::string trailer;
    // The object streams' /Length as written, when not their data's length.
    std::string statedLength;
    // Zeros written before the object streams' /Length (as an earlier edit
    // that kept every object in place leaves them).
    size_t lengthZeros = 0;
};

const char* const kCatalogWithReference = "<</Type/Catalog/Pages 2 0 R/ViewerPreferences 5 0 R>>";
const char* const kCatalogInline =
    "<</Type/Catalog/PageMode/UseNone/Pages 2 0 R/ViewerPreferences<</FitWindow true>>>>";
const char* const kPreferences = "<</HideToolbar true/Direction/L2R>>";

// Writes a PDF 1.5 file with a cross-reference stream (object 11) and object
// streams 10 and 12, built from a layout. Objects 6, 7 and 8 stand in the
// streams beside the edited ones, before and after them.
class ObjStmWriter {
public:
    // blanks: bytes written before the cross-reference stream's header, which
    // "startxref" names through them.
    // linearized: when not negative, a linearization dictionary stating that
    // length comes first.
    explicit ObjStmWriter(const Layout& layout, std::string blanks = {}, int64_t linearized = -1)
        : layout_(layout), blanks_(std::move(blanks)), linearized_(linearized) {}

    std::string Write() {
        const std::string catalog = layout_.preferences == "inline" ? kCatalogInline : kCatalogWithReference;
        std::vector<std::pair<int, std::string>> first = {{6, "<</Producer(inside)>>"}};
        std::vector<std::pair<int, std::string>> second = {{8, "(second stream)"}};
        text_ = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
        if (linearized_ >= 0) {
            const std::string digits = std::to_string(linearized_);
            Plain(4, "<</Linearized 1/L " + std::string(10 - digits.size(), '0') + digits + "/N 1>>");
        }
        Plain(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
        Plain(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>");
        if (layout_.catalogInStream)
            first.push_back({1, catalog});
        else
            Plain(1, catalog);
        if (layout_.preferences == "plain") Plain(5, kPreferences);
        if (layout_.preferences == "same") first.push_back({5, kPreferences});
        if (layout_.preferences == "other") second.push_back({5, kPreferences});
        first.push_back({7, "[1 2 3]"});
        Stream(10, first);
        Stream(12, second);
        return Finish();
    }

private:
    void Plain(int number, const std::string& body) {
        rows_[number] = {1, static_cast<int64_t>(text_.size()), 0};
        text_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }

    void Stream(int number, const std::vector<std::pair<int, std::string>>& objects) {
        std::string header;
        std::string body;
        for (size_t i = 0; i < objects.size(); ++i) {
            rows_[objects[i].first] = {2, number, static_cast<int64_t>(i)};
            header += std::to_string(objects[i].first) + " " + std::to_string(body.size()) + " ";
            body += objects[i].second + "\n";
        }
        const std::string dictionary = "<</Type/ObjStm/N " + std::to_string(objects.size()) + "/First " +
                                       std::to_string(header.size()) + layout_.filter;
        // Data that this filter cannot write (LZW) is left as it is.
        TStreamFilter filter;
        const bool known = !filter.ReadDictionary(dictionary + ">>");
        const std::string data = known ? filter.Encode(header + body) : header + body;
        rows_[number] = {1, static_cast<int64_t>(text_.size()), 0};
        const std::string length = !layout_.statedLength.empty() ? layout_.statedLength
                                   : layout_.indirectLength
                                       ? std::to_string(number + 100) + " 0 R"
                                       : std::string(layout_.lengthZeros, '0') + std::to_string(data.size());
        text_ += std::to_string(number) + " 0 obj\n" + dictionary + "/Length " + length + ">>\nstream\n" + data +
                 "\nendstream\nendobj\n";
        if (layout_.indirectLength) Plain(number + 100, std::to_string(data.size()));
    }

    std::string Finish() {
        const auto named = static_cast<int64_t>(text_.size());
        text_ += blanks_;
        const auto at = static_cast<int64_t>(text_.size());
        rows_[11] = {1, at, 0};
        rows_[0] = {0, 0, 65535};
        TXrefStream xref;
        std::string index;
        std::vector<TXrefStreamRow> rows;
        for (const auto& [number, row] : rows_) {
            index += std::to_string(number) + " 1 ";
            rows.push_back(row);
        }
        const std::string dictionary = "<</Type/XRef/Size " + std::to_string(rows_.rbegin()->first + 1) +
                                       "/W[1 3 2]/Index[" + index + "]/Root 1 0 R" + layout_.trailer;
        EXPECT_EQ(xref.ReadDictionary(dictionary + ">>", 1000), TXrefStream::TResult::Done);
        xref.SetRows(rows);
        const std::string data = xref.Encode();
        text_ += "11 0 obj\n" + dictionary + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data +
                 "\nendstream\nendobj\n";
        return text_ + "startxref\n" + std::to_string(named) + "\n%%EOF\n";
    }

    Layout layout_;
    std::string blanks_;
    int64_t linearized_;
    std::string text_;
    std::map<int, TXrefStreamRow> rows_;
};

struct Outcome {
    bool ok = false;
    std::string bytes;
    TPdfRefusal refusal;
};

Outcome EditWithReason(const std::string& pdf, unsigned mode, unsigned layout, unsigned direction) {
    TPdfCatalogEditor editor;
    EXPECT_TRUE(editor.LoadFromMemory(pdf.data(), static_cast<int64_t>(pdf.size())));
    Outcome outcome;
    outcome.ok = editor.ApplyViewSettings(static_cast<TViewPageMode>(mode), static_cast<TViewPageLayout>(layout),
                                          static_cast<TViewDirection>(direction));
    outcome.bytes = StreamBytes(editor);
    outcome.refusal = editor.GetRefusal();
    return outcome;
}

// The objects of the object stream whose header "N 0 obj" stands at the start
// of a line, decoded with the /First and /Length it states.
std::map<int64_t, std::string> StreamObjects(const std::string& pdf, int number) {
    const size_t at = pdf.find("\n" + std::to_string(number) + " 0 obj\n");
    EXPECT_NE(at, std::string::npos);
    const size_t open = pdf.find("<<", at);
    const size_t data = pdf.find("stream\n", open) + 7;
    const size_t close = pdf.rfind(">>", data) + 2;
    const std::string dictionary = pdf.substr(open, close - open);
    size_t length = std::stoul(pdf.substr(pdf.find("/Length ", open) + 8));
    if (pdf.compare(pdf.find("/Length ", open) + 8 + std::to_string(length).size(), 4, " 0 R") == 0) {
        const size_t object = pdf.find("\n" + std::to_string(length) + " 0 obj\n");
        length = std::stoul(pdf.substr(pdf.find("obj\n", object + 1) + 4));
    }
    EXPECT_EQ(pdf.compare(data + length, 10, "\nendstream"), 0) << "stream " << number;
    TObjectStream stream;
    std::map<int64_t, std::string> objects;
    EXPECT_FALSE(stream.ReadDictionary(dictionary));
    EXPECT_FALSE(stream.Decode(reinterpret_cast<const uint8_t*>(pdf.data() + data), static_cast<int64_t>(length)));
    for (int64_t i = 0; i < stream.Count(); ++i) objects[stream.NumberAt(i)] = std::string(stream.Object(i));
    return objects;
}

// The text of object number in the file, from a stream or where it stands.
// The zero bytes that fill a predictor's last row are left out: they are
// white space after the stream's last object, and their count follows the
// stream's length.
std::string ObjectText(const std::string& pdf, int number) {
    for (int stream : {10, 12}) {
        const auto objects = StreamObjects(pdf, stream);
        if (const auto found = objects.find(number); found != objects.end())
            return found->second.substr(0, found->second.find_last_not_of('\0') + 1);
    }
    const size_t at = pdf.find("\n" + std::to_string(number) + " 0 obj\n");
    return DictionaryAt(pdf, at + 1);
}

TEST(ObjectStreamEdit, CatalogAndPreferencesWhereverTheyStand) {
    const Layout layouts[] = {
        {"catalog in a stream, preferences inline"},
        {"catalog and preferences in one stream", true, "same"},
        {"catalog and preferences in two streams", true, "other"},
        {"catalog in a stream, preferences plain", true, "plain"},
        {"catalog plain, preferences in a stream", false, "same"},
        {"no filter", true, "same", ""},
        {"PNG predictor", true, "same", "/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 4>>"},
        {"TIFF predictor", true, "other", "/Filter[/FlateDecode]/DecodeParms[<</Predictor 2/Columns 3>>]"},
        {"/Length in an object of its own", true, "other", "/Filter/FlateDecode", true},
        {"/Extends", true, "same", "/Filter/FlateDecode/Extends 12 0 R"},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::string original = ObjStmWriter(layout).Write();
        const Outcome result = EditWithReason(original, 2, 5, 2);
        ASSERT_TRUE(result.ok) << result.refusal.Text;
        EXPECT_FALSE(result.refusal);
        ExpectPositionsValid(result.bytes);
        const std::string catalog = ObjectText(result.bytes, 1);
        EXPECT_NE(catalog.find("/PageMode/UseThumbs/PageLayout/TwoColumnLeft"), std::string::npos) << catalog;
        EXPECT_EQ(catalog.find("/UseNone"), std::string::npos) << catalog;
        if (layout.preferences == "inline") {
            EXPECT_NE(catalog.find("/ViewerPreferences<</Direction/R2L/FitWindow true>>"), std::string::npos);
        } else {
            EXPECT_EQ(ObjectText(result.bytes, 5).substr(0, 35), "<</Direction/R2L/HideToolbar true>>");
        }
        // Every other object in the streams keeps its bytes.
        for (const int number : {6, 7, 8}) EXPECT_EQ(ObjectText(result.bytes, number), ObjectText(original, number));
        if (layout.filter.find("/Extends") != std::string::npos) {
            EXPECT_NE(result.bytes.find("/Extends 12 0 R"), std::string::npos);
        }

        const Outcome again = EditWithReason(result.bytes, 2, 5, 2);
        ASSERT_TRUE(again.ok);
        EXPECT_EQ(again.bytes, result.bytes);
    }
}

// A catalog that grows by so much that the stream's /Length and /First need
// another digit, and offsets of the objects behind it in the header too.
TEST(ObjectStreamEdit, LengthAndFirstGainDigits) {
    Layout layout{"no filter", true, "same", ""};
    std::string original = ObjStmWriter(layout).Write();
    const Outcome result = EditWithReason(original, 1, 6, 1);
    ASSERT_TRUE(result.ok) << result.refusal.Text;
    ExpectPositionsValid(result.bytes);
    EXPECT_EQ(ObjectText(result.bytes, 7), "[1 2 3]\n");
    EXPECT_NE(ObjectText(result.bytes, 1).find("/PageMode/UseOutlines/PageLayout/TwoColumnRight"), std::string::npos);
}

// An edited file whose length would match its linearization dictionary gets
// one byte more: a zero before the catalog's stream's /Length, since a blank
// in compressed data need not change its length.
TEST(ObjectStreamEdit, EditedFileNeverClaimsLinearization) {
    for (const std::string filter : {"", "/Filter/FlateDecode"}) {
        SCOPED_TRACE(filter);
        const Layout layout("linearized", true, "inline", filter);
        const auto edited =
            static_cast<int64_t>(EditWithReason(ObjStmWriter(layout, {}, 0).Write(), 1, 2, 0).bytes.size());
        const std::string pdf = ObjStmWriter(layout, {}, edited).Write();
        const Outcome result = EditWithReason(pdf, 1, 2, 0);
        ASSERT_TRUE(result.ok) << result.refusal.Text;
        EXPECT_EQ(static_cast<int64_t>(result.bytes.size()), edited + 1);
        ExpectPositionsValid(result.bytes);
        EXPECT_NE(ObjectText(result.bytes, 1).find("/PageMode/UseOutlines/PageLayout/TwoPageLeft"), std::string::npos);
        EXPECT_EQ(EditWithReason(result.bytes, 1, 2, 0).bytes, result.bytes) << "a second edit changes nothing";
    }
}

// A catalog that comes out shorter keeps its place in its stream, padded
// with blanks; data that then encodes shorter takes zeros before its
// /Length. Every object keeps its place, and the file stays linearized;
// where the data encodes longer, it no longer claims to be.
TEST(ObjectStreamEdit, LinearizedFileKeepsItsPlacesWhereItCan) {
    for (const std::string filter : {"", "/Filter/FlateDecode"}) {
        SCOPED_TRACE(filter);
        const Layout layout("linearized", true, "inline", filter);
        const auto size = static_cast<int64_t>(ObjStmWriter(layout, {}, 0).Write().size());
        const std::string pdf = ObjStmWriter(layout, {}, size).Write();
        ASSERT_TRUE(ClaimsLinearization(pdf));
        const Outcome result = EditWithReason(pdf, 0, 0, 0);
        ASSERT_TRUE(result.ok) << result.refusal.Text;
        ExpectPositionsValid(result.bytes);
        EXPECT_EQ(ObjectText(result.bytes, 1).find("/UseNone"), std::string::npos);
        const bool kept = result.bytes.size() == pdf.size();
        EXPECT_EQ(ClaimsLinearization(result.bytes), kept);
        if (filter.empty()) {
            EXPECT_TRUE(kept) << "unfiltered data keeps its length";
        }
        EXPECT_EQ(EditWithReason(result.bytes, 0, 0, 0).bytes, result.bytes) << "a second edit changes nothing";
    }
}

// Zeros before an object stream's /Length, which an earlier edit put there
// for data that came out shorter, are room for data that comes out longer:
// the file keeps its length and stays linearized.
TEST(ObjectStreamEdit, ZerosBeforeALengthAreRoomForLongerData) {
    Layout layout("linearized, zeros before /Length", true, "inline", "");
    layout.lengthZeros = 4;
    const auto size = static_cast<int64_t>(ObjStmWriter(layout, {}, 0).Write().size());
    const std::string pdf = ObjStmWriter(layout, {}, size).Write();
    ASSERT_TRUE(ClaimsLinearization(pdf));
    // "/PageMode/UseOutlines" in place of "/PageMode/UseNone": four bytes more.
    const Outcome result = EditWithReason(pdf, 1, 0, 0);
    ASSERT_TRUE(result.ok) << result.refusal.Text;
    EXPECT_EQ(result.bytes.size(), pdf.size());
    EXPECT_TRUE(ClaimsLinearization(result.bytes));
    EXPECT_NE(ObjectText(result.bytes, 1).find("/PageMode/UseOutlines/Pages 2 0 R"), std::string::npos);
    ExpectPositionsValid(result.bytes);
}

TEST(ObjectStreamEdit, RefusalsLeaveTheFileUntouched) {
    const auto edited = [](const Layout& layout, const std::function<void(std::string&)>& change) {
        std::string pdf = ObjStmWriter(layout).Write();
        change(pdf);
        return pdf;
    };
    const auto replace = [](const std::string& from, const std::string& to) {
        return [=](std::string& pdf) {
            const size_t at = pdf.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            pdf.replace(at, from.size(), to);
        };
    };
    const auto none = [](std::string&) {};
    Layout stated("", true, "inline", "");
    stated.statedLength = std::to_string(TObjectStream::LargestData + 1);
    struct Case {
        const char* name;
        std::string pdf;
        Kind kind;
        std::string mentions = {};  // in the refusal's text
    };
    const Case cases[] = {
        {"encrypted file", edited({"", true, "inline", "/Filter/FlateDecode", false, "/Encrypt 99 0 R"}, none),
         Kind::Encrypted},
        {"preferences in an encrypted stream",
         edited({"", false, "same", "/Filter/FlateDecode", false, "/Encrypt 99 0 R"}, none), Kind::Encrypted},
        {"LZW stream", edited({"", true, "inline", "/Filter/LZWDecode"}, none), Kind::UnsupportedFilter},
        {"stream header lists another object", edited({"", true, "inline", ""}, replace("6 0 1 22", "6 0 9 22")),
         Kind::MalformedObject},
        {"catalog not a dictionary", edited({"", true, "inline", ""}, replace("<</Type/Catalog", "[<</Type/Catalog")),
         Kind::MalformedObject},
        {"catalog dictionary not closed",
         edited({"", true, "inline", ""}, replace("/FitWindow true>>>>", "/FitWindow true>>  ")),
         Kind::MalformedObject},
        {"object stream of another type", edited({"", true, "inline", ""}, replace("/Type/ObjStm", "/Type/XObjSm")),
         Kind::MalformedObject},
        {"/N beyond the header", edited({"", true, "inline", ""}, replace("/N 3/", "/N 4/")), Kind::MalformedObject},
        // Refused before its data is read, however much of it there is.
        {"stored data beyond the decoded limit", edited(stated, none), Kind::TooLarge},
        // Readers differ on which copy they take.
        {"catalog listed twice by its stream", edited({"", true, "inline", ""}, replace("6 0 1 22", "1 0 1 22")),
         Kind::MalformedObject, "catalog 1: listed more than once by object stream 10"},
        {"preferences listed twice by their stream", edited({"", true, "same", ""}, replace("6 0 1 22", "5 0 1 22")),
         Kind::MalformedObject, "viewer preferences 5: listed more than once by object stream 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome result = EditWithReason(c.pdf, 1, 2, 2);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.bytes, c.pdf);
        EXPECT_EQ(result.refusal.Kind, c.kind) << result.refusal.Text;
        EXPECT_NE(result.refusal.Text.find(c.mentions), std::string::npos) << result.refusal.Text;
    }
}

// Read as readers read them: the last of a key written twice in a
// cross-reference stream's dictionary counts, and a reference to an object
// inside an object stream names it only with generation 0 (else it stands
// for null, and the catalog gets a dictionary of its own).
TEST(ObjectStreamEdit, StreamKeysAndReferencesAreReadAsReadersReadThem) {
    const std::string plain = ObjStmWriter({"plain catalog, preferences in a stream", false, "same"}).Write();
    const std::string twice = Replaced(plain, "/Root 1 0 R", "/Root 6 0 R/Root 1 0 R");
    const Outcome lastRoot = EditWithReason(twice, 1, 0, 2);
    ASSERT_TRUE(lastRoot.ok) << lastRoot.refusal.Text;
    EXPECT_EQ(ObjectText(lastRoot.bytes, 1),
              "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines/ViewerPreferences 5 0 R>>");
    EXPECT_EQ(ObjectText(lastRoot.bytes, 5).substr(0, 35), "<</Direction/R2L/HideToolbar true>>");
    ExpectPositionsValid(lastRoot.bytes);

    const std::string other = Replaced(plain, "/ViewerPreferences 5 0 R", "/ViewerPreferences 5 1 R");
    const Outcome null = EditWithReason(other, 1, 0, 2);
    ASSERT_TRUE(null.ok) << null.refusal.Text;
    EXPECT_EQ(ObjectText(null.bytes, 1),
              "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines/ViewerPreferences <</Direction/R2L>>>>");
    EXPECT_EQ(ObjectText(null.bytes, 5), ObjectText(other, 5));
    ExpectPositionsValid(null.bytes);

    // An object in the stream that is null is null as well.
    const std::string preferences = "<</HideToolbar true/Direction/L2R>>";
    const std::string nullObject = Replaced(ObjStmWriter({"null preferences", false, "same", ""}).Write(), preferences,
                                            "null" + std::string(preferences.size() - 4, ' '));
    const Outcome isNull = EditWithReason(nullObject, 1, 0, 2);
    ASSERT_TRUE(isNull.ok) << isNull.refusal.Text;
    EXPECT_EQ(ObjectText(isNull.bytes, 1),
              "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines/ViewerPreferences <</Direction/R2L>>>>");
    ExpectPositionsValid(isNull.bytes);
}

// Encrypted object streams cannot be decoded here, and a signature inside
// one cannot be ruled out: a file with a form (here one that stands in such
// a stream itself) is refused, one without a form converted. A /ByteRange
// in the file's bytes tells first.
TEST(ObjectStreamEdit, EncryptedObjectStreamsCannotRuleOutASignatureInAFileWithAForm) {
    const std::string withoutForm =
        ObjStmWriter({"", false, "inline", "/Filter/FlateDecode", false, "/Encrypt 99 0 R"}).Write();
    const Outcome edited = EditWithReason(withoutForm, 1, 0, 2);
    EXPECT_TRUE(edited.ok);
    EXPECT_EQ(edited.refusal.Kind, Kind::None) << edited.refusal.Text;
    ExpectPositionsValid(edited.bytes);

    const std::string withForm = Replaced(withoutForm, "/PageMode/UseNone", "/AcroForm 6 0 R  ");
    const Outcome undecided = EditWithReason(withForm, 1, 0, 2);
    EXPECT_FALSE(undecided.ok);
    EXPECT_EQ(undecided.refusal.Kind, Kind::Signed);
    EXPECT_EQ(undecided.refusal.ObjectNumber, 10);
    EXPECT_NE(undecided.refusal.Text.find("cannot be decoded (the file is encrypted)"), std::string::npos)
        << undecided.refusal.Text;
    EXPECT_EQ(undecided.bytes, withForm);

    const std::string signedToo = withForm + "%/ByteRange\n";
    const Outcome refused = EditWithReason(signedToo, 1, 0, 2);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.refusal.Kind, Kind::Signed);
    EXPECT_EQ(refused.refusal.Text,
              "/ByteRange at " + std::to_string(withForm.size() + 1) + ": the file carries a signature");
}

// Numbers that name blank bytes just before a cross-reference stream's
// header are read past the blanks and still name the same blank afterwards.
TEST(ObjectStreamEdit, BlankBytesBeforeAStreamHeader) {
    for (const std::string& blanks : {std::string("\r\n"), std::string(" \t\f", 3), std::string("\0\n", 2)}) {
        SCOPED_TRACE(static_cast<int>(blanks[0]));
        const std::string pdf = ObjStmWriter({"plain", false, "plain"}, blanks).Write();
        const Outcome result = EditWithReason(pdf, 1, 2, 2);
        ASSERT_TRUE(result.ok) << result.refusal.Text;
        ExpectPositionsValid(result.bytes);
        const size_t after = result.bytes.rfind("startxref\n") + 10;
        const auto named = static_cast<size_t>(std::stol(result.bytes.substr(after)));
        EXPECT_EQ(result.bytes.substr(named, blanks.size() + 8), blanks + "11 0 obj");
    }
    // Anywhere else than on blanks before the header, the number fails.
    const std::string original = ObjStmWriter({"plain", false, "plain"}, "\n\n").Write();
    const size_t digits = original.rfind("startxref\n") + 10;
    for (const int offset : {-2, 3}) {
        const std::string pdf =
            original.substr(0, digits) + std::to_string(std::stol(original.substr(digits)) + offset) + "\n%%EOF\n";
        const Outcome result = EditWithReason(pdf, 1, 2, 2);
        EXPECT_FALSE(result.ok) << offset;
        EXPECT_EQ(result.bytes, pdf);
    }
}

}  // namespace
