#include "pdf/ObjectStream.h"
#include "tests/pdf/PdfTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

using Kind = TPdfRefusalKind;

// The header "n1 o1 n2 o2 ..." of the objects, each object followed by a
// line end, and the header's length (the value of /First).
std::string Decoded(const std::vector<std::pair<int, std::string>>& objects, size_t& first) {
    std::string header;
    std::string body;
    for (const auto& [number, text] : objects) {
        header += std::to_string(number) + " " + std::to_string(body.size()) + " ";
        body += text + "\n";
    }
    first = header.size();
    return header + body;
}

std::string Dictionary(size_t count, size_t first, const std::string& filter) {
    return "<</Type/ObjStm/N " + std::to_string(count) + "/First " + std::to_string(first) + "/Length 99" + filter +
           ">>";
}

TPdfRefusal Load(TObjectStream& stream, const std::string& dictionary, const std::string& data) {
    if (TPdfRefusal refusal = stream.ReadDictionary(dictionary)) return refusal;
    return stream.Decode(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int64_t>(data.size()));
}

const std::vector<std::pair<int, std::string>> kObjects = {
    {6, "<</Producer(inside)>>"}, {1, "<</Type/Catalog/Pages 2 0 R>>"}, {7, "[1 2 3]"}, {8, "(last)"}};

