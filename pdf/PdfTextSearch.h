#pragma once
// Finding objects by their text, for a file without cross-reference data
// that can be read: the object that the last "startxref" names gives /Root
// in its dictionary, and the catalog is the object whose header line
// ("12 0 obj", alone on its line) stands last in the file. Nowhere else is an
// object looked for by its text: inside a stream's data such a line can be
// anything.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/PdfRefusal.h"
#include "pdf/PdfResult.h"
#include "pdf/SplicedFile.h"
#include "pdf/XrefEntry.h"

namespace PdfTextSearch {

// Where "%PDF-" first starts within the first within bytes of the file (the
// bytes before any start included); nothing when it does not.
std::optional<int64_t> FindFileHeader(const TSplicedFile& file, int64_t within);

// The position of the last line of the loaded file that consists of exactly
// header, between line ends; nothing when there is none. Reads the file in
// windows, in memory of one window's size.
std::optional<int64_t> FindHeaderLine(const TSplicedFile& file, std::string_view header);
// A dictionary's text and the position of its first byte.
struct TPlacedDictionary {
    std::string Text;
    int64_t Position = 0;
};
// The dictionary on a line after the header line of the object at
// position; nothing when there is none within an object's window.
std::optional<TPlacedDictionary> DictionaryOnNextLine(const TSplicedFile& file, int64_t position);
// The catalog found by the text search: its entry (in use, its header
// line's position as Offset), and the dictionary at position whose /Root
// named it.
struct TSearchedCatalog {
    TXrefEntry Entry;
    TPlacedDictionary Trailer;
};
// The catalog found through the /Root of the dictionary at position and the
// text search for its header line; the refusal (BrokenXref, NoCatalog) when
// either fails.
TPdfResult<TSearchedCatalog> LocateCatalog(const TSplicedFile& file, int64_t position);

}  // namespace PdfTextSearch
