#pragma once
// The run-time library's string list: an ordered list of text lines, with
// the whole text (every line followed by CR LF) and loading from and saving
// to a stream in a text encoding.

#include <vector>

#include "platform/MemoryStream.h"
#include "platform/UnicodeString.h"

class TEncoding;

class TStrings {
public:
    virtual ~TStrings() = default;

    int Count() const { return static_cast<int>(lines_.size()); }
    // 0-based; index must lie in 0..Count()-1.
    const UnicodeString& operator[](int index) const { return lines_[static_cast<size_t>(index)]; }
    UnicodeString& operator[](int index) { return lines_[static_cast<size_t>(index)]; }
    const UnicodeString& Strings(int index) const { return (*this)[index]; }
    // Appends the line and answers its index.
    int Add(const UnicodeString& line) {
        lines_.push_back(line);
        return Count() - 1;
    }
    void Clear() { lines_.clear(); }

    // Every line followed by CR LF, the last one too; empty for no lines.
    UnicodeString GetText() const;
    // Replaces the lines by the text split at CR LF, CR or LF; a break at the
    // very end starts no further line.
    void SetText(const UnicodeString& text);

    // Replaces the lines by the stream's bytes from its position to its end,
    // decoded in the encoding after its byte-order mark when they begin with
    // it. Raises EEncodingError for bytes the encoding does not accept and
    // EInOutError for a position beyond the end.
    void LoadFromStream(TMemoryStream& stream, const TEncoding& encoding);
    // Writes the encoding's byte-order mark and the whole text at the
    // stream's position.
    void SaveToStream(TMemoryStream& stream, const TEncoding& encoding) const;

private:
    std::vector<UnicodeString> lines_;
};

class TStringList : public TStrings {};
