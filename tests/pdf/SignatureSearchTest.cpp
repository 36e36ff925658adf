/*
 * Tests the search that finds a /ByteRange name in a PDF's bytes as a pass over the file hands
 * them over, window by window, including inside object streams it has to decode. Search builds a
 * TSignatureSearch from the header's offset, the object streams to decode and whether the file has
 * a form. It then inspects every window in order, flags the last one and reads the verdict.
 * Helpers encode a signature dictionary with each filter that readers know, so that it appears in
 * the file only in encoded form. The last test calls StreamDecoding::Decode directly.
 */
#include "pdf/SignatureSearch.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "pdf/StreamDecoding.h"
#include "tests/pdf/PdfTestSupport.h"

namespace {

using TStreamData = TSignatureSearch::TStreamData;

const uint8_t* Bytes(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// The search's verdict on the bytes handed over in windows of the given
// size (the last one shorter), as a pass over a file hands them.
TPdfRefusal Search(const std::string& file, int64_t window, std::vector<TStreamData> streams = {}, bool hasForm = false,
                   int64_t start = 0) {
    TSignatureSearch search(start, std::move(streams), hasForm);
    const auto size = static_cast<int64_t>(file.size());
    // The window that reaches the file's end is flagged as last. For example, 130 bytes in windows
    // of 48 give windows at 0, 48 and 96; only the third, 34 bytes long, is flagged, so a name
    // that ends at the very end can still be judged.
    for (int64_t at = 0; at < size; at += window)
        search.Inspect(at, Bytes(file) + at, std::min(window, size - at), at + window >= size);
    return search.Result();
}

// A /ByteRange in the file's bytes is found whatever windows cut it, and a
// name that merely begins with it is not, also where the file ends.
TEST(SignatureSearch, TheNameIsFoundWhereverTheWindowsCutIt) {
    struct Case {
        const char* name;
        std::string file;
        std::optional<int64_t> found;
    };
    const std::string before(100, 'x');
    const Case cases[] = {
        {"plain, then a delimiter", before + "/ByteRange[0 1 2 3]", 100},
        {"escaped", before + "/B#79t#65R#61n#67#65 [", 100},
        {"every character escaped", before + "/#42#79#74#65#52#61#6E#67#65\n", 100},
        {"the very last bytes, without a line end", before + "/ByteRange", 100},
        {"escaped, the very last bytes", before + "/Byte#52ange", 100},
        {"a longer name", before + "/ByteRangeX ", std::nullopt},
        {"a longer name at the end", before + "/ByteRanges", std::nullopt},
        {"cut short by the file's end", before + "/ByteRang", std::nullopt},
        {"another name", before + "/ByteRunge/Length", std::nullopt},
    };
    for (const Case& c : cases) {
        // Window sizes from 1 upward cut the name, and each #-escape in it, at every possible
        // point, so a match has to carry across window boundaries.
        for (int64_t window = 1; window <= 48; ++window) {
            SCOPED_TRACE(std::string(c.name) + ", windows of " + std::to_string(window));
            const TPdfRefusal result = Search(c.file, window);
            EXPECT_EQ(result.Kind, c.found ? TPdfRefusalKind::Signed : TPdfRefusalKind::None) << result.Text;
            EXPECT_EQ(result.Offset, c.found);
        }
        SCOPED_TRACE(std::string(c.name) + ", whole");
        EXPECT_EQ(Search(c.file, static_cast<int64_t>(c.file.size())).Offset, c.found);
    }
    // Positions count from the header; the bytes before it are no part of the document.
    EXPECT_EQ(Search("/ByteRange junk %PDF-1.4 /ByteRange ", 5, {}, false, 16).Offset, 9);
    // A refusal tests false when there is none, so the only /ByteRange, lying before the start,
    // yields no verdict.
    EXPECT_FALSE(Search("/ByteRange junk %PDF-1.4 ", 5, {}, false, 16));
}

std::string Deflated(const std::string& raw) { return Deflate(raw); }

// ASCIIHex encoding as readers accept it: two lowercase digits and a space per byte, closed by the
// '>' end marker; for example, "AB" gives "41 42 >".
std::string Hex(const std::string& raw) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const unsigned char ch : raw) out += {digits[ch >> 4], digits[ch & 15], ' '};
    return out + ">";
}

