/*
 * Implements the TEncoding singletons. UTF-16 in either byte order is done by shuffling bytes
 * directly, while UTF-8, UTF-7 and the Japanese code pages go through iconv, and ISO-2022-JP uses
 * its own class. TIconvEncoding always talks to iconv in UTF-16LE bytes, so Utf16LeBytes and
 * FromUtf16LeBytes are the bridge between UnicodeString and iconv. Each accessor returns a
 * function-local static that is built on its first call and shared afterwards.
 */
#include "platform/TextEncoding.h"

#include "platform/IconvConverter.h"
#include "platform/Iso2022JpEncoding.h"

namespace {

constexpr char16_t kSubstitute = u'?';

class TUnicodeEncoding : public TEncoding {
public:
    explicit TUnicodeEncoding(bool bigEndian) : bigEndian_(bigEndian) {}

    std::string GetPreamble() const override { return bigEndian_ ? "\xFE\xFF" : "\xFF\xFE"; }

    UnicodeString GetString(const uint8_t* bytes, size_t count) const override {
        // An odd count throws instead of silently dropping the last byte.
        if (count % 2 != 0) throw EEncodingError(u"UTF-16 text with an odd number of bytes");
        std::u16string text(count / 2, u'\0');
        // The index of the high byte within each pair. For example, little-endian bytes 41 00 give
        // high = 1, so the unit is (0x00 << 8) | 0x41 = 'A'.
        const size_t high = bigEndian_ ? 0 : 1;
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<char16_t>((bytes[2 * i + high] << 8) | bytes[2 * i + 1 - high]);
        return UnicodeString(std::move(text));
    }

    std::string GetBytes(const UnicodeString& text) const override {
        // Big-endian output is the little-endian bytes with each pair swapped.
        std::string bytes = Utf16LeBytes(text);
        if (bigEndian_) {
            for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
        }
        return bytes;
    }

private:
    bool bigEndian_;
};

// A charset that iconv converts both ways.
class TIconvEncoding : public TEncoding {
public:
    explicit TIconvEncoding(const char* charset) : charset_(charset) {}

    UnicodeString GetString(const uint8_t* bytes, size_t count) const override {
        // A fresh converter is made on every call, so the shared const static carries no iconv
        // state from one call to the next.
        TIconvConverter converter("UTF-16LE", charset_);
        return FromUtf16LeBytes(converter.Convert(std::string_view(reinterpret_cast<const char*>(bytes), count)));
    }

    std::string GetBytes(const UnicodeString& text) const override {
        TIconvConverter converter(charset_, "UTF-16LE");
        // Characters the charset cannot hold are replaced with kSubstitute rather than failing the
        // whole text.
        return converter.ConvertReplacing(Utf16LeBytes(text), kSubstitute);
    }

private:
    // The pointer is not copied, so the text must outlive the encoding; every use shown passes a
    // string literal.
    const char* charset_;
};

class TUTF8Encoding : public TIconvEncoding {
public:
    TUTF8Encoding() : TIconvEncoding("UTF-8") {}
    // UTF-7, a plain TIconvEncoding, keeps the empty default preamble; only UTF-8 and UTF-16 write
    // a byte-order mark.
    std::string GetPreamble() const override { return "\xEF\xBB\xBF"; }
    // UnicodeString's own conversion: an unpaired surrogate becomes U+FFFD.
    std::string GetBytes(const UnicodeString& text) const override { return text.ToUtf8(); }
};

}  // namespace

std::string Utf16LeBytes(const UnicodeString& text) {
    std::string bytes;
    // Reserves exactly two bytes per UTF-16 code unit.
    bytes.reserve(static_cast<size_t>(text.Length()) * 2);
    for (char16_t unit : text.str()) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

UnicodeString FromUtf16LeBytes(const std::string& bytes) {
    // An odd trailing byte is dropped by the integer division: 5 bytes give 2 units.
    std::u16string text(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] =
            static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    return UnicodeString(std::move(text));
}

const TEncoding& TEncoding::Unicode() {
    static const TUnicodeEncoding encoding(false);
    return encoding;
}

const TEncoding& TEncoding::BigEndianUnicode() {
    static const TUnicodeEncoding encoding(true);
    return encoding;
}

const TEncoding& TEncoding::UTF8() {
    static const TUTF8Encoding encoding;
    return encoding;
}

const TEncoding& TEncoding::UTF7() {
    static const TIconvEncoding encoding("UTF-7");
    return encoding;
}

// glibc's CP932 is Windows' own table. EUC-JP-MS is the EUC-JP form of that
// same repertoire (NEC and IBM extensions, user-defined area), so every
// character of 932 survives 20932 and 50220 too; 50220 frames it as
// ISO-2022-JP.
const TEncoding* TEncoding::GetEncoding(int codePage) {
    // All three statics are built together on the first call, whichever code page is asked for.
    static const TIconvEncoding shiftJis("CP932");
    static const TIconvEncoding eucJp("EUC-JP-MS");
    static const TIso2022JpEncoding jis;
    // Any other value, including the code pages of the UTF encodings above, answers null.
    switch (codePage) {
        case 932: return &shiftJis;
        case 50220: return &jis;
        case 20932: return &eucJp;
        default: return nullptr;
    }
}
