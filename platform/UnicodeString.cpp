/*
 * Implements UnicodeString over a std::u16string, with its own UTF-8 codec. DecodeUtf8 and
 * DecodeAll read UTF-8 into UTF-16, and AppendUtf8 and EncodeAll write it back. Each direction
 * takes a callback that decides what an invalid byte or an unpaired surrogate becomes: U+FFFD for
 * ordinary text, or the U+DC80..U+DCFF escape for file names so those bytes round-trip. The
 * remaining members map the public 1-based, clamping positions onto zero-based std::u16string
 * calls.
 */
#include "platform/UnicodeString.h"

#include <algorithm>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Continuation bytes have the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// cp must not exceed U+10FFFF. For example, U+1F600 minus 0x10000 is 0xF600, giving D83D (0xD800 +
// 0x3D) then DE00 (0xDC00 + 0x200).
void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// For example, U+00E9 takes the two-byte branch: 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at in[i] into cp and advances i past it.
// Malformed input (overlong forms, surrogates, values above U+10FFFF,
// truncation) answers false and advances i by its first byte only, so that
// decoding resynchronises at the next byte.
bool DecodeUtf8(std::string_view in, size_t& i, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(in[i]);
    if (lead < 0x80) {
        ++i;
        cp = lead;
        return true;
    }
    // extra counts the continuation bytes. minimum rejects overlong forms: C0 80 decodes to 0,
    // which is below 0x80.
    int extra = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return false;
    }
    // All extra continuation bytes must exist before reading them. For example, E2 82 with i = 0
    // and size 2 gives 0 + 2 >= 2, so it is refused.
    if (i + static_cast<size_t>(extra) >= in.size()) {
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto byte = static_cast<unsigned char>(in[i + static_cast<size_t>(k)]);
        if (!IsContinuation(byte)) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (byte & 0x3F);
    }
    // Leads F4 90 or higher, and F5..F7, exceed U+10FFFF here; ED A0 80 yields a surrogate and is
    // refused too.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += static_cast<size_t>(extra) + 1;
    return true;
}

// Decodes UTF-8; an ill-formed sequence's first byte becomes
// invalidByte(byte).
template <typename InvalidByte>
std::u16string DecodeAll(std::string_view in, InvalidByte invalidByte) {
    std::u16string out;
    // No input yields more UTF-16 units than UTF-8 bytes, because only four-byte sequences produce
    // two units.
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const size_t at = i;
        char32_t cp = 0;
        // The callback gets the byte saved in at, since DecodeUtf8 has already moved i. Its answer
        // is a code point, so it goes through AppendCodePoint.
        AppendCodePoint(out, DecodeUtf8(in, i, cp) ? cp : invalidByte(static_cast<unsigned char>(in[at])));
    }
    return out;
}

bool IsHighSurrogate(char16_t ch) { return ch >= 0xD800 && ch <= 0xDBFF; }
bool IsLowSurrogate(char16_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }
bool IsSurrogate(char16_t ch) { return ch >= 0xD800 && ch <= 0xDFFF; }

// An undecodable byte of a name (0x80..0xFF) as the surrogate that stands
// for it, and back.
constexpr char16_t kEscapeBase = 0xDC00;
// Only 0x80..0xFF need escaping, because every byte below 0x80 decodes as ASCII.
bool IsEscapedByte(char16_t ch) { return ch >= 0xDC80 && ch <= 0xDCFF; }

// Encodes UTF-16 as UTF-8; an unpaired surrogate is handed to unpaired,
// which appends its bytes and answers whether it could.
template <typename Unpaired>
bool EncodeAll(const std::u16string& in, std::string& out, Unpaired unpaired) {
    // Clearing matters because ToFileName passes in the caller's string.
    out.clear();
    out.reserve(in.size());
    bool whole = true;
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t ch = in[i];
        // A valid pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // U+1F600.
        if (IsHighSurrogate(ch) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(ch) - 0xD800) << 10) + (in[i + 1] - 0xDC00));
            ++i;
        } else if (IsSurrogate(ch)) {
            // unpaired is evaluated before whole, so it runs for every unpaired surrogate even
            // after an earlier failure, and the output stays complete.
            whole = unpaired(out, ch) && whole;
        } else {
            AppendUtf8(out, ch);
        }
    }
    return whole;
}

// Control characters and space count as blank.
bool IsBlank(char16_t ch) { return ch <= 0x20; }

}  // namespace

// A null pointer gives empty text.
UnicodeString::UnicodeString(const char16_t* text) : data_(text ? text : u"") {}

// A null pointer or a length of zero or less gives empty text; otherwise exactly length units are
// read.
UnicodeString::UnicodeString(const char16_t* text, int length)
    : data_(text && length > 0 ? std::u16string(text, static_cast<size_t>(length)) : std::u16string()) {}

UnicodeString UnicodeString::FromUtf8(std::string_view utf8) {
    return UnicodeString(DecodeAll(utf8, [](unsigned char) { return char32_t(kReplacement); }));
}

std::string UnicodeString::ToUtf8() const {
    std::string out;
    EncodeAll(data_, out, [](std::string& bytes, char16_t) {
        AppendUtf8(bytes, kReplacement);
        return true;
    });
    return out;
}

