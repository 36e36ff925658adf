#pragma once
// The run-time library's text encodings: UTF-16 (both byte orders), UTF-8,
// UTF-7 and the Japanese code pages 932 (Shift_JIS), 50220 (ISO-2022-JP) and
// 20932 (EUC-JP), built on glibc iconv.
//
// Decoding is strict: bytes that are not valid in the encoding raise
// EEncodingError. Encoding never fails: a character that the encoding cannot
// represent becomes its substitute character ("?" for UTF-7 and the code
// pages, U+FFFD for an unpaired surrogate in UTF-8).

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Exceptions.h"
#include "platform/UnicodeString.h"

class EEncodingError : public Exception {
public:
    using Exception::Exception;
};

class TEncoding {
public:
    virtual ~TEncoding() = default;

    // The byte-order mark that saving writes first; empty when there is none.
    virtual std::string GetPreamble() const { return {}; }
    virtual UnicodeString GetString(const uint8_t* bytes, size_t count) const = 0;
    virtual std::string GetBytes(const UnicodeString& text) const = 0;

    static const TEncoding& Unicode();           // UTF-16 little-endian
    static const TEncoding& BigEndianUnicode();  // UTF-16 big-endian
    static const TEncoding& UTF8();
    static const TEncoding& UTF7();
    // 932, 50220 or 20932; null for any other code page.
    static const TEncoding* GetEncoding(int codePage);
};

// UTF-16 little-endian bytes of a text and back (no mark).
std::string Utf16LeBytes(const UnicodeString& text);
UnicodeString FromUtf16LeBytes(const std::string& bytes);
