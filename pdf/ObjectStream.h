#pragma once
// One object stream (/Type /ObjStm) decoded: the header's pairs of object
// number and offset, the objects' bytes, replacing part of one object and
// encoding the whole again with the stream's own filter. /N, every object's
// number and index, and the bytes of every other object stay as they were;
// the header's offsets and /First follow the changed lengths.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/PdfRefusal.h"
#include "pdf/StreamFilter.h"

class TObjectStream {
public:
    // Decoded data longer than this is refused: it bounds the memory that a
    // small crafted stream can ask for.
    static constexpr int64_t LargestData = int64_t{128} << 20;

    // Reads /Type, /N, /First, /Filter and /DecodeParms from the stream's
    // dictionary text. Kind None when the stream can be rewritten;
    // MalformedObject or UnsupportedFilter otherwise, with the reason.
    TPdfRefusal ReadDictionary(std::string_view dictionary);
    // Decodes the stream's data and checks its header: /N pairs of integers
    // before /First, offsets ascending and inside the data. Kind None on
    // success; MalformedObject, TooLarge otherwise.
    TPdfRefusal Decode(const uint8_t* data, int64_t size);

    int64_t Count() const { return static_cast<int64_t>(Numbers.size()); }
    // The object number the header lists at index (0 <= index < Count()).
    int64_t NumberAt(int64_t index) const { return Numbers[static_cast<size_t>(index)]; }
    // How many times the header lists the object number.
    int64_t CountOf(int64_t number) const;
    // The bytes of the object at index: from its offset up to the next
    // object's offset or the end of the data.
    std::string_view Object(int64_t index) const;
    // Replaces oldLength bytes at position at (counted from the object's
    // start) of the object at index by bytes; the range must lie inside the
    // object. The offsets of the objects behind it move with the change.
    void Replace(int64_t index, int64_t at, int64_t oldLength, const std::string& bytes);
    // The value /First must hold for the data as it stands.
    int64_t First() const { return static_cast<int64_t>(Header.size()); }
    // The header and objects as they stand, encoded with the stream's filter.
    std::string Encode() const;
    // The decoded data as it stands: header, then objects.
    std::string Decoded() const { return Header + Objects; }

private:
    void WriteOffsets();

    TStreamFilter Filter;
    int64_t DeclaredCount = 0;
    int64_t DeclaredFirst = 0;
    // The header as written up to /First, with the place and width of each
    // offset's digits in it, so that a rewrite keeps every separator.
    std::string Header;
    std::vector<size_t> OffsetAt;
    std::vector<size_t> OffsetWidth;
    std::vector<int64_t> Numbers;
    std::vector<int64_t> Offsets;
    // The data from /First on.
    std::string Objects;
};
