#pragma once
// One dictionary's text and its keys at its own level, read in one walk: a
// reader that looks up several keys of a dictionary (a stream's /Type, /W,
// /Index, /Size, /Filter, /Length, /Prev ...) walks its text once, not once
// per key. Positions count from 0 in the text, which must outlive the
// dictionary read from it.
//
// The text may lead with one byte before its "<<" (as a trailer read from
// the byte after the keyword's white space). Keys are names at the
// dictionary's own level, compared with their "#xx" escapes decoded
// ("/Le#6Egth" is "/Length"); names inside nested dictionaries, arrays,
// strings or comments are not keys. A key written more than once is found
// at its last occurrence: readers take the last value of a key written
// twice. A text that is not one well-formed dictionary, whose last two bytes
// close it, has no keys.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class TPdfDictionary {
public:
    // One key: where its name starts and ends (just after it), where its
    // value starts, and the position just after the value.
    struct TKey {
        size_t Name = 0;
        size_t NameEnd = 0;
        size_t Value = 0;
        size_t ValueEnd = 0;
    };

    explicit TPdfDictionary(std::string_view text);

    std::string_view Text() const { return Source; }
    bool IsWellFormed() const { return WellFormed; }
    // The last occurrence of key ("/" included); nothing when absent.
    std::optional<TKey> Find(std::string_view key) const;
    // Every occurrence of key, in order.
    std::vector<TKey> FindAll(std::string_view key) const;
    // The text of key's value; nothing when absent.
    std::optional<std::string_view> ValueOf(std::string_view key) const;
    // The key whose value is a non-negative integer below 10^18 written
    // directly (Value to ValueEnd its digits), and that integer; nothing
    // otherwise (absent, a reference, a real number).
    std::optional<TKey> IntegerKey(std::string_view key) const;
    std::optional<int64_t> IntegerValue(std::string_view key) const;
    // Where the "<<" that opens a dictionary text stands: at 0, or at 1
    // behind one leading byte; nothing when it does not open there.
    static std::optional<size_t> Opening(std::string_view text);

private:
    bool Matches(const TKey& entry, std::string_view key) const;

    std::string_view Source;
    bool WellFormed = false;
    std::vector<TKey> Keys;
};
