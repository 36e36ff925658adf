#pragma once
// Helpers shared by the editor's tests: running an edit on bytes, checking
// that every position in an edited file names what it should.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>

#include "pdf/PdfCatalogEditor.h"
#include "pdf/PdfTextSearch.h"
#include "pdf/XrefReader.h"
#include "tests/pdf/PdfBuilder.h"

// The bytes compressed by zlib alone, as an independent writer would.
inline std::string Deflate(const std::string& raw) {
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    out.resize(length);
    return out;
}

inline std::string StreamBytes(TPdfCatalogEditor& editor) {
    const TMemoryStream& stream = editor.GetStream();
    return {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

struct EditResult {
    bool ok = false;
    std::string bytes;
    TPdfRefusal refusal;
};

inline EditResult Edit(const std::string& pdf, unsigned mode, unsigned layout, unsigned direction) {
    TPdfCatalogEditor editor;
    EXPECT_TRUE(editor.LoadFromMemory(pdf.data(), static_cast<int64_t>(pdf.size())));
    EditResult result;
    result.ok = editor.ApplyViewSettings(static_cast<TViewPageMode>(mode), static_cast<TViewPageLayout>(layout),
                                         static_cast<TViewDirection>(direction));
    result.refusal = editor.GetRefusal();
    EXPECT_EQ(result.ok, !result.refusal) << "a refusal is recorded exactly when the edit fails";
    EXPECT_EQ(result.ok, result.refusal.Text.empty());
    result.bytes = StreamBytes(editor);
    return result;
}

// The text with the first occurrence of from replaced by to.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// A document whose catalog (object 1) has the given dictionary text.
inline std::string SimpleDocument(const std::string& catalog, const std::string& eol = "\n") {
    PdfBuilder pdf(eol);
    pdf.Object(1, catalog)
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>")
        .Section({0, 1, 2, 3}, "/Root 1 0 R");
    return pdf.Finish();
}

// The same with the catalog object written as given, header included.
inline std::string DocumentWithCatalogObject(const std::string& object) {
    PdfBuilder pdf;
    pdf.ObjectText(1, object)
        .Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>")
        .Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>")
        .Section({0, 1, 2, 3}, "/Root 1 0 R");
    return pdf.Finish();
}

// The dictionary of the object whose header line starts at offset.
inline std::string DictionaryAt(const std::string& pdf, size_t offset) {
    const size_t open = pdf.find("<<", offset);
    const size_t close = pdf.find("endobj", open);
    if (open == std::string::npos || close == std::string::npos) return {};
    std::string text = pdf.substr(open, close - open);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// True when readers take the file as linearized: the first /L after
// "/Linearized" (blanks, a sign, digits) states its length, or is written
// as a real number, which qpdf 11 leaves unchecked.
inline bool ClaimsLinearization(const std::string& pdf) {
    const size_t linearized = pdf.find("/Linearized");
    const size_t key = linearized == std::string::npos ? linearized : pdf.find("/L", linearized + 11);
    if (key == std::string::npos) return false;
    size_t at = pdf.find_first_not_of(" \t\r\n\f", key + 2);
    if (at != std::string::npos && pdf[at] == '+') ++at;
    const size_t end = pdf.find_first_not_of("0123456789", at);
    if (end == at || end == std::string::npos) return false;
    return pdf[end] == '.' || std::stoul(pdf.substr(at, end - at)) == pdf.size();
}

// A file's cross-reference data as the editor reads it: positions counted
// from its "%PDF-" header, the chain followed from the last startxref (or
// from a position given).
struct XrefRead {
    explicit XrefRead(const std::string& pdf) {
        File.Assign(pdf.data(), static_cast<int64_t>(pdf.size()));
        File.SetStart(PdfTextSearch::FindFileHeader(File, 1024).value_or(0));
    }
    // True when the whole chain was read.
    bool Read(std::optional<int64_t> from = std::nullopt) {
        TXrefReader reader(File, Index);
        if (!from) {
            const TPdfResult<int64_t> startXref = reader.ReadStartXref();
            Refusal = startXref.Refusal();
            if (!startXref) return false;
            from = *startXref;
        }
        const TXrefReader::TChainRead chain = reader.ReadChain(*from);
        Refusal = chain.Refusal;
        return chain.Outcome == TXrefReader::TChain::Read;
    }

    TSplicedFile File;
    TXrefIndex Index;
    // Why the last Read failed.
    TPdfRefusal Refusal;
};

// Reads the edited file again: startxref and every /Prev must lead to a
// section, and every in-use entry to the header line of its object.
inline void ExpectPositionsValid(const std::string& pdf) {
    XrefRead reader(pdf);
    ASSERT_TRUE(reader.Read()) << reader.Refusal.Text;
    for (const TXrefEntry& entry : reader.Index.AllEntries()) {
        if (entry.Kind != TXrefEntryKind::InUse) continue;
        const std::string header = std::to_string(entry.ObjectNumber) + " " + std::to_string(entry.Generation) + " obj";
        // Header parts may be parted by any white space: compare with blanks.
        std::string found = pdf.substr(static_cast<size_t>(entry.Offset), header.size() + 4);
        std::replace_if(
            found.begin(), found.end(),
            [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; }, ' ');
        found.erase(std::unique(found.begin(), found.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
                    found.end());
        EXPECT_EQ(found.substr(0, header.size()), header) << "entry of object " << entry.ObjectNumber;
    }
}
