#include "pdf/XrefStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/pdf/PdfTestSupport.h"

namespace {

TXrefStream StreamFor(const std::string& parameters, const std::vector<TXrefStreamRow>& rows, size_t size = 0) {
    TXrefStream stream;
    const std::string dictionary =
        "<</Type/XRef/Size " + std::to_string(size ? size : rows.size()) + "/W[1 3 2]" + parameters + ">>";
    EXPECT_EQ(stream.ReadDictionary(dictionary, 1000), TXrefStream::TResult::Done);
    stream.SetRows(rows);
    return stream;
}

TEST(XrefStream, EncodeAndDecodeAgree) {
    const std::vector<TXrefStreamRow> rows = {{0, 0, 65535}, {1, 15, 0}, {1, 70000, 0}, {2, 7, 3}};
    for (const std::string parameters :
         {"", "/Filter/FlateDecode", "/Filter[/FlateDecode]/DecodeParms<</Predictor 12/Columns 6>>",
          "/Filter/FlateDecode/DecodeParms[<</Predictor 2/Columns 6>>]",
          "/Filter/FlateDecode/DecodeParms<</Predictor 15/Columns 3/Colors 2>>"}) {
        SCOPED_TRACE(parameters);
        const TXrefStream written = StreamFor(parameters, rows);
        const std::string data = written.Encode();
        TXrefStream read = StreamFor(parameters, {}, rows.size());
        ASSERT_EQ(read.Decode(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int64_t>(data.size())),
                  TXrefStream::TResult::Done);
        ASSERT_EQ(read.RowCount(), static_cast<int64_t>(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(read.Row(static_cast<int64_t>(i)).Type, rows[i].Type);
            EXPECT_EQ(read.Row(static_cast<int64_t>(i)).Field2, rows[i].Field2);
            EXPECT_EQ(read.Row(static_cast<int64_t>(i)).Field3, rows[i].Field3);
        }
    }
}

TEST(XrefStream, RowsAreReadAndSetInPlace) {
    TXrefStream stream = StreamFor("/Index[4 2 10 1]/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 6>>",
                                   {{1, 100, 0}, {2, 9, 1}, {0, 0, 7}}, 11);
    EXPECT_EQ(stream.RowOf(5), 1);
    EXPECT_EQ(stream.RowOf(10), 2);
    EXPECT_EQ(stream.RowOf(6), std::nullopt);
    stream.SetOffset(0, 70000);
    ASSERT_TRUE(stream.WidenOffsets(4));
    EXPECT_EQ(stream.GetColumns(), 7) << "the row width follows the wider field";
    EXPECT_EQ(stream.Row(0).Field2, 70000);
    EXPECT_EQ(stream.Row(1).Type, 2);
    EXPECT_EQ(stream.Row(2).Field3, 7);
}

// Rows that the data does not hold are refused, however many /Size states;
// nothing is set aside for them (the memory follows the data, which
// bench/make_hostile_pdfs.py measures on a large case).
TEST(XrefStream, StatedRowsBeyondTheDataAreRefused) {
    const TXrefStream written = StreamFor("/Filter/FlateDecode", {{1, 15, 0}, {1, 70, 0}});
    const std::string data = written.Encode();
    TXrefStream read;
    ASSERT_EQ(read.ReadDictionary("<</Size 400000000/W[1 3 2]/Filter/FlateDecode>>", 500000000),
              TXrefStream::TResult::Done);
    EXPECT_EQ(read.Decode(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int64_t>(data.size())),
              TXrefStream::TResult::Broken);
}

TEST(XrefStream, RefusedDictionaries) {
    const std::pair<const char*, TXrefStream::TResult> cases[] = {
        {"<</Size 3/W[1 2]>>", TXrefStream::TResult::Broken},
        {"<</Size 3/W[1 9 1]>>", TXrefStream::TResult::Unsupported},
        {"<</Size 3/W[1 2 1]/Filter/LZWDecode>>", TXrefStream::TResult::Unsupported},
        {"<</Size 3/W[1 2 1]/DecodeParms<</Predictor 12/Columns 4/BitsPerComponent 4>>>>",
         TXrefStream::TResult::Unsupported},
        // Readers ignore /DecodeParms without a filter: the rows would mean something else to them.
        {"<</Size 3/W[1 2 1]/DecodeParms<</Predictor 12/Columns 4>>>>", TXrefStream::TResult::Unsupported},
        {"<</Size 3/W[1 2 1]/Filter 5>>", TXrefStream::TResult::Broken},
        {"<</Size 2000000/W[1 2 1]>>", TXrefStream::TResult::Broken},
        {"<</Size 3/W[1 2 1]/Index[0 1 5]>>", TXrefStream::TResult::Broken},
        // Numbers beyond what object numbers and counts can be, however long.
        {"<</Size 3/W[1 2 1]/Index[2147483647 2]>>", TXrefStream::TResult::Broken},
        {"<</Size 9223372036854775807/W[1 2 1]>>", TXrefStream::TResult::Broken},
        {"<</Size 3/W[1 99999999999999999999 1]>>", TXrefStream::TResult::Broken},
        {"<</Size 3/W[1 2 1]/Index[0 1 99999999999999999999 1]>>", TXrefStream::TResult::Broken},
    };
    for (const auto& [dictionary, expected] : cases) {
        TXrefStream stream;
        EXPECT_EQ(stream.ReadDictionary(dictionary, 1000), expected) << dictionary;
    }
}

// A file whose only cross-reference data is a stream (offsets written by
// TXrefStream itself), with its /Length in an object of its own (object 5,
// ten digits wide, just before it) that the stream lists.
std::string StreamDocument(const std::string& catalog, const std::string& parameters) {
    PdfBuilder pdf;
    pdf.Object(1, catalog).Object(2, "<</Type/Pages/Kids[]/Count 0>>").Object(3, "<</Producer(x)>>");
    const long lengthAt = pdf.Size();
    const long at = lengthAt + static_cast<long>(std::string("5 0 obj\n0000000000\nendobj\n").size());
    TXrefStream stream = StreamFor(parameters, {{0, 0, 65535},
                                                {1, pdf.OffsetOf(1), 0},
                                                {1, pdf.OffsetOf(2), 0},
                                                {1, pdf.OffsetOf(3), 0},
                                                {1, at, 0},
                                                {1, lengthAt, 0}});
    const std::string data = stream.Encode();
    const std::string length = std::to_string(data.size());
    pdf.Object(5, std::string(10 - length.size(), '0') + length);
    pdf.Raw("4 0 obj\n<</Type/XRef/Size 6/W[1 3 2]/Index[0 6]/Root 1 0 R/Length 5 0 R" + parameters + ">>\nstream\n" +
            data + "\nendstream\nendobj\n");
    return pdf.Raw("startxref\n" + std::to_string(at) + "\n%%EOF\n").Finish().substr(0, pdf.Size());
}

TEST(XrefStream, EditKeepsEveryStreamOffsetValid) {
    const std::string original =
        StreamDocument("<</Type/Catalog/Pages 2 0 R>>", "/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 6>>");
    const EditResult result = Edit(original, 1, 2, 2);
    ASSERT_TRUE(result.ok);
    ExpectPositionsValid(result.bytes);
    EXPECT_NE(result.bytes.find("/PageMode/UseOutlines/PageLayout/TwoPageLeft"), std::string::npos);
    const EditResult again = Edit(result.bytes, 1, 2, 2);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.bytes, result.bytes);
}

// Where the object holding a cross-reference stream's /Length is listed,
// and what else stands in the file.
struct LengthObjectCase {
    const char* name;
    bool listedBySelf;   // by the stream whose length it holds
    bool listedByOlder;  // by an older stream that /Prev names
    int64_t stated;      // what it holds beyond the data's length
    bool ok;
};

// Object 5 holds the /Length of the newest stream (object 4, unfiltered,
// rows of seven bytes). Object 6, a page content stream written after it,
// holds the text "5 0 obj" and the same digits on lines of their own, as a
// text search would take them.
std::string LengthObjectDocument(const LengthObjectCase& c, std::string& decoy) {
    PdfBuilder pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>").Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    std::map<int, long> offsets = {{1, pdf.OffsetOf(1)}, {2, pdf.OffsetOf(2)}};
    std::vector<int> newest = {0, 1, 2, 4, 6};
    if (c.listedBySelf) newest.push_back(5);
    std::sort(newest.begin(), newest.end());
    const std::string length = std::to_string(7 * newest.size() + static_cast<size_t>(c.stated));
    const std::string digits = std::string(10 - length.size(), '0') + length;
    offsets[5] = pdf.Size();
    pdf.Object(5, digits);
    const auto section = [&](int self, const std::vector<int>& numbers, const std::string& lengthText, long prev) {
        offsets[self] = pdf.Size();
        std::vector<TXrefStreamRow> rows;
        std::string index;
        for (const int n : numbers) {
            rows.push_back(n == 0 ? TXrefStreamRow{0, 0, 65535} : TXrefStreamRow{1, offsets.at(n), 0});
            index += std::to_string(n) + " 1 ";
        }
        TXrefStream stream;
        const std::string head = "<</Type/XRef/Size 7/W[1 4 2]/Index[" + index + "]";
        EXPECT_EQ(stream.ReadDictionary(head + ">>", 100), TXrefStream::TResult::Done);
        stream.SetRows(rows);
        const std::string data = stream.Encode();
        pdf.Raw(std::to_string(self) + " 0 obj\n" + head + "/Root 1 0 R/Length " +
                (lengthText.empty() ? std::to_string(data.size()) : lengthText) +
                (prev >= 0 ? "/Prev " + std::to_string(prev) : "") + ">>stream\n" + data + "\nendstream\nendobj\n");
    };
    long older = -1;
    if (c.listedByOlder) {
        section(3, {0, 1, 2, 3, 5}, "", -1);
        older = offsets[3];
    }
    decoy = "\n5 0 obj\n" + digits + "\nendobj\n";
    offsets[6] = pdf.Size();
    pdf.Object(6, "<</Length " + std::to_string(decoy.size()) + ">>stream" + decoy + "endstream");
    section(4, newest, "5 0 R", older);
    return pdf.Raw("startxref\n" + std::to_string(offsets[4]) + "\n%%EOF\n").Finish().substr(0, pdf.Size());
}

// A stream's /Length held in an object of its own is found through that
// object's entry, wherever a section lists it, once the whole chain is read;
// the same text inside another stream's data is never taken for it.
TEST(XrefStream, LengthObjectFoundThroughItsEntry) {
    const LengthObjectCase cases[] = {
        {"listed by the stream itself", true, false, 0, true},
        {"listed by an older stream", false, true, 0, true},
        {"listed by no section", false, false, 0, false},
        {"holding a length beyond the data", true, false, 7, false},
    };
    for (const LengthObjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string decoy;
        const std::string pdf = LengthObjectDocument(c, decoy);
        const EditResult result = Edit(pdf, 1, 2, 2);
        ASSERT_EQ(result.ok, c.ok) << result.refusal.Text;
        if (!c.ok) {
            EXPECT_EQ(result.refusal.Kind, TPdfRefusalKind::BrokenXref) << result.refusal.Text;
            EXPECT_EQ(result.bytes, pdf);
            continue;
        }
        ExpectPositionsValid(result.bytes);
        EXPECT_NE(result.bytes.find("stream" + decoy + "endstream"), std::string::npos) << "the decoy is untouched";
        // The length object holds the new data's length: "endstream" follows it.
        const size_t object = result.bytes.find("5 0 obj\n");
        const size_t stream = result.bytes.rfind(">>stream\n") + 9;
        const auto stated = static_cast<size_t>(std::stol(result.bytes.substr(object + 8, 10)));
        EXPECT_EQ(result.bytes.compare(stream + stated, 10, "\nendstream"), 0);
    }
}

// An update whose cross-reference stream (listing object 3 anew and itself)
// names the classic section of the original by /Prev.
std::string StreamUpdateOver(const std::string& original) {
    std::string pdf = original;
    const long previous = std::stol(original.substr(original.rfind("startxref") + 10));
    const auto page = static_cast<long>(pdf.size());
    pdf += "3 0 obj\n<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]>>\nendobj\n";
    const auto at = static_cast<long>(pdf.size());
    TXrefStream stream;
    EXPECT_EQ(stream.ReadDictionary("<</Type/XRef/Size 5/W[1 4 2]/Index[3 2]>>", 1000), TXrefStream::TResult::Done);
    stream.SetRows({{1, page, 0}, {1, at, 0}});
    const std::string data = stream.Encode();
    pdf += "4 0 obj\n<</Type/XRef/Size 5/W[1 4 2]/Index[3 2]/Root 1 0 R/Length " + std::to_string(data.size()) +
           "/Prev " + std::to_string(previous) + ">>\nstream\n" + data + "\nendstream\nendobj\n";
    return pdf + "startxref\n" + std::to_string(at) + "\n%%EOF\n";
}

TEST(XrefStream, UpdateOverAClassicSectionKeepsBothValid) {
    const EditResult result = Edit(StreamUpdateOver(SimpleDocument("<</Type/Catalog/Pages 2 0 R>>")), 1, 2, 2);
    ASSERT_TRUE(result.ok);
    // Every section of the chain, the stream's row for itself included.
    ExpectPositionsValid(result.bytes);
}

// Cross-reference data that is found but cannot be read whole: the edit
// must fail rather than keep some offsets and leave others stale.
TEST(XrefStream, ChainThatCannotBeReadWholeFailsUntouched) {
    // An entry line that is not one: its offset field holds a letter.
    std::string badEntry = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    badEntry[badEntry.find(" 00000 n") - 1] = 'x';
    std::string unclosedTrailer = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    unclosedTrailer.erase(unclosedTrailer.rfind(">>"), 2);

    const std::string stream = StreamDocument("<</Type/Catalog/Pages 2 0 R>>", "");
    const size_t digits = stream.rfind("startxref\n") + 10;
    const long startXref = std::stol(stream.substr(digits));
    const auto withStartXref = [&](long value) {
        return stream.substr(0, digits) + std::to_string(value) + "\n%%EOF\n";
    };

    // startxref names "N 0 obj" inside "4N 0 obj": a header only by accident.
    std::string insideNumber = stream.substr(0, static_cast<size_t>(startXref)) + "4" +
                               stream.substr(static_cast<size_t>(startXref), digits - static_cast<size_t>(startXref));
    insideNumber += std::to_string(startXref + 1) + "\n%%EOF\n";

    const std::pair<const char*, std::string> cases[] = {
        {"older section with an entry that is not one", StreamUpdateOver(badEntry)},
        {"older section whose trailer does not close", StreamUpdateOver(unclosedTrailer)},
        {"startxref two bytes early, past the blank before the header", withStartXref(startXref - 2)},
        {"startxref one byte late", withStartXref(startXref + 1)},
        {"startxref inside the stream's object number", insideNumber},
    };
    for (const auto& [name, pdf] : cases) {
        SCOPED_TRACE(name);
        const EditResult result = Edit(pdf, 1, 2, 2);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.bytes, pdf);
        EXPECT_EQ(result.refusal.Kind, TPdfRefusalKind::BrokenXref) << result.refusal.Text;
    }
}

