#pragma once
// UTF-16 text with 1-based character positions, the text type of every layer
// above the platform. Positions that are not found are 0. UTF-8 is used only
// at the operating-system boundary (paths, environment, console).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

class UnicodeString {
public:
    UnicodeString() = default;
    UnicodeString(const char16_t* text);
    UnicodeString(const char16_t* text, int length);
    UnicodeString(std::u16string text) : data_(std::move(text)) {}
    UnicodeString(std::u16string_view text) : data_(text) {}
    explicit UnicodeString(char16_t ch, int count = 1) : data_(static_cast<size_t>(count > 0 ? count : 0), ch) {}

    // UTF-8 <-> UTF-16 for text (messages, file contents). Invalid UTF-8
    // bytes become U+FFFD; an unpaired surrogate becomes U+FFFD on the way out.
    static UnicodeString FromUtf8(std::string_view utf8);
    std::string ToUtf8() const;

    // File names, paths, arguments and environment values: bytes that need
    // not be UTF-8, kept losslessly. Well-formed UTF-8 is decoded as by
    // FromUtf8; each byte of an ill-formed sequence becomes the unpaired
    // surrogate U+DC00 + byte (U+DC80..U+DCFF), which ToFileName turns back
    // into that byte.
    static UnicodeString FromFileName(std::string_view bytes);
    // The bytes of the name, so that FromFileName(bytes) gives this text
    // again. False when no bytes do: an unpaired surrogate outside
    // U+DC80..U+DCFF, or escaped bytes that would read back as a character;
    // bytes then hold U+FFFD's bytes for each such surrogate and must not
    // be used to name a file.
    bool ToFileName(std::string& bytes) const;

    // The text as a person sees it: every unpaired surrogate (an undecodable
    // byte of a name among them) shown as U+FFFD. Never used to open a file.
    UnicodeString Shown() const;

    // One character per byte (0-255) and back: lengths in characters equal
    // lengths in bytes, so binary data passes through unchanged.
    static UnicodeString FromBytes(const void* bytes, size_t count);
    std::string ToBytes() const;  // each character's low byte

    // ASCII text (for literals); every byte must be below 0x80.
    static UnicodeString FromAscii(std::string_view ascii) { return FromBytes(ascii.data(), ascii.size()); }

    int Length() const { return static_cast<int>(data_.size()); }
    bool IsEmpty() const { return data_.empty(); }

    // 1-based access; index must lie in 1..Length().
    char16_t operator[](int index) const { return data_[static_cast<size_t>(index - 1)]; }
    char16_t& operator[](int index) { return data_[static_cast<size_t>(index - 1)]; }

    const char16_t* c_str() const { return data_.c_str(); }
    const std::u16string& str() const { return data_; }
    std::u16string& str() { return data_; }

    // Characters from index (1-based) on, at most count of them; the parts of
    // the range outside the text are left out, so the result may be shorter.
    UnicodeString SubString(int index, int count) const;

    // 1-based position of the first occurrence of sub at or after start; 0 when
    // there is none or sub is empty.
    int Pos(const UnicodeString& sub, int start = 1) const;
    int Pos(char16_t ch, int start = 1) const;
    // Last position holding any of the delimiters; 0 when none does.
    int LastDelimiter(const UnicodeString& delimiters) const;

    UnicodeString& Insert(const UnicodeString& text, int index);
    UnicodeString& Delete(int index, int count);
    void SetLength(int length) { data_.resize(static_cast<size_t>(length > 0 ? length : 0)); }

    // ASCII letters only, as the run-time library's LowerCase and UpperCase.
    UnicodeString LowerCase() const;
    UnicodeString UpperCase() const;
    // Every character up to U+0020 is removed at the given end(s).
    UnicodeString Trim() const;
    UnicodeString TrimLeft() const;
    UnicodeString TrimRight() const;

    UnicodeString& operator+=(const UnicodeString& other) {
        data_ += other.data_;
        return *this;
    }
    UnicodeString& operator+=(char16_t ch) {
        data_ += ch;
        return *this;
    }
    friend UnicodeString operator+(UnicodeString a, const UnicodeString& b) {
        a += b;
        return a;
    }
    friend UnicodeString operator+(UnicodeString a, const char16_t* b) {
        a.data_ += b;
        return a;
    }
    friend UnicodeString operator+(const char16_t* a, const UnicodeString& b) { return UnicodeString(a) + b; }
    friend UnicodeString operator+(UnicodeString a, char16_t b) {
        a.data_ += b;
        return a;
    }

    friend bool operator==(const UnicodeString& a, const UnicodeString& b) { return a.data_ == b.data_; }
    friend bool operator==(const UnicodeString& a, const char16_t* b) { return a.data_ == b; }
    friend auto operator<=>(const UnicodeString& a, const UnicodeString& b) { return a.data_ <=> b.data_; }

private:
    std::u16string data_;
};

// Text of a UnicodeString for test output and diagnostics.
std::ostream& operator<<(std::ostream& out, const UnicodeString& text);

template <>
struct std::hash<UnicodeString> {
    size_t operator()(const UnicodeString& s) const noexcept { return std::hash<std::u16string>()(s.str()); }
};