// ASCII85 encoding: each group of four bytes, read big-endian, becomes five base-85 digits counted
// from '!'. A short last group is padded with zero bytes and keeps only count + 1 digits, so two
// bytes give three digits. No 'z' shortcut is written, and "~>" ends the data.
std::string Ascii85(const std::string& raw) {
    std::string out;
    for (size_t at = 0; at < raw.size(); at += 4) {
        const size_t count = std::min<size_t>(4, raw.size() - at);
        uint32_t group = 0;
        for (size_t i = 0; i < 4; ++i) group = group * 256 + (i < count ? static_cast<unsigned char>(raw[at + i]) : 0);
        char digits[5];
        for (int i = 4; i >= 0; --i, group /= 85) digits[i] = static_cast<char>('!' + group % 85);
        out.append(digits, count + 1);
    }
    return out + "~>";
}

// Runs of four bytes, so that no name stands whole in the encoded data.
std::string RunLength(const std::string& raw) {
    std::string out;
    for (size_t at = 0; at < raw.size(); at += 4) {
        const std::string piece = raw.substr(at, 4);
        out += static_cast<char>(piece.size() - 1);
        out += piece;
    }
    return out + static_cast<char>(128);
}

// The object stream's data in stored deflate blocks, the first ending at split.
std::string StoredBlocks(const std::string& raw, size_t split) {
    // A zlib header, then two stored deflate blocks. Each block begins with a byte whose low bit
    // marks the final block and whose type bits are zero, followed by the length and its one's
    // complement, both little-endian.
    std::string out = "\x78\x01";
    for (const auto& [last, block] : {std::pair(false, raw.substr(0, split)), std::pair(true, raw.substr(split))}) {
        const auto length = static_cast<uint16_t>(block.size());
        out += static_cast<char>(last ? 1 : 0);
        for (const uint16_t value : {length, static_cast<uint16_t>(~length)}) {
            out += static_cast<char>(value & 0xFF);
            out += static_cast<char>(value >> 8);
        }
        out += block;
    }
    // The zlib trailer is the Adler-32 of all the uncompressed bytes, written big-endian after the
    // blocks.
    const uLong sum = adler32(adler32(0, nullptr, 0), Bytes(raw), static_cast<uInt>(raw.size()));
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((sum >> shift) & 0xFF);
    return out;
}

// A file holding one object stream (object 8) whose data is the given
// encoding of a signature dictionary, and that stream as the search needs it.
struct Stored {
    std::string File;
    TStreamData Stream;
};
Stored FileWithStream(const std::string& filter, const std::string& data) {
    Stored stored;
    // The data starts right after "stream\n", so the file's size at this point becomes the
    // stream's offset. The stream entry's dictionary has no /Length, and its last field stays
    // empty here; the next test fills that field with a failure text.
    stored.File = "%PDF-1.5\n8 0 obj\n<</Type/ObjStm/N 1/First 4" + filter + "/Length " + std::to_string(data.size()) +
                  ">>\nstream\n";
    stored.Stream = {8, static_cast<int64_t>(stored.File.size()), static_cast<int64_t>(data.size()),
                     "<</Type/ObjStm/N 1/First 4" + filter + ">>", ""};
    stored.File += data + "\nendstream\nendobj\n%%EOF\n";
    return stored;
}