UnicodeString UnicodeString::FromFileName(std::string_view bytes) {
    return UnicodeString(DecodeAll(bytes, [](unsigned char byte) { return char32_t(kEscapeBase + byte); }));
}

bool UnicodeString::ToFileName(std::string& bytes) const {
    bool escaped = false;
    // escaped records whether any escape was turned back into a byte, so the costly round-trip
    // check runs only then.
    const bool encoded = EncodeAll(data_, bytes, [&escaped](std::string& out, char16_t ch) {
        if (!IsEscapedByte(ch)) {
            AppendUtf8(out, kReplacement);
            return false;
        }
        // For example, U+DCFF becomes the byte 0xFF.
        out += static_cast<char>(ch - kEscapeBase);
        escaped = true;
        return true;
    });
    // Escaped bytes side by side may spell a character (U+DCC3 U+DCA9 give
    // the bytes C3 A9, which read back as U+00E9): such a text names no file.
    return encoded && (!escaped || FromFileName(bytes).data_ == data_);
}

UnicodeString UnicodeString::Shown() const {
    std::u16string out = data_;
    for (size_t i = 0; i < out.size(); ++i) {
        // A valid pair is skipped whole, so only unpaired surrogates are replaced.
        if (IsHighSurrogate(out[i]) && i + 1 < out.size() && IsLowSurrogate(out[i + 1]))
            ++i;
        else if (IsSurrogate(out[i]))
            out[i] = kReplacement;
    }
    return UnicodeString(std::move(out));
}

UnicodeString UnicodeString::FromBytes(const void* bytes, size_t count) {
    std::u16string out(count, u'\0');
    const auto* in = static_cast<const unsigned char*>(bytes);
    // Each byte is zero-extended to one unit.
    for (size_t i = 0; i < count; ++i) out[i] = in[i];
    return UnicodeString(std::move(out));
}

std::string UnicodeString::ToBytes() const {
    std::string out(data_.size(), '\0');
    // The high byte is dropped, so characters above U+00FF do not survive.
    for (size_t i = 0; i < data_.size(); ++i) out[i] = static_cast<char>(data_[i] & 0xFF);
    return out;
}

UnicodeString UnicodeString::SubString(int index, int count) const {
    if (count <= 0) return {};
    // long long keeps index + count from overflowing int. For example, SubString(0, 3) on "abcdef"
    // gives first 0 and last 3, then first is clamped to 1, giving "ab".
    long long first = index;
    long long last = first + count;  // exclusive, 1-based
    first = std::max(first, 1LL);
    last = std::min(last, static_cast<long long>(data_.size()) + 1);
    if (first >= last) return {};
    return UnicodeString(data_.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first)));
}

int UnicodeString::Pos(const UnicodeString& sub, int start) const {
    // A start below 1 searches from the beginning.
    if (sub.IsEmpty() || start > Length()) return 0;
    const size_t from = start < 1 ? 0 : static_cast<size_t>(start - 1);
    const size_t at = data_.find(sub.data_, from);
    return at == std::u16string::npos ? 0 : static_cast<int>(at) + 1;
}

int UnicodeString::Pos(char16_t ch, int start) const {
    if (start > Length()) return 0;
    const size_t from = start < 1 ? 0 : static_cast<size_t>(start - 1);
    // Unlike the text overload, there is no empty case to refuse here.
    const size_t at = data_.find(ch, from);
    return at == std::u16string::npos ? 0 : static_cast<int>(at) + 1;
}

int UnicodeString::LastDelimiter(const UnicodeString& delimiters) const {
    // Empty delimiters find nothing and give 0.
    const size_t at = data_.find_last_of(delimiters.data_);
    return at == std::u16string::npos ? 0 : static_cast<int>(at) + 1;
}

UnicodeString& UnicodeString::Insert(const UnicodeString& text, int index) {
    // An index below 1 inserts at the front; one beyond the end appends.
    const int at = std::clamp(index, 1, Length() + 1);
    data_.insert(static_cast<size_t>(at - 1), text.data_);
    return *this;
}

UnicodeString& UnicodeString::Delete(int index, int count) {
    if (index < 1 || index > Length() || count <= 0) return *this;
    // erase cuts a count that runs past the end: Delete(5, 100) on six units removes the last two.
    data_.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
    return *this;
}

UnicodeString UnicodeString::LowerCase() const {
    std::u16string out = data_;
    for (auto& ch : out)
        if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
    return UnicodeString(std::move(out));
}

UnicodeString UnicodeString::UpperCase() const {
    std::u16string out = data_;
    for (auto& ch : out)
        if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
    return UnicodeString(std::move(out));
}

// Builds two intermediate copies, one for each end.
UnicodeString UnicodeString::Trim() const { return TrimLeft().TrimRight(); }

UnicodeString UnicodeString::TrimLeft() const {
    size_t i = 0;
    while (i < data_.size() && IsBlank(data_[i])) ++i;
    return UnicodeString(data_.substr(i));
}

UnicodeString UnicodeString::TrimRight() const {
    size_t n = data_.size();
    while (n > 0 && IsBlank(data_[n - 1])) --n;
    return UnicodeString(data_.substr(0, n));
}

// Goes through ToUtf8, so unpaired surrogates are printed as U+FFFD.
std::ostream& operator<<(std::ostream& out, const UnicodeString& text) { return out << text.ToUtf8(); }