TEST(XrefStream, CatalogInsideAnObjectStreamFailsUntouched) {
    std::string original = StreamDocument("<</Type/Catalog/Pages 2 0 R>>", "");
    // Row 1 becomes "compressed in object stream 3": bytes 6..11 of the raw
    // data hold it; type 2, stream 3, index 0.
    const size_t data = original.find("stream\n", original.find("/Type/XRef")) + 7;
    original.replace(data + 6, 6, std::string("\x02\x00\x00\x03\x00\x00", 6));
    const EditResult result = Edit(original, 1, 2, 2);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.bytes, original);
}

}  // namespace

namespace {

// A chain of updates, each a compressed cross-reference stream listing the
// object it writes again and itself, each revision ending with its own
// startxref.
std::string StreamUpdates(int count) {
    std::string pdf = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    long previous = std::stol(pdf.substr(pdf.rfind("startxref") + 10));
    for (int update = 0; update < count; ++update) {
        const auto object = static_cast<long>(pdf.size());
        pdf += "3 0 obj\n<</Type/Page/Parent 2 0 R/Rotate " + std::to_string(update % 4 * 90) + ">>\nendobj\n";
        const auto at = static_cast<long>(pdf.size());
        const std::string dictionary = "<</Type/XRef/Size 5/W[1 4 2]/Index[3 2]/Filter/FlateDecode/Root 1 0 R";
        TXrefStream stream;
        EXPECT_EQ(stream.ReadDictionary(dictionary + ">>", 1000), TXrefStream::TResult::Done);
        stream.SetRows({{1, object, 0}, {1, at, 0}});
        const std::string data = stream.Encode();
        pdf += "4 0 obj\n" + dictionary + "/Length " + std::to_string(data.size()) + "/Prev " +
               std::to_string(previous) + ">>\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" +
               std::to_string(at) + "\n%%EOF\n";
        previous = at;
    }
    return pdf;
}

}  // namespace