// Every filter the editor writes again: the object replaced in the middle of
// the stream grows by enough to give the later offsets another digit; the
// stream, encoded and read anew, lists the same objects, the others with the
// same bytes.
TEST(ObjectStream, ReplaceAndEncodeKeepsEveryOtherObject) {
    struct Case {
        const char* name;
        std::string filter;
    };
    const Case cases[] = {
        {"no filter", ""},
        {"Flate", "/Filter/FlateDecode"},
        {"Flate in an array", "/Filter[/FlateDecode]/DecodeParms[null]"},
        {"PNG predictor", "/Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 7>>"},
        {"TIFF predictor", "/Filter/FlateDecode/DecodeParms<</Predictor 2/Columns 5/Colors 1>>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t first = 0;
        const std::string raw = Decoded(kObjects, first);
        // Written by an independent encoder where it can be (zlib alone).
        TStreamFilter filter;
        ASSERT_FALSE(filter.ReadDictionary(Dictionary(4, first, c.filter)));
        const std::string data = filter.GetPredictor() == 1 && filter.IsFlate() ? Deflate(raw) : filter.Encode(raw);
        TObjectStream stream;
        ASSERT_FALSE(Load(stream, Dictionary(4, first, c.filter), data));
        ASSERT_EQ(stream.Count(), 4);
        EXPECT_EQ(stream.NumberAt(1), 1);
        EXPECT_EQ(stream.Object(1), "<</Type/Catalog/Pages 2 0 R>>\n");
        EXPECT_EQ(stream.Object(3).substr(0, 7), "(last)\n");

        const std::string catalog = "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines" + std::string(100, ' ') + ">>";
        stream.Replace(1, 0, 29, catalog);
        const std::string encoded = stream.Encode();
        TObjectStream again;
        ASSERT_FALSE(Load(again, Dictionary(4, static_cast<size_t>(stream.First()), c.filter), encoded));
        ASSERT_EQ(again.Count(), 4);
        EXPECT_EQ(again.Object(0), "<</Producer(inside)>>\n");
        EXPECT_EQ(again.Object(1), catalog + "\n");
        EXPECT_EQ(again.Object(2), "[1 2 3]\n");
        EXPECT_EQ(again.Object(3).substr(0, 7), "(last)\n");
        EXPECT_GT(again.First(), static_cast<int64_t>(first));
    }
}

// The header is rewritten number by number: separators, the object numbers
// and the blanks before /First stay as written.
TEST(ObjectStream, HeaderKeepsItsLayout) {
    const std::string raw = "6  0\n1 5\r\n7 15   " + std::string("(abc)") + "<</A 1>>  " + "[1]";
    TObjectStream stream;
    ASSERT_FALSE(Load(stream, Dictionary(3, 17, ""), raw));
    EXPECT_EQ(stream.Object(1), "<</A 1>>  ");
    stream.Replace(1, 0, 8, "<</A 1/B 2/C 3>>");
    EXPECT_EQ(stream.Decoded(), "6  0\n1 5\r\n7 23   (abc)<</A 1/B 2/C 3>>  [1]");
    EXPECT_EQ(stream.First(), 17);
}

// Comments stand for white space in the header, as qpdf's QDF output writes
// them after the pairs; they stay as written.
TEST(ObjectStream, HeaderWithComments) {
    const std::string header = "6 0 % first\r1 5\n%% Object stream: object 6, index 0\n";
    const std::string raw = header + "(abc)<</A 1>>\n";
    TObjectStream stream;
    ASSERT_FALSE(Load(stream, Dictionary(2, header.size(), ""), raw));
    EXPECT_EQ(stream.Object(1), "<</A 1>>\n");
    stream.Replace(1, 0, 8, "<</A 1/B 2>>");
    EXPECT_EQ(stream.Decoded(), header + "(abc)<</A 1/B 2>>\n");
    // Digits after the pairs are still more pairs than /N lists.
    EXPECT_EQ(Load(stream, Dictionary(1, header.size(), ""), raw).Kind, Kind::MalformedObject);
}

TEST(ObjectStream, RefusesWhatItCannotRewrite) {
    size_t first = 0;
    const std::string raw = Decoded(kObjects, first);
    const std::string header = raw.substr(0, first);
    const std::string body = raw.substr(first);
    struct Case {
        const char* name;
        std::string dictionary;
        std::string data;
        Kind kind;
    };
    const Case cases[] = {
        {"not an object stream", "<</Type/XRef/N 4/First 20>>", raw, Kind::MalformedObject},
        {"/N missing", "<</Type/ObjStm/First 20>>", raw, Kind::MalformedObject},
        {"/N in an object of its own", "<</Type/ObjStm/N 5 0 R/First 20>>", raw, Kind::MalformedObject},
        {"/First not a number", "<</Type/ObjStm/N 4/First(x)>>", raw, Kind::MalformedObject},
        {"LZW data", Dictionary(4, first, "/Filter/LZWDecode"), raw, Kind::UnsupportedFilter},
        {"two filters", Dictionary(4, first, "/Filter[/ASCIIHexDecode/FlateDecode]"), raw, Kind::UnsupportedFilter},
        {"predictor 5", Dictionary(4, first, "/Filter/FlateDecode/DecodeParms<</Predictor 5>>"), raw,
         Kind::UnsupportedFilter},
        {"not Flate data", Dictionary(4, first, "/Filter/FlateDecode"), raw, Kind::MalformedObject},
        {"/First beyond the data", Dictionary(4, raw.size() + 1, ""), raw, Kind::MalformedObject},
        {"/N more than the header lists", Dictionary(5, first, ""), raw, Kind::MalformedObject},
        {"/N fewer than the header lists", Dictionary(3, first, ""), raw, Kind::MalformedObject},
        {"/N far more than the header can hold", Dictionary(2000000000, first, ""), raw, Kind::MalformedObject},
        {"offsets not ascending", Dictionary(4, first, ""), "6 0 1 30 7 29 8 40 " + body, Kind::MalformedObject},
        {"offset beyond the data", Dictionary(4, first, ""), "6 0 1 29 7 37 8 990" + body, Kind::MalformedObject},
        {"a word in the header", Dictionary(4, first, ""), "6 0 1 29 7 37 8 obj" + body, Kind::MalformedObject},
    };
    for (const Case& c : cases) {
        TObjectStream stream;
        EXPECT_EQ(Load(stream, c.dictionary, c.data).Kind, c.kind) << c.name;
    }
}

// Decompression stops at the largest data the editor holds: a small stream
// that claims far more is refused without taking that memory.
TEST(ObjectStream, DataDecodingToMoreThanTheLimitIsRefused) {
    // Blanks, one mebibyte at a time, a little more than the limit in all.
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 1), Z_OK);
    const std::string blanks(1 << 20, ' ');
    std::string bomb;
    char buffer[1 << 16];
    for (int64_t fed = 0; fed <= TObjectStream::LargestData; fed += static_cast<int64_t>(blanks.size())) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(blanks.data()));
        zs.avail_in = static_cast<uInt>(blanks.size());
        const bool last = fed + static_cast<int64_t>(blanks.size()) > TObjectStream::LargestData;
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = sizeof buffer;
            deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            bomb.append(buffer, sizeof buffer - zs.avail_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    TObjectStream stream;
    EXPECT_EQ(Load(stream, Dictionary(1, 4, "/Filter/FlateDecode"), bomb).Kind, Kind::TooLarge);
}

}  // namespace