// A signature dictionary inside an object stream is found however readers
// decode the stream; a stream that cannot be decoded counts only in a file
// with a form.
TEST(SignatureSearch, ObjectStreamsAreSearchedAsReadersDecodeThem) {
    // The object stream holds one object, number 6 at offset 0 of its data; /First 4 skips the "6
    // 0 " that precedes the dictionary.
    const std::string signature = "6 0 <</Type/Sig/ByteRange[0 1 2 3]/Contents<00>>>\n";
    // A document timestamp whose /ByteRange is escaped must be reported too.
    const std::string timestamp = "6 0 <</Type/DocTimeStamp/B#79teRange[0 1 2 3]/Contents<00>>>\n";
    const std::string unsigned_ = "6 0 <</Type/Font/Subtype/Type1/BaseFont/Helvetica>>\n";
    struct Case {
        const char* name;
        std::string filter;
        std::string data;
        bool hasForm;
        TPdfRefusalKind kind;
        const char* text;
    };
    const Case cases[] = {
        {"Flate", "/Filter/FlateDecode", Deflated(signature), false, TPdfRefusalKind::Signed, "stands"},
        {"a document timestamp, Flate", "/Filter/FlateDecode", Deflated(timestamp), false, TPdfRefusalKind::Signed,
         "stands"},
        {"stored blocks that cut the name", "/Filter/FlateDecode", StoredBlocks(signature, signature.find("Range")),
         false, TPdfRefusalKind::Signed, "stands"},
        {"hex", "/Filter/ASCIIHexDecode", Hex(signature), false, TPdfRefusalKind::Signed, "stands"},
        {"ASCII85 by its short name", "/Filter/A85", Ascii85(signature), false, TPdfRefusalKind::Signed, "stands"},
        {"run lengths", "/Filter/RunLengthDecode", RunLength(signature), false, TPdfRefusalKind::Signed, "stands"},
        {"hex, then Flate", "/Filter[/AHx/Fl]", Hex(Deflated(signature)), false, TPdfRefusalKind::Signed, "stands"},
        {"no signature", "/Filter/FlateDecode", Deflated(unsigned_), true, TPdfRefusalKind::None, ""},
        {"no signature, hex", "/Filter/ASCIIHexDecode", Hex(unsigned_), true, TPdfRefusalKind::None, ""},
        {"an unknown filter, with a form", "/Filter/JBIG2Decode", Hex(signature), true, TPdfRefusalKind::Signed,
         "cannot be decoded (filter /JBIG2Decode)"},
        {"an unknown filter, no form", "/Filter/JBIG2Decode", Hex(signature), false, TPdfRefusalKind::None, ""},
        {"damaged Flate data, with a form", "/Filter/FlateDecode", "not zlib", true, TPdfRefusalKind::Signed,
         "cannot be decoded (not valid FlateDecode data)"},
        {"damaged hex, no form", "/Filter/ASCIIHexDecode", "zz>", false, TPdfRefusalKind::None, ""},
    };
    for (const Case& c : cases) {
        const Stored stored = FileWithStream(c.filter, c.data);
        // A window of 7 cuts both the dictionary and the data, 64 cuts them less often, and the
        // whole file comes as one window.
        for (const int64_t window : {int64_t{7}, int64_t{64}, static_cast<int64_t>(stored.File.size())}) {
            SCOPED_TRACE(std::string(c.name) + ", windows of " + std::to_string(window));
            const TPdfRefusal result = Search(stored.File, window, {stored.Stream}, c.hasForm);
            EXPECT_EQ(result.Kind, c.kind) << result.Text;
            EXPECT_NE(result.Text.find(c.text), std::string::npos) << result.Text;
            // A refusal raised from an object stream names the stream's object number, 8, not the
            // object 6 inside it.
            if (result) EXPECT_EQ(result.ObjectNumber, 8);
        }
    }
}