// Every stream of a long chain is encoded again with offsets that count the
// streams before it: the edit settles, whatever the chain's length.
TEST(XrefStream, ALongChainOfStreamUpdatesSettles) {
    const EditResult result = Edit(StreamUpdates(200), 1, 2, 2);
    ASSERT_TRUE(result.ok) << result.refusal.Text;
    ExpectPositionsValid(result.bytes);
    // Each revision's startxref names its stream.
    int revisions = 0;
    for (size_t at = result.bytes.find("startxref\n"); at != std::string::npos;
         at = result.bytes.find("startxref\n", at + 1), ++revisions) {
        const size_t stream = std::stoul(result.bytes.substr(at + 10));
        EXPECT_TRUE(result.bytes.compare(stream, 8, "4 0 obj\n") == 0 || result.bytes.compare(stream, 5, "xref\n") == 0)
            << "revision " << revisions;
    }
    EXPECT_EQ(revisions, 201);
}

// A stream's dictionary is read through a short first look when it fits
// there and through the whole object window otherwise: lengths around the
// first look's end read alike, one beyond the window is refused.
TEST(XrefStream, LongStreamDictionariesReadAsShortOnes) {
    for (const int padding : {380, 420, 425, 430, 435, 440, 480, 3000}) {
        SCOPED_TRACE(padding);
        const std::string parameters = "/Pad(" + std::string(static_cast<size_t>(padding), 'x') + ")";
        const EditResult result = Edit(StreamDocument("<</Type/Catalog/Pages 2 0 R>>", parameters), 1, 2, 2);
        ASSERT_TRUE(result.ok) << result.refusal.Text;
        ExpectPositionsValid(result.bytes);
    }
    const std::string beyond = "/Pad(" + std::string(5000, 'x') + ")";
    const EditResult result = Edit(StreamDocument("<</Type/Catalog/Pages 2 0 R>>", beyond), 1, 2, 2);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.refusal.Kind, TPdfRefusalKind::BrokenXref);
}