// Three ways a stream cannot be inspected: its data is not found, with the failure text carried in
// the stream entry itself; its data is said to run past the file's end; or its data is 2^40 bytes
// long.
TEST(SignatureSearch, StreamsThatCannotBeFoundOrHeldCountInAFileWithAForm) {
    const Stored stored = FileWithStream("/Filter/FlateDecode", Deflate("6 0 <</Type/Font>>\n"));
    struct Case {
        const char* name;
        TStreamData stream;
        const char* text;
    };
    TStreamData past = stored.Stream;
    past.DataLength = static_cast<int64_t>(stored.File.size());
    TStreamData huge = stored.Stream;
    huge.DataLength = int64_t{1} << 40;
    const Case cases[] = {
        {"not found", {8, 9, 0, "", "no \"stream\" after the dictionary"}, "no \"stream\" after the dictionary"},
        {"data past the file's end", past, "runs past the file's end"},
        {"more data than can be held", huge, "more than can be held at once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a form, each case is reported as a possible signature and the text says why;
        // without a form, nothing is reported.
        const TPdfRefusal withForm = Search(stored.File, 16, {c.stream}, true);
        EXPECT_EQ(withForm.Kind, TPdfRefusalKind::Signed);
        EXPECT_NE(withForm.Text.find(c.text), std::string::npos) << withForm.Text;
        EXPECT_FALSE(Search(stored.File, 16, {c.stream}, false));
    }
}

// What readers decode, decoded alike; what they cannot, said why.
TEST(StreamDecoding, FiltersInTurn) {
    const std::string raw = "BT /F1 12 Tf (a longer text, to be encoded) Tj ET";
    struct Case {
        const char* name;
        std::string dictionary;
        std::string data;
        std::string decoded;
        const char* failure;
    };
    // With Predictor 12 and Columns 4, tag 2 (Up) adds the byte above. The first row has nothing
    // above it, so it stays "abcd"; the second adds 1 to each byte above, giving "bcde". Hex skips
    // whitespace, so the digits are 41, 42 and a lone 4, read as 40, giving "AB@". In ASCII85, 'z'
    // stands for four zero bytes.
    const Case cases[] = {
        {"no filter", "<<>>", raw, raw, ""},
        {"Flate with a PNG predictor", "<</Filter/FlateDecode/DecodeParms<</Predictor 12/Columns 4>>>>",
         Deflate(std::string("\x02"
                             "abcd"
                             "\x02"
                             "\x01\x01\x01\x01",
                             10)),
         "abcdbcde", ""},
        {"hex with an odd last digit", "<</Filter/ASCIIHexDecode>>", "41 4 2 4>", "AB@", ""},
        {"ASCII85 with z", "<</Filter/ASCII85Decode>>", "z" + Ascii85("hello"), std::string(4, '\0') + "hello", ""},
        {"LZW, the example of the format's description", "<</Filter/LZWDecode>>",
         std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9),
         std::string("\x2D\x2D\x2D\x2D\x2D\x41\x2D\x2D\x2D\x42", 10), ""},
        {"a chain with parameters for each", "<</Filter[/ASCIIHexDecode/FlateDecode]/DecodeParms[null null]>>",
         Hex(Deflate(raw)), raw, ""},
        {"LZW with a predictor", "<</Filter/LZWDecode/DecodeParms<</Predictor 12>>>>", "", "",
         "LZWDecode with a predictor"},
        {"an image filter", "<</Filter/DCTDecode>>", raw, "", "filter /DCTDecode"},
        {"a filter that is no name", "<</Filter 12>>", raw, "", "/Filter 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StreamDecoding::TDecoded decoded =
            StreamDecoding::Decode(c.dictionary, Bytes(c.data), static_cast<int64_t>(c.data.size()), 1 << 20);
        EXPECT_EQ(decoded.Failure, c.failure);
        // Bytes are compared only on success; on failure, only the reason is checked.
        if (decoded.Failure.empty()) EXPECT_EQ(decoded.Bytes, c.decoded);
    }
    // Every step is bounded.
    const std::string zeros = Deflate(std::string(5000, '\0'));
    // 5000 zero bytes compress to very little, yet inflating them passes the 4096-byte cap, so
    // Decode fails and names that cap instead of growing without bound.
    EXPECT_NE(StreamDecoding::Decode("<</Filter/FlateDecode>>", Bytes(zeros), static_cast<int64_t>(zeros.size()), 4096)
                  .Failure.find("more than 4096 bytes"),
              std::string::npos);
}

}  // namespace
